#include "listing/rewrite.h"

void adopt_files(run_state& run, const listing_table& table, const dir_list& dl, text_out& fp_out)
{
    const run_settings& s = run.cfg.settings;
    for (const std::string& name : dl.dlist) {
        if (table.names.count(name) != 0)
            continue;
        if (!s.adopt) {
            log_line(run.log, "+ No Adoption: %s would have been adopted\n", {name});
            continue;
        }
        int pad = s.indent - static_cast<int>(name.size());
        text_write(fp_out, name);
        text_write(fp_out, std::string(pad > 0 ? pad : 0, ' '));
        text_write(fp_out, "Description missing\n");
        log_line(run.log, "+ Adopted file: %s\n", {name});
    }
}
