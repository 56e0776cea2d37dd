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
    std::uint64_t marked = 0;  // of the files, those marked new
};

// A text of the board's own that heads or ends the lists (HEADER, FOOTER): its lines,
// tabs expanded, joined by "\n"; empty for none.
struct board_text {
    std::string lines;
    bool utf8 = false;  // shown as UTF-8, not as code page 437
};

// What heads a list, and what its last lines explain.
struct list_head {
    std::string_view bbsname;  // the board's name, or empty
    std::string_view made;     // "Made YYYY-MM-DD HH:MM"
    std::string_view heading;  // "All files", "New files since YYYY-MM-DD"
    std::string_view lang;     // the page's language
    bool master = true;
    // The master list marks the files that the run's new-files list shows, which are
    // those of `new_since` and later.
    bool marks = false;
    std::string_view new_since;
    const board_text* header = nullptr;  // under the Made line, and the footer under the total
    const board_text* footer = nullptr;
    std::string_view area;  // a page of one area: its title; empty for the list's own page
};

// An area as the table of contents or the index names it: where it is, its title
// and its counts.
struct toc_area {
    std::string href;
    std::string title;
    list_counts counts;
    std::size_t area = 0;  // its place in the table
};

// A link from one list to another the run writes beside it.
struct list_link {
    std::string href;
    std::string text;
    const char* keyword = "";  // the other list's
};

// How a file's row shows whether it is new: no column for it, or the column blank or
// marked.
enum class new_mark : std::uint8_t { none, no, yes };

// Where a page leaves room for what is known only once its rows are written: the
// width of its size column, at `size_room` in what `begin` appended (npos in the text
// form), two digits that count characters.
constexpr size_t no_room = static_cast<size_t>(-1);
constexpr size_t size_room_digits = 2;

// What goes into that room for the widest size of the page (`widest` characters).
std::string size_room_text(size_t widest);

// Each part appends whole lines, ended by CR LF, to `out`. `utf8` says how an area's
// listing is shown on the page: as UTF-8 or as code page 437.
struct list_format {
    // The list's beginning: the board's name, when it was made, what it lists, the
    // board's header.
    void (*begin)(std::string& out, const list_head& head, size_t& size_room);
    // The table of contents of the areas shown, and the links to the other lists,
    // where the form has one (the text form has none): it is written last, into the
    // room left for it after the beginning, or it is the index of the pages.
    void (*contents)(std::string& out, const std::vector<toc_area>& areas, const std::vector<list_link>& links,
                     bool marks);
    // An area's anchor (a name of letters, digits and '-'), title and the first
    // `header_lines` lines of `header`, the listing's lines above its first entry,
    // joined by "\n".
    void (*area_begin)(std::string& out, std::string_view anchor, std::string_view title, std::string_view header,
                       size_t header_lines, bool utf8);
    // A file's row: its name, size and date, whether it is new, its description and
    // continuation lines joined by "\n".
    void (*file)(std::string& out, std::string_view name, const file_facts& facts, new_mark mark,
                 std::string_view lines, bool utf8);
    // A comment of the listing, there where it stands: a section line or a block, its
    // lines joined by "\n".
    void (*comment)(std::string& out, std::string_view lines, bool utf8);
    void (*area_end)(std::string& out, const list_counts& area);
    void (*end)(std::string& out, const list_head& head, const list_counts& total);
};

extern const list_format text_list;
extern const list_format html_list;

// The pages of a web list that is an index and a page per area (lists/pages.h): the
// links between them, written into room left for them at the top of a page, and at
// its end.
struct page_links {
    std::string_view index;  // the list's index, as the page links it
    std::string_view index_text;
    std::string_view previous, next;  // the area's pages before and after, or empty
    std::uint64_t page = 0;           // the page's number in its area, from 1
};
void html_page_links(std::string& out, const page_links& links);
// The longest links of a page whose index link is `index`.
size_t html_page_links_room(std::string_view index, std::string_view index_text, size_t page_name);
// A page of an area that ends before its area does.
void html_page_break(std::string& out);
// The end of a page of an area.
void html_page_end(std::string& out);

// "N files, B bytes", with the areas "N files, B bytes in K areas"; the singular
// for 1. As the log says it: the numbers bare.
std::string count_text(const list_counts& c, bool with_areas);

// The same as the lists say it: the numbers with thousands separators, the bytes in
// the nearest unit too, "1,234 files, 124,269 bytes (121 KiB) in 2 areas".
std::string shown_count_text(const list_counts& c, bool with_areas);

// Of shown_count_text: "1,234 files", "124,269 bytes (121 KiB)", "2 areas", "12 new".
std::string shown_files(std::uint64_t n);
std::string shown_bytes(std::uint64_t n);
std::string shown_areas(std::uint64_t n);
std::string shown_new(std::uint64_t n);

// Writes the decimal digits of n to `digits`, which holds 20; returns how many.
size_t format_number(char* digits, std::uint64_t n);

// The most characters a number takes with thousands separators.
constexpr size_t grouped_chars = 26;

// Writes n with a comma between each three digits ("1,234,567") to `text`, which
// holds grouped_chars; returns how many.
size_t format_grouped(char* text, std::uint64_t n);

// How many characters format_grouped writes for n.
size_t grouped_size(std::uint64_t n);

// Writes a size of 1,000,000 bytes or more in the nearest unit of 1024, its first
// three digits ("977K", "1.23M", "12.3G", "1023K") to `text`, which holds 8; returns
// how many.
size_t format_size_unit(char* text, std::uint64_t bytes);

// Text padded with blanks to fill a room left for it: the text ends in a line end, as
// the room does, and what it leaves of the room is a line of blanks.
inline std::string filled_room(std::string text, size_t room)
{
    text.resize(room - 2, ' ');
    return text + "\r\n";
}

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
