// What a directory pass leaves for the file lists: the files of the area, and the
// lines of its listing that name them, as the pass read and wrote them.
//
// A summary can tell its entries as the pass reads them: an entry is told as soon as
// it is complete and known to be one the lists show, so that the lists are written
// while the pass reads on, and the entries it tells are not kept. Which line is the
// last to name a file is known from the counts of the listing's first read, as long
// as the copy finds the same named lines; where it finds others, the pass reads the
// listing once more when it is done, and the summary keeps every entry of that read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/name_field.h"
#include "listing/tables.h"

// A piece of `area_summary::text`: lines joined by "\n", which no line holds.
struct text_span {
    std::size_t at = 0;
    std::size_t size = 0;
};

// A file of the area, there at the end of the pass.
struct summary_file {
    file_facts facts;
    text_span name;                        // as the directory spells it
    std::uint32_t lines_seen = 0;          // lines naming it noted so far
    std::size_t last = std::string::npos;  // the entry of the last line that names it
};

// A named line of a file the lists may show, and its continuation lines; or a comment
// line of the listing and the lines that go with it.
struct summary_entry {
    std::uint32_t file = no_dir_file;  // in `files`; no_dir_file for a comment
    text_span lines;        // the description, then each continuation line; a comment's lines as they stand
    bool adopted = false;   // appended by the pass: in the listing only when the pass replaced it
    bool hidden = false;    // below a line beginning with '@': for the staff, not for callers
};

// Told of an entry: the file's size and date (nullptr for a comment), its name as the
// directory spells it, and its description and continuation lines (or the comment's
// lines) joined by "\n".
using entry_teller =
    std::function<void(const file_facts*, std::string_view name, std::string_view lines)>;

struct area_summary {
    std::vector<summary_file> files;  // in the order of the scan's directory list
    std::string text;                 // the bytes of the names and lines
    text_span header;  // the listing's lines above its first line that begins with a name
    size_t header_count = 0;
    std::vector<summary_entry> entries;  // in the listing's order, the adopted ones last

    // What became of the listing: read to its end by the pass; replaced by the new
    // listing, which holds the adopted entries too. The lists show the listing that
    // stands after the pass.
    bool listing_read = false;
    bool replaced = false;

    // Where set, each entry of the listing the lists show is told here as the copy
    // reads it, and not kept; the adopted ones are kept.
    entry_teller on_final;
    // Every entry of the listing the lists show was told, as the copy read it.
    bool told = false;
    // Every named line so far is the one the listing's first read found at its place:
    // only then do the counts of that read tell which line is the last to name a file.
    bool as_first_read = true;

    bool past_header = false;  // while noting: a line beginning with a name has been met
    bool kept_named = false;   // while noting: such a line that the new listing keeps
    // A comment line follows only lines beginning with a name that the new listing drops:
    // there it stands in the area's header, not below it, as noted.
    bool header_grows = false;
    bool hidden = false;       // while noting: a line beginning with '@' has been met
    bool in_entry = false;     // while noting: continuation lines belong to the last entry
    bool telling = false;      // while noting: the last entry is to be told once complete
    std::uint32_t telling_file = no_dir_file;
    std::string telling_lines;
};

// Takes the directory's files from the scan.
void start_summary(area_summary& s, const dir_list& dl);

// Makes room for the text of a listing of `bytes` bytes, which the summary takes
// less of, where it keeps the listing's entries: growing it as it comes would copy
// it, and touch new memory, again and again.
void reserve_summary(area_summary& s, std::uint64_t bytes);

// Notes a line of the listing as the copy reads it; `l` is what the line is, `kept`
// whether the new listing keeps it. For a named line, `use` is the name table's entry
// of its name, or nullptr; `as_first_read` says whether it is the line the listing's
// first read found in its place.
void note_listing_line(area_summary& s, std::string_view line, const listing_line& l, const name_use* use,
                       bool as_first_read, bool kept);

// Notes the end of the copy's read: whether it read the listing to its end, and
// whether that end is where the first read found it (as many named lines).
void note_listing_end(area_summary& s, bool read_ok, bool as_first_read);

// The listing is no longer the file the copy read: the BBS changed it since, or the
// new listing that replaced it differs from it in what the lists show but by its lines.
void note_listing_changed(area_summary& s);

// Whether the new listing, where it replaced the listing, has another header than the
// listing the copy read: the lists then read it once more.
bool header_differs(const area_summary& s);

// Whether the pass must read the listing once more for the lists: the copy found
// other named lines than the first read, or the listing changed after the copy.
bool reread_wanted(const area_summary& s);

// Makes the summary ready to note the listing once more, keeping every entry: what
// it held of the listing and the adopted entries go, since the listing as it stands
// holds what it holds.
void restart_summary(area_summary& s);

// Notes an adopted entry as the new listing holds it: the file `file` of the
// directory list; `written` is what was written for it, its name, at least one blank
// and the description, its lines ended by "\n". Below a line beginning with '@' it is
// hidden, as the lines above it are.
void note_adopted(area_summary& s, std::uint32_t file, std::string_view written);

// Whether the lists show entry `e`: the listing that stands after the pass holds it,
// for callers, there where the last line naming its file stands; a comment there
// where it stands.
bool entry_shown(const area_summary& s, std::size_t e);

// How many of the listing's lines above its first named line the lists show (their
// text is `header`): none when the listing was not read to its end.
size_t header_lines(const area_summary& s);

inline std::string_view span_text(const area_summary& s, const text_span& span)
{
    return std::string_view(s.text).substr(span.at, span.size);
}
