#include "listing/name_field.h"
#include "listing/rewrite.h"

namespace {

// Whether the named line `l` is kept; `i` is its place among the named lines.
bool keep_named(run_state& run, const run_settings& s, listing_table& table, std::string_view line,
                const listing_line& l, size_t i, name_use*& use, bool& as_first_read, copy_result& got)
{
    // The line is the one the first read entered, unless the listing changed in between.
    as_first_read = i < table.files.size() && table.files[i] == l.name;
    got.moved = got.moved || (!as_first_read && i < table.files.size());
    use = as_first_read ? &table.names.uses[table.use[i]] : find_name(table.names, l.name);
    if (use != nullptr && !as_first_read)
        use->named_later = true;
    if (use != nullptr && use->present) {
        // The duplicate check marked the first read's lines by their places.
        return !as_first_read || kept_by_dupes(table, i);
    }
    // A line the first read did not see may name a file uploaded after the directory
    // was read: it is only noted, and the next run judges it.
    if (s.miss && as_first_read) {
        log_line(run.log, "* Missing file: %s\n", {line});
        return false;
    }
    log_line(run.log, "* Missing file noted: %s\n", {line});
    return true;
}

// A kept line goes to the new listing, or waits with the parts that follow the adopted
// entries: from the first line beginning with '@' on, and an open last line. The last
// entry (a line that begins one, and the lines that carry it on) waits until the next
// begins, so that the adopted entries can still go above it.
void keep_line(std::string_view line, const listing_line& l, bool ended, const text_in& fp_in,
               text_out& fp_out, listing_parts& parts)
{
    if (!ended && !fp_in.ctrl_z) {
        parts.open_end = true;
        parts.open_at = fp_in.line_at;
        parts.open_line.assign(line);
        parts.staff = parts.staff || l.kind == line_kind::hide;
        return;
    }
    if (!parts.staff && l.kind != line_kind::more) {
        text_write_bytes(fp_out, parts.last_entry);
        parts.last_entry.clear();
    }
    parts.staff = parts.staff || l.kind == line_kind::hide;
    std::string& to = parts.staff ? parts.below : parts.last_entry;
    to.append(line.data(), line.size());
    to.append("\r\n", 2);
}

}  // namespace

copy_result copy_listing(run_state& run, const run_settings& s, listing_table& table, text_in& fp_in,
                         text_out& fp_out, listing_parts& parts, area_summary* sum)
{
    copy_result got;
    std::string spill;
    std::string_view line;
    bool ended;
    size_t named = 0;
    bool keep = true;  // lines above the first named line are always kept
    if (sum != nullptr)
        reserve_summary(*sum, fp_in.size);
    // No line holds the byte-order mark that begins the listing: it begins the new one.
    if (text_starts_with_bom(fp_in))
        text_write_bytes(fp_out, text_bom);
    parts.cr_ends = fp_in.cr_ends;
    while (text_read_view(fp_in, spill, line, ended)) {
        listing_line l = classify_line(line);
        name_use* use = nullptr;
        bool as_first_read = true;
        switch (l.kind) {
        case line_kind::named:
            keep = keep_named(run, s, table, line, l, named++, use, as_first_read, got);
            break;
        case line_kind::comment:
        case line_kind::hide:
            ++got.comments;
            keep = true;
            break;
        case line_kind::foreign:
            ++got.foreign;
            keep = true;
            break;
        case line_kind::more:
            break;  // kept or dropped with the line above
        }
        if (keep)
            keep_line(line, l, ended, fp_in, fp_out, parts);
        if (sum != nullptr)
            note_listing_line(*sum, without_mark(line), l, use, as_first_read, keep);
    }
    got.moved = got.moved || named < table.files.size();
    if (sum != nullptr)
        note_listing_end(*sum, fp_in.err == 0, named == table.files.size());
    got.err = fp_in.err;
    return got;
}
