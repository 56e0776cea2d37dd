#include "listing/summary.h"

#include <algorithm>

#include "dos/screen_text.h"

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

// The line as the lists show it: its tabs expanded, as the terminal of a caller of
// the BBS shows them. Most lines hold none and are taken as they are.
std::string_view shown_line(area_summary& s, std::string_view line)
{
    if (line.find('\t') == std::string_view::npos)
        return line;
    s.expanded.clear();
    expand_tabs(s.expanded, line);
    return s.expanded;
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
    listing_notes& n = s.listing;
    if (file != no_dir_file)
        s.notes[file].last = static_cast<std::uint32_t>(n.entries.size());
    // Adopted entries stand above the first line beginning with '@': callers see them.
    summary_entry e{file, {s.text.size(), lines.size()}, adopted, n.cursor.hidden && !adopted};
    s.text.append(lines.data(), lines.size());
    n.entries.push_back(e);
}

// A continuation line of the last entry kept.
void add_more(area_summary& s, std::string_view line)
{
    summary_entry& last = s.listing.entries.back();
    size_t before = s.text.size();
    add_line_to(s.text, line, last.file == no_dir_file);
    last.lines.size += s.text.size() - before;
}

void add_header_line(area_summary& s, std::string_view line)
{
    listing_notes& n = s.listing;
    if (n.header_count++ > 0) {
        s.text += '\n';
        ++n.header.size;
    }
    s.text.append(line.data(), line.size());
    n.header.size += line.size();
}

// The only way into the stale mode: what was noted no longer serves.
void go_stale(area_summary& s)
{
    s.mode = summary_mode::stale;
}

// Begins an entry: kept, or to be told once its lines are all noted.
void open_kept(area_summary& s, std::uint32_t file, std::string_view lines)
{
    add_entry(s, file, lines, false);
    s.listing.cursor.open = open_entry::kept;
}

void open_telling(area_summary& s, std::uint32_t file, std::string_view lines)
{
    note_cursor& c = s.listing.cursor;
    c.open = open_entry::telling;
    c.telling_file = file;
    c.telling_lines.assign(lines);
}

// Ends the entry whose continuation lines are all noted now: tells it, where it is to
// be told.
void close_entry(area_summary& s)
{
    note_cursor& c = s.listing.cursor;
    bool telling = c.open == open_entry::telling;
    c.open = open_entry::none;
    c.open_block = false;
    if (!telling || s.mode != summary_mode::telling)
        return;
    if (c.telling_file == no_dir_file) {
        s.on_final(nullptr, {}, c.telling_lines);
        return;
    }
    s.on_final(&s.facts[c.telling_file], s.names[c.telling_file], c.telling_lines);
}

// Begins the entry of a comment line, which the lists show where it stands: a section
// line stands alone, a block takes the comment lines that follow it.
void note_comment(area_summary& s, std::string_view line)
{
    note_cursor& c = s.listing.cursor;
    if (c.hidden)
        return;
    if (s.mode == summary_mode::keeping)
        open_kept(s, no_dir_file, line);
    else
        open_telling(s, no_dir_file, line);
    c.open_block = !is_section(line);
}

// A comment line that goes on the block above it.
void join_block(area_summary& s, std::string_view line)
{
    note_cursor& c = s.listing.cursor;
    std::string& text = c.open == open_entry::telling ? c.telling_lines : s.text;
    size_t before = text.size();
    text += '\n';
    text.append(line.data(), line.size());
    if (c.open == open_entry::kept)
        s.listing.entries.back().lines.size += text.size() - before;
}

void note_named(area_summary& s, std::string_view line, std::string_view name, const name_use* use,
                bool as_first_read)
{
    if (s.mode == summary_mode::telling && !as_first_read) {
        go_stale(s);
        return;
    }
    if (use == nullptr || use->dir_file == no_dir_file)
        return;
    std::string_view description = description_of(line, name.size());
    if (s.mode == summary_mode::keeping) {
        open_kept(s, use->dir_file, description);
        return;
    }
    // An entry is told once as many lines have named its file as the first read
    // found; the earlier ones are not shown, and nothing is kept.
    if (++s.notes[use->dir_file].lines_seen != use->lines || s.listing.cursor.hidden)
        return;
    open_telling(s, use->dir_file, description);
}

}  // namespace

