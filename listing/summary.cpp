#include "listing/summary.h"

#include <algorithm>

#include "dos/path.h"

namespace {

std::string_view without_leading_blanks(std::string_view text)
{
    size_t from = text.find_first_not_of(' ');
    return from == std::string_view::npos ? std::string_view() : text.substr(from);
}

// The description of a named line: the text after the name field, without the
// blanks before it.
std::string_view description_of(std::string_view line, std::string_view name)
{
    return without_leading_blanks(line.substr(name.size()));
}

// Adds a continuation line to lines joined by "\n"; empty and all-blank ones are
// left out.
void add_line_to(std::string& text, std::string_view line)
{
    std::string_view more = without_leading_blanks(line);
    if (more.empty())
        return;
    text += '\n';
    text.append(more.data(), more.size());
}

// The name a named line gives its file is the file's name as the directory search
// gives it, but for case: the search's names are upper case.
void add_entry(area_summary& s, std::uint32_t file, std::string_view name, std::string_view description,
               bool adopted)
{
    s.files[file].last = s.entries.size();
    summary_entry e{file, {s.text.size(), name.size()}, {}, adopted};
    s.text += dos_upper(name);
    e.lines = {s.text.size(), description.size()};
    s.text.append(description.data(), description.size());
    s.entries.push_back(e);
}

// A continuation line of the last entry kept.
void add_more(area_summary& s, std::string_view line)
{
    size_t before = s.text.size();
    add_line_to(s.text, line);
    s.entries.back().lines.size += s.text.size() - before;
}

// Tells of the entry whose lines are all noted now, if one is to be told.
void tell(area_summary& s)
{
    if (!s.telling)
        return;
    s.telling = false;
    if (s.as_first_read)
        s.on_final(s.files[s.telling_file].facts, s.telling_name, s.telling_lines);
}

}  // namespace

void start_summary(area_summary& s, const dir_list& dl)
{
    s.files.resize(dl.facts.size());
    for (size_t k = 0; k < dl.facts.size(); ++k)
        s.files[k].facts = dl.facts[k];
    s.header.at = s.text.size();
}

void reserve_summary(area_summary& s, std::uint64_t bytes)
{
    if (s.on_final)
        return;
    // A listing that changed since it was opened may hold more; the text then grows.
    s.text.reserve(s.text.size() + static_cast<size_t>(std::min<std::uint64_t>(bytes, s.text.max_size() / 2)));
}

void note_listing_line(area_summary& s, std::string_view line, std::string_view name, const name_use* use,
                       bool as_first_read)
{
    if (name.empty()) {
        if (s.in_entry && s.telling) {
            add_line_to(s.telling_lines, line);
        } else if (s.in_entry) {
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
    tell(s);
    s.as_first_read = s.as_first_read && as_first_read;
    s.named_seen = true;
    s.in_entry = false;
    if (use == nullptr || use->dir_file == no_dir_file)
        return;
    summary_file& f = s.files[use->dir_file];
    if (!s.on_final) {
        s.in_entry = true;
        add_entry(s, use->dir_file, name, description_of(line, name), false);
        return;
    }
    // An entry is told once as many lines have named its file as the first read
    // found; the earlier ones are not shown, and nothing is kept.
    if (!s.as_first_read || ++f.lines_seen != use->lines)
        return;
    s.in_entry = s.telling = true;
    s.telling_file = use->dir_file;
    s.telling_name = dos_upper(name);
    s.telling_lines.assign(description_of(line, name));
}

void note_listing_end(area_summary& s, bool read_ok, bool as_first_read)
{
    s.listing_read = read_ok;
    s.as_first_read = s.as_first_read && as_first_read;
    if (read_ok)
        tell(s);
    s.telling = false;
    s.in_entry = false;
    s.told = s.on_final && read_ok && s.as_first_read;
}

void note_listing_changed(area_summary& s)
{
    s.as_first_read = false;
    s.told = false;
}

bool reread_wanted(const area_summary& s)
{
    return s.on_final && s.listing_read && !s.as_first_read;
}

void restart_summary(area_summary& s)
{
    s.text.resize(s.header.at);  // the files' names stay
    s.header.size = 0;
    s.header_count = 0;
    s.entries.clear();
    for (summary_file& f : s.files) {
        f.last = std::string::npos;
        f.lines_seen = 0;
    }
    s.listing_read = false;
    s.on_final = nullptr;
    s.told = false;
    s.as_first_read = true;
    s.named_seen = false;
    s.in_entry = false;
    s.telling = false;
}

void note_adopted(area_summary& s, std::uint32_t file, std::string_view name, std::string_view written)
{
    size_t nl = written.find('\n');
    add_entry(s, file, name, description_of(written.substr(0, nl), name), true);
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
