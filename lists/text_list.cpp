// The text form: the bytes of the listings as they are, in columns.
#include <algorithm>

#include "lists/calendar.h"
#include "lists/format.h"

namespace {

constexpr size_t name_width = 12;
constexpr size_t size_width = 10;
constexpr size_t more_indent = name_width + 1 + size_width + 1 + 10 + 2;  // where descriptions start

void begin(std::string& out, std::string_view heading, bool master)
{
    if (master)
        return;
    add_line(out, heading);
    add_line(out, "");
}

void area_begin(std::string& out, std::string_view title, std::string_view header, size_t header_lines)
{
    add_line(out, title);
    add_line(out, std::string(title.size(), '='));
    if (header_lines > 0)
        each_line(header, [&](std::string_view line, bool) { add_line(out, line); });
}

// NAME, the size right-aligned (a wider one widens its field), the date, the
// description; each continuation line below the description. The entry is measured
// first and laid out in one piece, on blanks: a list of 100,000 files is mostly these.
void file(std::string& out, std::string_view name, const file_facts& facts, std::string_view lines)
{
    char digits[20];
    size_t n = format_number(digits, facts.size);
    char date[ymd_chars];
    size_t date_n = format_ymd(date, facts.ymd);
    size_t size_at = std::max(name.size() + 1, name_width + 1 + (n < size_width ? size_width - n : 0));
    size_t breaks = 0;
    for (size_t nl = lines.find('\n'); nl != std::string_view::npos; nl = lines.find('\n', nl + 1))
        ++breaks;
    size_t at = out.size();
    size_t text_at = at + size_at + n + 1 + date_n + 2;
    // Each "\n" becomes CR LF and the next line's indent.
    out.resize(text_at + lines.size() + breaks * (1 + more_indent) + 2, ' ');
    name.copy(&out[at], name.size());
    std::copy(digits, digits + n, &out[at + size_at]);
    std::copy(date, date + date_n, &out[at + size_at + n + 1]);
    char* to = &out[text_at];
    each_line(lines, [&](std::string_view line, bool last) {
        to += line.copy(to, line.size());
        to[0] = '\r';
        to[1] = '\n';
        to += last ? 2 : 2 + more_indent;
    });
}

void comment(std::string& out, std::string_view lines)
{
    each_line(lines, [&](std::string_view line, bool) { add_line(out, line); });
}

void area_end(std::string& out, const list_counts& area)
{
    add_line(out, "");
    add_line(out, count_text(area, false));
    add_line(out, "");
}

void end(std::string& out, const list_counts& total)
{
    add_line(out, "Total: " + count_text(total, true));
}

}  // namespace

const list_format text_list = {begin, area_begin, file, comment, area_end, end};
