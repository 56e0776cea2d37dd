// The text form: the bytes of the listings as they are, in columns.
#include "lists/calendar.h"
#include "lists/format.h"

namespace {

constexpr size_t name_width = 12;
constexpr size_t size_width = 10;
constexpr size_t more_indent = name_width + 1 + size_width + 1 + 10 + 2;  // where descriptions start

void begin(text_out& out, std::string_view heading, bool master)
{
    if (master)
        return;
    text_write_line(out, heading);
    text_write_line(out, "");
}

void area_begin(text_out& out, std::string_view title, const area_summary& s)
{
    text_write_line(out, title);
    text_write_line(out, std::string(title.size(), '='));
    for (size_t i = 0; i < header_lines(s); ++i)
        text_write_line(out, line_text(s, i));
}

// NAME, the size right-aligned (a wider one widens its field), the date, the
// description; each continuation line below the description.
void file(text_out& out, const area_summary& s, const summary_entry& e, std::string& line)
{
    const summary_file& f = s.files[e.file];
    line.assign(f.name);
    if (line.size() < name_width)
        line.append(name_width - line.size(), ' ');
    std::string size = std::to_string(f.facts.size);
    line.append(size.size() < size_width ? size_width + 1 - size.size() : 1, ' ');
    line += size;
    line += ' ';
    append_ymd(line, f.facts.ymd);
    line += "  ";
    line += line_text(s, e.first);
    text_write_line(out, line);
    for (size_t k = 1; k < e.count; ++k) {
        line.assign(more_indent, ' ');
        line += line_text(s, e.first + k);
        text_write_line(out, line);
    }
}

void area_end(text_out& out, const list_counts& area)
{
    text_write_line(out, "");
    text_write_line(out, count_text(area, false));
    text_write_line(out, "");
}

void end(text_out& out, const list_counts& total)
{
    text_write_line(out, "Total: " + count_text(total, true));
}

}  // namespace

const list_format text_list = {begin, area_begin, file, area_end, end};
