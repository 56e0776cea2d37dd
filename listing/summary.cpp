#include "listing/summary.h"

#include <algorithm>

#include "dos/path.h"
#include "listing/name_field.h"

namespace {

std::string_view without_leading_blanks(std::string_view text)
{
    size_t from = text.find_first_not_of(' ');
    return from == std::string_view::npos ? std::string_view() : text.substr(from);
}

// A named line of a file the lists may show: its description is the text after the
// name field, without the blanks before it.
void add_entry(area_summary& s, std::uint32_t file, std::string_view line, std::string_view name, bool adopted)
{
    s.files[file].last = s.entries.size();
    s.entries.push_back({file, {s.text.size(), 0}, adopted});
    s.text.append(without_leading_blanks(line.substr(name.size())));
    s.entries.back().lines.size = s.text.size() - s.entries.back().lines.at;
}

// A continuation line of the last entry; empty and all-blank ones are left out.
void add_more(area_summary& s, std::string_view line)
{
    std::string_view text = without_leading_blanks(line);
    if (text.empty())
        return;
    s.text += '\n';
    s.text.append(text.data(), text.size());
    s.entries.back().lines.size += text.size() + 1;
}

// Tells of the final entry whose lines are all noted now.
void tell_final(area_summary& s)
{
    size_t e = s.final_entry;
    s.final_entry = std::string::npos;
    if (e != std::string::npos && s.as_first_read && s.on_final)
        s.on_final(s, e);
}

}  // namespace

void start_summary(area_summary& s, const listing_table& table, const dir_list& dl)
{
    s.files.resize(table.names.uses.size());
    s.entries.reserve(table.files.size() + dl.dlist.size() / 16);
    for (size_t k = 0; k < dl.dlist.size(); ++k) {
        summary_file& f = s.files[dl.use[k]];
        f.name = {s.text.size(), dl.dlist[k].size()};
        s.text += dl.dlist[k];
        f.facts = dl.facts[k];
        f.shown = true;
        f.lines_left = table.names.uses[dl.use[k]].lines;
    }
    s.header.at = s.text.size();
}

void reserve_summary(area_summary& s, std::uint64_t bytes)
{
    // A listing that changed since it was opened may hold more; the text then grows.
    s.text.reserve(s.text.size() + static_cast<size_t>(std::min<std::uint64_t>(bytes, s.text.max_size() / 2)));
}

void note_listing_line(area_summary& s, std::string_view line, std::string_view name, std::size_t file,
                       bool as_first_read)
{
    if (name.empty()) {
        if (s.in_entry) {
            add_more(s, line);
        } else if (!s.named_seen) {
            if (s.header_count++ > 0) {
                s.text += '\n';
                ++s.header.size;
            }
            s.text.append(line.data(), line.size());
            s.header.size += line.size();
        }
        return;
    }
    tell_final(s);
    s.as_first_read = s.as_first_read && as_first_read;
    s.named_seen = true;
    s.in_entry = file < s.files.size() && s.files[file].shown;
    if (!s.in_entry)
        return;
    add_entry(s, static_cast<std::uint32_t>(file), line, name, false);
    summary_file& f = s.files[file];
    if (f.lines_left > 0 && --f.lines_left == 0)
        s.final_entry = f.last;
}

void note_listing_end(area_summary& s, bool read_ok, bool as_first_read)
{
    s.listing_read = read_ok;
    s.as_first_read = s.as_first_read && as_first_read;
    if (read_ok)
        tell_final(s);
    s.final_entry = std::string::npos;
}

void note_adopted(area_summary& s, std::uint32_t file, std::string_view written)
{
    size_t nl = written.find('\n');
    std::string_view first = written.substr(0, nl);
    std::string_view name = name_field(first);
    // The line names the file only when its name field is the name (INDENT 0 can run
    // the description into it).
    if (!same_dos_name(name, span_text(s, s.files[file].name)))
        return;
    add_entry(s, file, first, name, true);
    while (nl != std::string_view::npos) {
        written.remove_prefix(nl + 1);
        nl = written.find('\n');
        add_more(s, written.substr(0, nl));
    }
}

bool entry_shown(const area_summary& s, std::size_t e)
{
    const summary_entry& entry = s.entries[e];
    return (entry.adopted ? s.replaced : s.listing_read) && s.files[entry.file].last == e;
}

size_t header_lines(const area_summary& s)
{
    return s.listing_read ? s.header_count : 0;
}

bool listing_told(const area_summary& s)
{
    return s.listing_read && s.as_first_read;
}
