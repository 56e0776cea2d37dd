// The two forms of a file list, plain text and a web page: the same parts, in the
// same order, each written as whole lines.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "listing/tables.h"

struct list_counts {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t areas = 0;
};

// What heads a list, and what its last lines explain.
struct list_head {
    std::string_view bbsname;  // the board's name, or empty
    std::string_view made;     // "Made YYYY-MM-DD HH:MM"
    std::string_view heading;  // "All files", "New files since YYYY-MM-DD"
    bool master = true;
    // The master list marks the files that the run's new-files list shows, which are
    // those of `new_since` and later.
    bool marks = false;
    std::string_view new_since;
};

// An area as the table of contents names it: its anchor, its title and its counts.
struct toc_area {
    std::string anchor;
    std::string title;
    list_counts counts;
};

// How a file's row shows whether it is new: no column for it, or the column blank or
// marked.
enum class new_mark : std::uint8_t { none, no, yes };

// Each part appends whole lines, ended by CR LF, to `out`.
struct list_format {
    // The list's beginning: the board's name, when it was made, what it lists.
    void (*begin)(std::string& out, const list_head& head);
    // The table of contents of the areas shown, where the form has one (the text form
    // has none): it is written last, into the room left for it after the beginning.
    void (*contents)(std::string& out, const std::vector<toc_area>& areas);
    // An area's anchor (a name of letters, digits and '-'), title and the first
    // `header_lines` lines of `header`, the listing's lines above its first named
    // line, joined by "\n".
    void (*area_begin)(std::string& out, std::string_view anchor, std::string_view title, std::string_view header,
                       size_t header_lines);
    // A file's row: its name, size and date, whether it is new, its description and
    // continuation lines joined by "\n".
    void (*file)(std::string& out, std::string_view name, const file_facts& facts, new_mark mark,
                 std::string_view lines);
    // A comment of the listing, there where it stands: its lines joined by "\n".
    void (*comment)(std::string& out, std::string_view lines);
    void (*area_end)(std::string& out, const list_counts& area);
    void (*end)(std::string& out, const list_head& head, const list_counts& total);
};

extern const list_format text_list;
extern const list_format html_list;

// "N files, B bytes", with the areas "N files, B bytes in K areas"; the singular
// for 1. As the log says it: the numbers bare.
std::string count_text(const list_counts& c, bool with_areas);

// The same as the lists say it: the numbers with thousands separators, the bytes in
// the nearest unit too, "1,234 files, 124,269 bytes (121 KiB) in 2 areas".
std::string shown_count_text(const list_counts& c, bool with_areas);

// Writes the decimal digits of n to `digits`, which holds 20; returns how many.
size_t format_number(char* digits, std::uint64_t n);

// The most characters a number takes with thousands separators.
constexpr size_t grouped_chars = 26;

// Writes n with a comma between each three digits ("1,234,567") to `text`, which
// holds grouped_chars; returns how many.
size_t format_grouped(char* text, std::uint64_t n);

inline void add_line(std::string& out, std::string_view line)
{
    out.append(line.data(), line.size());
    out.append("\r\n", 2);
}

// Appends the pieces with one growth of the string: a list's line is many short
// pieces, and growing for each costs more than copying it.
inline void append_pieces(std::string& out, std::initializer_list<std::string_view> pieces)
{
    size_t n = 0;
    for (std::string_view piece : pieces)
        n += piece.size();
    size_t at = out.size();
    out.resize(at + n);
    for (std::string_view piece : pieces)
        at += piece.copy(&out[at], piece.size());
}

// Calls f(line, last) for each line of a text joined by "\n" (an empty text is one
// empty line).
template <typename F>
void each_line(std::string_view text, F f)
{
    for (;;) {
        size_t nl = text.find('\n');
        f(text.substr(0, nl), nl == std::string_view::npos);
        if (nl == std::string_view::npos)
            return;
        text.remove_prefix(nl + 1);
    }
}
