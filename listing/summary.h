// What a directory pass leaves for the file lists: the files of the area, and the
// entries of its listing that the lists show, as the pass read and wrote them.
//
// The summary notes a read of the listing line by line: the copy's, and where that
// cannot serve, one read more after the pass (reread_for_lists). Its mode, one value,
// says what becomes of what it notes:
//
// - keeping: every entry is kept in `entries`, for the lists to take once the pass is
//   over. A summary begins so, and is restarted so (restart_summary).
// - telling (tell_entries): the read finds the named lines the listing's first read
//   found, each in its place, and each entry the lists show is told as soon as its
//   lines are noted and it is known to stand where the lists show it; it is not kept,
//   so that the lists are written while the pass reads on. The last line to name a
//   file is the one that makes as many as the first read counted. Adopted entries are
//   kept all the same: they stand in the listing only where the pass replaces it,
//   which is known once the copy is over.
// - stale (go_stale, the one way into it): what was noted no longer serves. The copy
//   found other named lines than the first read while telling, so which line is the
//   last to name a file is no longer known; or the listing changed after the copy.
//   From then on nothing is noted; once the pass is done, the summary is restarted
//   and the listing read once more, as it stands.
//
// A read goes through the listing's header (its comment and continuation lines above
// the first line that begins with a name or a '-'), then its entries: a named line, a
// section line (a comment line beginning with '-'), or a block (a run of other comment
// lines: a box, ANSI art), each with the continuation lines after it; a line
// beginning with '@' hides all that follows it from callers. Tabs are expanded to the
// columns a terminal shows them at. The cursor (note_cursor) says where the read
// stands. A read ends reaching the listing's end or not (`read_to_end`); a listing
// that was not read to its end shows no file.
//
// Invariants:
// - all_told holds only where every entry of the listing that the lists show was
//   told, in the listing's order, as the copy read it, and the listing that stands
//   after the pass shows those same entries: the lists then need no second read, and
//   `entries` holds only the adopted ones.
// - Where all_told does not hold, the lists take back what they were told of the area
//   and take every entry from `entries`: those of the listing as it stands after the
//   pass, where it was read to its end.
// - `text` holds the header's lines, then the kept entries' lines: lines are only ever
//   added to the header, before any entry, or to the last entry, so each is one span
//   of the text.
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

// What the read being noted found of a file of the area.
constexpr std::uint32_t no_summary_entry = 0xffffffffu;

struct file_notes {
    std::uint32_t lines_seen = 0;              // lines naming it noted so far
    std::uint32_t last = no_summary_entry;     // the kept entry of the last line that names it
};


// A named line of a file the lists may show, and its continuation lines; or a comment
// of the listing (a section line, or a block of comment lines) and the lines that go
// with it.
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

enum class summary_mode : std::uint8_t { keeping, telling, stale };

// What the continuation lines that follow belong to.
enum class open_entry : std::uint8_t {
    none,     // nothing the lists show: the header, or a line they do not show
    kept,     // the last kept entry
    telling,  // the entry to be told once its lines are all noted
};

// Where a read stands, from the listing's first line to its end.
struct note_cursor {
    bool past_header = false;  // a line beginning with a name or a '-' has been met
    bool kept_named = false;   // a line beginning with a name that the new listing keeps
    // A comment line follows only lines beginning with a name that the new listing drops:
    // there it may stand in the new listing's header, not below it, as noted.
    bool header_grows = false;
    // The last line that begins the new listing's entries, as far as read, is a block's;
    // and a block follows another with only lines between that the new listing drops:
    // there they are one block, not two, as noted.
    bool after_kept_block = false;
    bool blocks_join = false;
    bool hidden = false;  // a line beginning with '@' has been met
    open_entry open = open_entry::none;
    bool open_block = false;  // the open entry is a block, which the next comment line joins
    std::uint32_t telling_file = no_dir_file;  // the entry to be told: its file, no_dir_file for a comment
    std::string telling_lines;                 // and its lines so far
};

// What the summary holds of a read of the listing, and how the read went.
struct listing_notes {
    text_span header;  // the listing's lines above its first line that begins with a name or a '-'
    std::size_t header_count = 0;
    std::vector<summary_entry> entries;  // kept: in the listing's order, the adopted ones last
    bool read_to_end = false;  // the read has ended at the listing's end
    note_cursor cursor;
};

struct area_summary {
    // The files of the area, there at the end of the pass, in the order of the scan's
    // directory list: their sizes and dates, their names as the directory spells them,
    // and what the read being noted found of them.
    std::vector<file_facts> facts;
    name_list names;
    std::vector<file_notes> notes;
    std::string text;  // the bytes of what is kept of the listing
    summary_mode mode = summary_mode::keeping;
    entry_teller on_final;  // where the mode is telling
    // The listing is shown as UTF-8, not as code page 437: it is valid UTF-8 and holds
    // characters beyond ASCII.
    bool utf8 = false;
    // Which listing stands after the pass: the new listing, adopted entries and all,
    // where it replaced the listing; otherwise the listing.
    bool replaced = false;
    listing_notes listing;
    std::string expanded;  // a line with its tabs expanded, while it is noted
};

// Takes the directory's files from the scan: their sizes and dates move to the
// summary, which the directory list then no longer holds; their names are copied.
// What the listing's first read found of its text is taken from `table`.
void start_summary(area_summary& s, dir_list& dl, const listing_table& table);

// Has the summary tell each entry the lists show to `teller` as soon as it is known
// to stand (the telling mode), rather than keep it.
void tell_entries(area_summary& s, entry_teller teller);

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

// Notes the end of the read: whether it read the listing to its end, and whether that
// end is where the first read found it (as many named lines).
void note_listing_end(area_summary& s, bool read_ok, bool as_first_read);

// The listing is no longer the file the copy read: the BBS changed it since, or the
// new listing that replaced it differs from it in what the lists show but by its lines.
void note_listing_changed(area_summary& s);

// Whether the new listing, where it replaced the listing, shows its comments otherwise
// than the listing the copy read: another header, or blocks joined where the lines
// between them were dropped. The lists then read it once more.
bool header_differs(const area_summary& s);

// Whether the pass must read the listing once more for the lists: the copy found
// other named lines than the first read while telling, or the listing changed after
// the copy.
bool reread_wanted(const area_summary& s);

// Whether every entry the lists show was told (see the invariants above).
bool all_told(const area_summary& s);

// Makes the summary ready to note the listing once more, in the keeping mode: the
// files stay, all it held of the listing goes, the adopted entries too, since the
// listing as it stands holds what it holds.
void restart_summary(area_summary& s);

// Notes an adopted entry as the new listing holds it: the file `file` of the
// directory list; `written` is what was written for it, its name, at least one blank
// and the description, its lines ended by "\n". It stands above the listing's first
// line beginning with '@', so callers see it.
void note_adopted(area_summary& s, std::uint32_t file, std::string_view written);

// Whether the lists show entry `e`: the listing that stands after the pass holds it,
// for callers, there where the last line naming its file stands; a comment there
// where it stands.
bool entry_shown(const area_summary& s, std::size_t e);

// How many of the listing's lines above its first named line the lists show (their
// text is `listing.header`): none when the listing was not read to its end.
size_t header_lines(const area_summary& s);

// Whether a comment's lines are a section line's, not a block's.
inline bool is_section(std::string_view comment)
{
    return !comment.empty() && comment[0] == '-';
}

inline std::string_view span_text(const area_summary& s, const text_span& span)
{
    return std::string_view(s.text).substr(span.at, span.size);
}
