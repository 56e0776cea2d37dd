// The text form: the bytes of the listings as they are, in columns. No line ends in
// blanks.
#include <algorithm>

#include "lists/calendar.h"
#include "lists/format.h"

namespace {

// A row: the name, the size, the mark of a new file where the list marks them, the
// date and the description, so that a 45-character description line ends by column
// 79 (counting from 1): on an 80-column screen no row wraps.
constexpr size_t name_width = 12;
constexpr size_t size_width = 7;  // 999,999; a larger size in its unit
constexpr size_t date_width = 10;  // YYYY-MM-DD

std::string_view without_trailing_blanks(std::string_view line)
{
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    return line.substr(0, end);
}

void add_text_line(std::string& out, std::string_view line)
{
    add_line(out, without_trailing_blanks(line));
}

void add_text_lines(std::string& out, std::string_view lines)
{
    each_line(lines, [&](std::string_view line, bool) { add_text_line(out, line); });
}

void add_underlined(std::string& out, std::string_view title)
{
    add_text_line(out, title);
    add_line(out, std::string(without_trailing_blanks(title).size(), '='));
}

// The master list's text form says only when it was made; the new-files list says
// what it lists too. The board's header follows, after an empty line.
void begin(std::string& out, const list_head& head, size_t& size_room)
{
    size_room = no_room;
    if (!head.bbsname.empty())
        add_underlined(out, head.bbsname);
    add_line(out, head.made);
    if (!head.master)
        add_line(out, head.heading);
    add_line(out, "");
    if (head.header != nullptr && !head.header->lines.empty()) {
        add_text_lines(out, head.header->lines);
        add_line(out, "");
    }
}

void contents(std::string&, const std::vector<toc_area>&, const std::vector<list_link>&, bool) {}

void area_begin(std::string& out, std::string_view, std::string_view title, std::string_view header,
                size_t header_lines, bool)
{
    add_underlined(out, title);
    if (header_lines > 0)
        add_text_lines(out, header);
}

// NAME, the size right-aligned, the new mark where the list has the column, the date,
// the description; each continuation line below the description. The entry is
// measured first and laid out in one piece, on blanks: a list of 100,000 files is
// mostly these.
void file(std::string& out, std::string_view name, const file_facts& facts, new_mark mark,
          std::string_view lines, bool)
{
    char size[grouped_chars];
    size_t n = grouped_size(facts.size) <= size_width ? format_grouped(size, facts.size)
                                                        : format_size_unit(size, facts.size);
    char date[ymd_chars];
    size_t date_n = format_ymd(date, facts.ymd);
    size_t mark_n = mark == new_mark::none ? 0 : 2;
    size_t size_at = std::max(name.size() + 1, name_width + 1 + size_width - n);
    size_t more_indent = name_width + 1 + size_width + 1 + mark_n + date_width + 1;  // where descriptions start
    size_t breaks = 0;
    for (size_t nl = lines.find('\n'); nl != std::string_view::npos; nl = lines.find('\n', nl + 1))
        ++breaks;
    size_t at = out.size();
    size_t date_at = at + size_at + n + 1 + mark_n;
    size_t text_at = date_at + date_n + 1;
    // Each "\n" becomes CR LF and the next line's indent.
    out.resize(text_at + lines.size() + breaks * (1 + more_indent) + 2, ' ');
    name.copy(&out[at], name.size());
    std::copy(size, size + n, &out[at + size_at]);
    if (mark == new_mark::yes)
        out[date_at - 2] = '*';
    std::copy(date, date + date_n, &out[date_at]);
    char* to = &out[text_at];
    each_line(lines, [&](std::string_view line, bool last) {
        line = without_trailing_blanks(line);
        to += line.copy(to, line.size());
        to[0] = '\r';
        to[1] = '\n';
        to += last ? 2 : 2 + more_indent;
    });
    // What trimming took off the line ends, and the blanks of an empty description.
    out.resize(static_cast<size_t>(to - out.data()));
    if (lines.empty() || without_trailing_blanks(lines.substr(0, lines.find('\n'))).empty())
        out.erase(text_at - 1, 1);
}

void comment(std::string& out, std::string_view lines, bool)
{
    add_text_lines(out, lines);
}

void area_end(std::string& out, const list_counts& area)
{
    add_line(out, "");
    add_line(out, shown_count_text(area, false));
    add_line(out, "");
}

void end(std::string& out, const list_head& head, const list_counts& total)
{
    add_line(out, "Total: " + shown_count_text(total, true));
    if (head.marks)
        add_line(out, "* marks the files of the new-files list: those of " + std::string(head.new_since) + " or later.");
    if (head.footer != nullptr && !head.footer->lines.empty()) {
        add_line(out, "");
        add_text_lines(out, head.footer->lines);
    }
}

}  // namespace

const list_format text_list = {begin, contents, area_begin, file, comment, area_end, end};
