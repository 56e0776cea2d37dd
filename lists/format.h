// The two forms of a file list, plain text and a web page: the same parts, in the
// same order, each written as whole lines.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "listing/tables.h"

struct list_counts {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t areas = 0;
};

// Each part appends whole lines, ended by CR LF, to `out`.
struct list_format {
    // The list's beginning: `heading` names it ("New files since 2026-01-08"); the
    // master list's text form has no heading line.
    void (*begin)(std::string& out, std::string_view heading, bool master);
    // An area's title and the first `header_lines` lines of `header`, the listing's
    // lines above its first named line, joined by "\n".
    void (*area_begin)(std::string& out, std::string_view title, std::string_view header, size_t header_lines);
    // A file's row: its name, size and date, its description and continuation lines
    // joined by "\n".
    void (*file)(std::string& out, std::string_view name, const file_facts& facts, std::string_view lines);
    // A comment of the listing, there where it stands: its lines joined by "\n".
    void (*comment)(std::string& out, std::string_view lines);
    void (*area_end)(std::string& out, const list_counts& area);
    void (*end)(std::string& out, const list_counts& total);
};

extern const list_format text_list;
extern const list_format html_list;

// "N files, B bytes", with the areas "N files, B bytes in K areas"; the singular
// for 1.
std::string count_text(const list_counts& c, bool with_areas);

// Writes the decimal digits of n to `digits`, which holds 20; returns how many.
size_t format_number(char* digits, std::uint64_t n);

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
