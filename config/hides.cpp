/*
 * Compares each HIDE path with each area's path and sets the hidden flag on all that match, so one
 * HIDE line can mark several entries.
 */
#include "config/hides.h"

#include <string_view>

#include "dos/path.h"

namespace {

std::string_view without_separator(std::string_view path)
{
    // add_dir_entry ends the table's paths in a separator, which a HIDE path may lack.
    if (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.remove_suffix(1);
    return path;
}

}  // namespace

void apply_hides(run_state& run)
{
    for (const std::string& hide : run.cfg.hide) {
        bool named = false;
        for (dir_entry& entry : run.cfg.dirs) {
            if (same_dos_name(without_separator(entry.cfg_dir), without_separator(hide))) {
                entry.hidden = true;
                named = true;
            }
        }
        if (!named)
            log_line(run.log, "! HIDE %s names no area of the table.\n", {hide});
    }
}
