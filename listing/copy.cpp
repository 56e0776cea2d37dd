#include "dos/path.h"
#include "listing/name_field.h"
#include "listing/rewrite.h"

namespace {

// Whether the file that named line i names is in the directory. The line is the one
// the first read entered, unless the listing changed in between.
bool is_present(const listing_table& table, size_t i, std::string_view name)
{
    if (i < table.files.size() && table.files[i] == name)
        return table.names.uses[table.use[i]].present;
    const name_use* use = find_name(table.names, dos_upper(name));
    return use != nullptr && use->present;
}

}  // namespace

int copy_listing(run_state& run, const listing_table& table, text_in& fp_in, text_out& fp_out)
{
    std::string spill;
    std::string_view line;
    bool ended;
    size_t named = 0;
    bool keep = true;  // lines above the first named line are always kept
    while (text_read_view(fp_in, spill, line, ended)) {
        std::string_view name = name_field(line);
        if (!name.empty()) {
            size_t i = named++;
            if (is_present(table, i, name)) {
                keep = kept_by_dupes(table, i);
            } else if (run.cfg.settings.miss) {
                log_line(run.log, "* Missing file: %s\n", {line});
                keep = false;
            } else {
                log_line(run.log, "* Missing file noted: %s\n", {line});
                keep = true;
            }
        }
        if (keep)
            text_write_line(fp_out, line);
    }
    return fp_in.err;
}
