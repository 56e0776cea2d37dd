#include "run/driver.h"

#include "config/config_file.h"
#include "config/drives.h"
#include "config/hides.h"
#include "config/maximus.h"
#include "config/run_state.h"
#include "dos/clock.h"
#include "dos/console.h"
#include "dos/files.h"
#include "dos/lease.h"
#include "dos/path.h"
#include "listing/pass.h"
#include "listing/paths.h"
#include "listing/shared_dirs.h"
#include "lists/lists.h"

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

// Opens the log (emptied with NEWLOG, appended to otherwise). Returns false, after
// saying on the console which log and why, when there is none to open or it cannot be
// opened.
bool open_run_log(run_state& run)
{
    const run_settings& s = run.cfg.settings;
    if (s.logfile.empty()) {
        console_out("Unable to open log file...\nNo LOG line in " + s.cfgfile + " names a log file.\n");
        return false;
    }
    if (drive_of(s.logfile) != 0) {
        console_out("Unable to open log file...\n" + s.logfile + ": " + unmapped_text(s.logfile) + ".\n");
        return false;
    }
    if (int err = open_log(run.log, s.logfile, s.newlog); err != 0) {
        console_out("Unable to open log file...\n" + s.logfile + ": " + dos_error_text(err) + "\n");
        return false;
    }
    return true;
}

// Opens the log and writes the start line, the mode lines and what reading the
// configuration found. Returns false when the log cannot be opened.
bool start_log(run_state& run)
{
    const run_settings& s = run.cfg.settings;
    if (!open_run_log(run))
        return false;
    log_line(run.log, "~ Zorvane .98 beta by Dremholt started at %s on %s\n", {cur_time(), cur_date()});
    if (s.verbose)
        log_line(run.log, "~ Verbose mode on.\n");
    if (s.newlog)
        log_line(run.log, "~ Overwrite mode on.\n");
    if (s.indent != 0)
        log_line(run.log, "~ Indent mode on.\n");
    if (s.write)
        log_line(run.log, "~ Write mode on.\n");
    if (s.miss)
        log_line(run.log, "~ Missing mode on.\n");
    if (s.adopt)
        log_line(run.log, "~ Adopt mode on.\n");
    if (s.diz)
        log_line(run.log, "~ Diz mode on.\n");
    // The record of the night begins on file, whatever stops the run.
    log_flush(run.log);
    for (const std::string& held : run.cfg.held)
        log_line(run.log, "%s\n", {held});
    return true;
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

    lease_prepare();
    run.curdate = reference_date(s.logfile);
    run.started = dos_clock();
    if (!start_log(run))
        return exit_no_log;
    if (s.max)
        import_max_areas(run);
    apply_hides(run);
    join_shared_directories(run);
    place_listings(run);
    if (s.killold)
        log_line(run.log, "~ Killold mode on.\n");
    fill_reserved_ignores(run.cfg);
    log_line(run.log, "~ Current date value: %d.\n", {run.curdate});

    file_lists lists;
    open_lists(run, lists);
    deferred_work later = start_deferred();
    for (size_t i = 0; i < run.cfg.dirs.size(); ++i) {
        const dir_entry& entry = run.cfg.dirs[i];
        area_summary summary;
        begin_area(lists, i, entry, summary);
        process_dir(run, entry, area_listed(lists, entry) ? &summary : nullptr, later);
        add_area(lists, entry, summary);
    }
    finish_lists(run, lists);
    finish_deferred(run, later);

    log_line(run.log, "~ Zorvane .98 beta by Dremholt ended at %s on %s\n", {cur_time(), cur_date()});
    // A record that could not be written is no complete run, though every area was done.
    return close_log(run.log) ? exit_ok : exit_no_log;
}
