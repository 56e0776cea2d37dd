#include "dos/path.h"
#include "listing/name_field.h"
#include "listing/rewrite.h"

copy_result copy_listing(run_state& run, const run_settings& s, listing_table& table, text_in& fp_in,
                         text_out& fp_out, area_summary* sum)
{
    copy_result got;
    std::string spill;
    std::string_view line;
    bool ended;
    size_t named = 0;
    bool keep = true;  // lines above the first named line are always kept
    if (sum != nullptr)
        reserve_summary(*sum, fp_in.size);
    while (text_read_view(fp_in, spill, line, ended)) {
        std::string_view name = name_field(line);
        name_use* use = nullptr;
        // The line is the one the first read entered, unless the listing changed in between.
        bool as_first_read = true;
        if (!name.empty()) {
            size_t i = named++;
            as_first_read = i < table.files.size() && table.files[i] == name;
            got.moved = got.moved || (!as_first_read && i < table.files.size());
            use = as_first_read ? &table.names.uses[table.use[i]] : find_name(table.names, dos_upper(name));
            if (use != nullptr && !as_first_read)
                use->named_later = true;
            // A line the first read did not see may name a file uploaded after the
            // directory was read: it is only noted, and the next run judges it.
            bool drop_missing = s.miss && as_first_read;
            if (use != nullptr && use->present) {
                // The duplicate check marked the first read's lines by their places.
                keep = !as_first_read || kept_by_dupes(table, i);
            } else if (drop_missing) {
                log_line(run.log, "* Missing file: %s\n", {line});
                keep = false;
            } else {
                log_line(run.log, "* Missing file noted: %s\n", {line});
                keep = true;
            }
        }
        if (keep)
            text_write_line(fp_out, line);
        if (sum != nullptr)
            note_listing_line(*sum, line, name, use, as_first_read);
    }
    got.moved = got.moved || named < table.files.size();
    if (sum != nullptr)
        note_listing_end(*sum, fp_in.err == 0, named == table.files.size());
    got.err = fp_in.err;
    return got;
}
