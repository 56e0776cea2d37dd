#include "listing/summary.h"

#include <algorithm>

namespace {

// A loop rather than find_first_not_of, which looks each byte up in the set of two.
std::string_view without_leading_blanks(std::string_view text)
{
    size_t from = 0;
    while (from < text.size() && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    return text.substr(from);
}

// The description of a named line: the text after its name, without the blanks and
// tabs before it.
std::string_view description_of(std::string_view line, size_t name_size)
{
    return without_leading_blanks(line.substr(name_size));
}

// Adds a continuation line to lines joined by "\n": a file's without its indent, a
// comment's as it stands. Empty and all-blank ones are left out.
void add_line_to(std::string& text, std::string_view line, bool as_it_stands)
{
    std::string_view more = without_leading_blanks(line);
    if (more.empty())
        return;
    text += '\n';
    if (as_it_stands)
        more = line;
    text.append(more.data(), more.size());
}

void add_entry(area_summary& s, std::uint32_t file, std::string_view lines, bool adopted)
{
    if (file != no_dir_file)
        s.files[file].last = s.entries.size();
    summary_entry e{file, {s.text.size(), lines.size()}, adopted, s.hidden};
    s.text.append(lines.data(), lines.size());
    s.entries.push_back(e);
}

// A continuation line of the last entry kept.
void add_more(area_summary& s, std::string_view line)
{
    size_t before = s.text.size();
    add_line_to(s.text, line, s.entries.back().file == no_dir_file);
    s.entries.back().lines.size += s.text.size() - before;
}

void add_header_line(area_summary& s, std::string_view line)
{
    if (s.header_count++ > 0) {
        s.text += '\n';
        ++s.header.size;
    }
    s.text.append(line.data(), line.size());
    s.header.size += line.size();
}

// Tells of the entry whose lines are all noted now, if one is to be told.
void tell(area_summary& s)
{
    if (!s.telling)
        return;
    s.telling = false;
    if (!s.as_first_read)
        return;
    if (s.telling_file == no_dir_file) {
        s.on_final(nullptr, {}, s.telling_lines);
        return;
    }
    const summary_file& f = s.files[s.telling_file];
    s.on_final(&f.facts, span_text(s, f.name), s.telling_lines);
}

// Begins the entry of a comment line, which the lists show where it stands.
void note_comment(area_summary& s, std::string_view line)
{
    if (s.hidden)
        return;
    s.in_entry = true;
    if (!s.on_final) {
        add_entry(s, no_dir_file, line, false);
        return;
    }
    s.telling = true;
    s.telling_file = no_dir_file;
    s.telling_lines.assign(line);
}

void note_named(area_summary& s, std::string_view line, std::string_view name, const name_use* use,
                bool as_first_read)
{
    s.as_first_read = s.as_first_read && as_first_read;
    if (use == nullptr || use->dir_file == no_dir_file)
        return;
    summary_file& f = s.files[use->dir_file];
    std::string_view description = description_of(line, name.size());
    if (!s.on_final) {
        s.in_entry = true;
        add_entry(s, use->dir_file, description, false);
        return;
    }
    // An entry is told once as many lines have named its file as the first read
    // found; the earlier ones are not shown, and nothing is kept.
    if (!s.as_first_read || ++f.lines_seen != use->lines || s.hidden)
        return;
    s.in_entry = s.telling = true;
    s.telling_file = use->dir_file;
    s.telling_lines.assign(description);
}

}  // namespace

void start_summary(area_summary& s, const dir_list& dl)
{
    s.files.resize(dl.facts.size());
    for (size_t k = 0; k < dl.facts.size(); ++k) {
        s.files[k].facts = dl.facts[k];
        s.files[k].name = {s.text.size(), dl.dlist[k].size()};
        s.text += dl.dlist[k];
    }
    s.header.at = s.text.size();
}

void reserve_summary(area_summary& s, std::uint64_t bytes)
{
    if (s.on_final)
        return;
    // A listing that changed since it was opened may hold more; the text then grows.
    s.text.reserve(s.text.size() + static_cast<size_t>(std::min<std::uint64_t>(bytes, s.text.max_size() / 2)));
}

void note_listing_line(area_summary& s, std::string_view line, const listing_line& l, const name_use* use,
                       bool as_first_read, bool kept)
{
    if (l.kind == line_kind::more) {
        if (s.in_entry && s.telling)
            add_line_to(s.telling_lines, line, s.telling_file == no_dir_file);
        else if (s.in_entry)
            add_more(s, line);
        else if (!s.past_header)
            add_header_line(s, line);
        return;
    }
    if (l.kind == line_kind::comment && !s.past_header) {
        add_header_line(s, line);
        return;
    }
    tell(s);
    s.in_entry = false;
    s.past_header = true;
    if (l.kind == line_kind::named || l.kind == line_kind::foreign)
        s.kept_named = s.kept_named || kept;
    else if (!s.kept_named)
        s.header_grows = true;
    if (l.kind == line_kind::hide)
        s.hidden = true;
    else if (l.kind == line_kind::comment)
        note_comment(s, line);
    else if (l.kind == line_kind::named)
        note_named(s, line, l.name, use, as_first_read);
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

bool header_differs(const area_summary& s)
{
    return s.header_grows;
}

bool reread_wanted(const area_summary& s)
{
    return s.listing_read && !s.as_first_read;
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
    s.past_header = false;
    s.kept_named = false;
    s.header_grows = false;
    s.hidden = false;
    s.in_entry = false;
    s.telling = false;
}

void note_adopted(area_summary& s, std::uint32_t file, std::string_view written)
{
    size_t nl = written.find('\n');
    add_entry(s, file, description_of(written.substr(0, nl), s.files[file].name.size), true);
    while (nl != std::string_view::npos) {
        written.remove_prefix(nl + 1);
        nl = written.find('\n');
        add_more(s, written.substr(0, nl));
    }
}

bool entry_shown(const area_summary& s, std::size_t e)
{
    const summary_entry& entry = s.entries[e];
    if (entry.hidden)
        return false;
    if (entry.file == no_dir_file)
        return s.listing_read;
    return (entry.adopted ? s.replaced : s.listing_read) && s.files[entry.file].last == e;
}

size_t header_lines(const area_summary& s)
{
    return s.listing_read ? s.header_count : 0;
}
