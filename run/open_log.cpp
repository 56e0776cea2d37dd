/*
 * Opens the log and writes its first lines: the start, the modes that are set, then what `held`
 * kept. The configuration must be read before this, since all of these settings come from it.
 */
#include "run/open_log.h"

#include "dos/console.h"
#include "dos/path.h"

bool open_log(run_state& run)
{
    const run_settings& s = run.cfg.settings;
    open_mode mode = s.newlog ? open_mode::truncate : open_mode::append;
    run.log.name = s.logfile;
    if (text_open_write(host_path(s.logfile), mode, run.log.out) != 0) {
        console_out("Unable to open log file...\n");
        return false;
    }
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
    // Each held line goes in as an argument, so a percent sign in it is not read as a conversion.
    for (const std::string& held : run.cfg.held)
        log_line(run.log, "%s", {held});
    return true;
}
