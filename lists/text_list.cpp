// The text form: the bytes of the listings as they are, in columns. No line ends in
// blanks.
#include <algorithm>

#include "lists/calendar.h"
#include "lists/format.h"

namespace {

constexpr size_t name_width = 12;
constexpr size_t size_width = 13;  // 9,999,999,999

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
// what it lists too.
void begin(std::string& out, const list_head& head)
{
    if (!head.bbsname.empty())
        add_underlined(out, head.bbsname);
    add_line(out, head.made);
    if (!head.master)
        add_line(out, head.heading);
    add_line(out, "");
}

void contents(std::string&, const std::vector<toc_area>&) {}

void area_begin(std::string& out, std::string_view, std::string_view title, std::string_view header,
                size_t header_lines)
{
    add_underlined(out, title);
    if (header_lines > 0)
        add_text_lines(out, header);
}

// NAME, the size right-aligned (a wider one widens its field), the new mark where
// the list has the column, the date, the description; each continuation line below
// the description. The entry is measured first and laid out in one piece, on blanks:
// a list of 100,000 files is mostly these.
void file(std::string& out, std::string_view name, const file_facts& facts, new_mark mark,
          std::string_view lines)
{
    char digits[grouped_chars];
    size_t n = format_grouped(digits, facts.size);
    char date[ymd_chars];
    size_t date_n = format_ymd(date, facts.ymd);
    size_t mark_n = mark == new_mark::none ? 0 : 2;
    size_t size_at = std::max(name.size() + 1, name_width + 1 + (n < size_width ? size_width - n : 0));
    size_t more_indent = name_width + 1 + size_width + 1 + mark_n + 10 + 2;  // where descriptions start
    size_t breaks = 0;
    for (size_t nl = lines.find('\n'); nl != std::string_view::npos; nl = lines.find('\n', nl + 1))
        ++breaks;
    size_t at = out.size();
    size_t date_at = at + size_at + n + 1 + mark_n;
    size_t text_at = date_at + date_n + 2;
    // Each "\n" becomes CR LF and the next line's indent.
    out.resize(text_at + lines.size() + breaks * (1 + more_indent) + 2, ' ');
    name.copy(&out[at], name.size());
    std::copy(digits, digits + n, &out[at + size_at]);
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
        out.replace(text_at - 2, 2, "");
}

void comment(std::string& out, std::string_view lines)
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
}

}  // namespace

const list_format text_list = {begin, contents, area_begin, file, comment, area_end, end};