void start_summary(area_summary& s, dir_list& dl, const listing_table& table)
{
    s.facts = std::move(dl.facts);
    dl.facts.clear();
    s.names = dl.dlist;
    s.notes.assign(s.facts.size(), file_notes{});
    s.utf8 = table.utf8;
    s.listing.header.at = s.text.size();
}

void tell_entries(area_summary& s, entry_teller teller)
{
    s.on_final = std::move(teller);
    s.mode = summary_mode::telling;
}

void reserve_summary(area_summary& s, std::uint64_t bytes)
{
    if (s.mode != summary_mode::keeping)
        return;
    // A listing that changed since it was opened may hold more; the text then grows.
    s.text.reserve(s.text.size() + static_cast<size_t>(std::min<std::uint64_t>(bytes, s.text.max_size() / 2)));
}

void note_listing_line(area_summary& s, std::string_view line, const listing_line& l, const name_use* use,
                       bool as_first_read, bool kept)
{
    if (s.mode == summary_mode::stale)
        return;
    line = shown_line(s, line);
    note_cursor& c = s.listing.cursor;
    if (l.kind == line_kind::more) {
        if (c.open == open_entry::telling)
            add_line_to(c.telling_lines, line, c.telling_file == no_dir_file);
        else if (c.open == open_entry::kept)
            add_more(s, line);
        else if (!c.past_header)
            add_header_line(s, line);
        return;
    }
    bool block_line = l.kind == line_kind::comment && !is_section(line);
    if (block_line && !c.past_header) {
        add_header_line(s, line);
        return;
    }
    if (l.kind == line_kind::named || l.kind == line_kind::foreign)
        c.kept_named = c.kept_named || kept;
    else if (!c.kept_named)
        c.header_grows = true;
    if (block_line && !c.open_block && c.after_kept_block)
        c.blocks_join = true;
    if (kept)
        c.after_kept_block = block_line;
    if (block_line && c.open_block) {
        join_block(s, line);
        return;
    }
    close_entry(s);
    c.past_header = true;
    if (l.kind == line_kind::hide)
        c.hidden = true;
    else if (l.kind == line_kind::comment)
        note_comment(s, line);
    else if (l.kind == line_kind::named)
        note_named(s, line, l.name, use, as_first_read);
}

void note_listing_end(area_summary& s, bool read_ok, bool as_first_read)
{
    listing_notes& n = s.listing;
    n.read_to_end = read_ok;
    if (s.mode == summary_mode::telling && !as_first_read)
        go_stale(s);
    if (read_ok)
        close_entry(s);
    n.cursor.open = open_entry::none;
}

void note_listing_changed(area_summary& s)
{
    go_stale(s);
}

bool header_differs(const area_summary& s)
{
    return s.listing.cursor.header_grows || s.listing.cursor.blocks_join;
}

bool reread_wanted(const area_summary& s)
{
    return s.listing.read_to_end && s.mode == summary_mode::stale;
}

bool all_told(const area_summary& s)
{
    return s.mode == summary_mode::telling && s.listing.read_to_end;
}

void restart_summary(area_summary& s)
{
    // The files stay.
    s.text.clear();
    s.notes.assign(s.facts.size(), file_notes{});
    s.mode = summary_mode::keeping;
    s.on_final = nullptr;
    s.listing = listing_notes{};
}

void note_adopted(area_summary& s, std::uint32_t file, std::string_view written)
{
    size_t nl = written.find('\n');
    add_entry(s, file, description_of(written.substr(0, nl), s.names[file].size()), true);
    while (nl != std::string_view::npos) {
        written.remove_prefix(nl + 1);
        nl = written.find('\n');
        add_more(s, written.substr(0, nl));
    }
}

bool entry_shown(const area_summary& s, std::size_t e)
{
    const summary_entry& entry = s.listing.entries[e];
    if (entry.hidden)
        return false;
    if (entry.file == no_dir_file)
        return s.listing.read_to_end;
    return (entry.adopted ? s.replaced : s.listing.read_to_end) && s.notes[entry.file].last == e;
}

size_t header_lines(const area_summary& s)
{
    return s.listing.read_to_end ? s.listing.header_count : 0;
}
