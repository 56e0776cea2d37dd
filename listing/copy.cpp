#include "dos/path.h"
#include "listing/name_field.h"
#include "listing/rewrite.h"

int copy_listing(run_state& run, const listing_table& table, const dir_list& dl, text_in& fp_in,
                 text_out& fp_out)
{
    std::string line;
    bool ended;
    size_t named = 0;
    bool keep = true;  // lines above the first named line are always kept
    while (text_read_line(fp_in, line, ended)) {
        std::string_view name = name_field(line);
        if (!name.empty()) {
            size_t i = named++;
            if (dl.present.count(dos_upper(name)) != 0) {
                keep = kept_by_dupes(table, i);
            } else if (run.cfg.settings.miss) {
                log_line(run.log, "* Missing file: %s\n", {line});
                keep = false;
            } else {
                log_line(run.log, "* Missing file noted: %s\n", {line});
                keep = true;
            }
        }
        if (keep) {
            text_write(fp_out, line);
            text_write(fp_out, "\n");
        }
    }
    return fp_in.err;
}
