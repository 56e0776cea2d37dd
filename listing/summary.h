// What a directory pass leaves for the file lists: the files of the area, and the
// lines of its listing that name them, as the pass read and wrote them. The lists are
// written from it; no listing or directory is read again for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/tables.h"

struct summary_file {
    std::string name;  // as the directory search gives it
    file_facts facts;
    bool shown = false;               // a file of the area, there at the end of the pass
    std::size_t last = std::string::npos;  // the entry of the last line that names it
};

struct text_span {
    std::size_t at = 0;
    std::size_t size = 0;
};

// A named line of a file the lists may show, and its continuation lines.
struct summary_entry {
    std::uint32_t file = 0;   // in `files`
    std::size_t first = 0;    // its lines in `lines`: the description, then each continuation line
    std::size_t count = 0;
    bool adopted = false;     // appended by the pass: in the listing only when the pass replaced it
};

struct area_summary {
    // Indexed as the names of the pass's name table; only the area's files are shown.
    std::vector<summary_file> files;
    std::string text;             // the bytes of every line below
    std::vector<text_span> lines;
    std::size_t header = 0;       // lines[0, header): the listing's lines above its first named line
    std::vector<summary_entry> entries;  // in the listing's order, the adopted ones last

    // What became of the listing: read to its end by the pass; replaced by the new
    // listing, which holds the adopted entries too. The lists show the listing that
    // stands after the pass.
    bool listing_read = false;
    bool replaced = false;

    bool named_seen = false;  // while noting: a named line has been met
    bool in_entry = false;    // while noting: continuation lines belong to the last entry
};

// Takes the directory's files from the scan, once it has entered them in the table.
void start_summary(area_summary& s, const listing_table& table, const dir_list& dl);

// Notes a line of the listing as the copy reads it: `file` is the index in the name
// table of the file a named line names, or npos when it names none of them; a line
// whose name field is empty names no file.
void note_listing_line(area_summary& s, std::string_view line, std::string_view name, std::size_t file);

// Notes an adopted entry as the new listing holds it: `written` is what was written
// for it, its lines ended by "\n".
void note_adopted(area_summary& s, std::uint32_t file, std::string_view written);

// Whether the listing that stands after the pass holds entry `e`, there where the
// last line naming its file stands.
bool entry_shown(const area_summary& s, std::size_t e);

std::string_view line_text(const area_summary& s, std::size_t line);
