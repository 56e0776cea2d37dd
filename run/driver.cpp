#include "run/driver.h"

#include "config/config_file.h"
#include "config/maximus.h"
#include "dos/clock.h"
#include "dos/files.h"
#include "dos/path.h"
#include "listing/pass.h"
#include "lists/lists.h"
#include "run/open_log.h"
#include "run/state.h"

namespace {

constexpr int exit_ok = 0;
constexpr int exit_no_config = 10;
constexpr int exit_no_log = 13;

// The date files are aged against: the last-write date the log had before this run
// opened it, normally the day of the previous run; today for a log not yet written.
std::uint16_t reference_date(const std::string& logfile)
{
    std::uint16_t date;
    if (dos_file_date(host_path(logfile), date) == 0)
        return date;
    return pack_date(dos_now());
}

void fill_reserved_ignores(run_config& cfg)
{
    cfg.ign_file[0] = temp_name;
    cfg.ign_file[1] = default_new_name;
    cfg.ign_file[2] = cfg.settings.listfile;
}

}  // namespace

int run_driver(int argc, char** argv)
{
    run_state run;
    run_settings& s = run.cfg.settings;
    if (argc > 1)
        s.cfgfile = argv[1];
    if (!read_config(s.cfgfile, run.cfg))
        return exit_no_config;

    run.curdate = reference_date(s.logfile);
    if (!open_log(run))
        return exit_no_log;
    if (s.max)
        import_max_areas(run);
    if (s.killold)
        log_line(run.log, "~ Killold mode on.\n");
    fill_reserved_ignores(run.cfg);
    log_line(run.log, "~ Current date value: %d.\n", {run.curdate});

    file_lists lists;
    open_lists(run, lists);
    for (const dir_entry& entry : run.cfg.dirs) {
        area_summary summary;
        process_dir(run, entry, lists_wanted(lists) ? &summary : nullptr);
        add_area(lists, entry, summary);
    }
    finish_lists(run, lists);

    log_line(run.log, "~ Zorvane .98 beta by Dremholt ended at %s on %s\n", {cur_time(), cur_date()});
    // A record that could not be written is no complete run, though every area was done.
    return close_log(run.log) ? exit_ok : exit_no_log;
}
