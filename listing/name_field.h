#pragma once

#include <cstdint>
#include <string_view>

// What a line of a listing is, read as the BBS that shows the listing reads it.
enum class line_kind : std::uint8_t {
    more,     // empty, or begins with a blank or a tab: it goes with the line above
    comment,  // begins with '-', a control character or a byte of 127 or more: shown as it stands
    hide,     // begins with '@': a comment, and what follows it is for the staff only
    foreign,  // its first word is no DOS file name: it names no file the program can see
    named,    // it names a file
};

struct listing_line {
    line_kind kind = line_kind::more;
    std::string_view name;  // the first word, up to the first blank or tab; empty for `more`
};

// The first word of a line, which names its file: up to the first blank or tab.
std::string_view name_field(std::string_view line);

// The line without the UTF-8 byte-order mark it may begin with: an editor that saves
// in UTF-8 puts one before a file's first line, and files joined end to end keep the
// marks of all but the first within them. No line holds it as text.
std::string_view without_mark(std::string_view line);

// What the line is, its mark left out; the name of a `named` line is a DOS file name.
// A wildcard or a path names no file of this directory, and a long name no file that
// DOS can hold, so such a line is kept as it stands and never judged missing.
listing_line classify_line(std::string_view line);

// Whether a line can begin with the name and name the file by it: a line beginning
// with '-', '@', a mark or a byte of 127 or more is no file's line.
bool begins_named_line(std::string_view name);
