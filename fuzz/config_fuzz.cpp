// Fuzzes the configuration reader: the input is the configuration file.
#include "config/config_file.h"
#include "config/drives.h"
#include "dos/path.h"
#include "fuzz_run.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    run_state run;
    fuzz_prepare(run);
    temp_dir t;
    write_file(t / "ZORVANE.CFG", fuzz_bytes(data, size));
    run_config& cfg = run.cfg;
    // A configuration not read to its end ends the run: its paths are never mapped.
    bool read = read_config(t / "ZORVANE.CFG", cfg);

    if (cfg.dirs.size() > max_dirs)
        fuzz_fail("the directory table holds at most 512 entries");
    for (const dir_entry& e : cfg.dirs) {
        if (!well_formed(e))
            fuzz_fail("a directory entry is a path ending in a separator with an age of five characters");
        if (read && drive_of(e.cfg_dir) != 0)
            fuzz_fail("an area's path is one of this host, its drive letter mapped");
    }
    if (cfg.ign_file.size() > max_ignores)
        fuzz_fail("the ignore list holds at most 32 names");
    // The listing must be a file of the area that the scan sees under the same name,
    // or it could be aged and adopted like any other file.
    if (!valid_dos_name(cfg.settings.listfile) || !valid_dos_name(cfg.settings.newname))
        fuzz_fail("the listing and the target are DOS file names");
    for (const dir_entry& e : cfg.dirs) {
        const std::string& title = e.title;
        if (!title.empty() && (title.front() == ' ' || title.back() == ' '))
            fuzz_fail("a title has no blanks at its ends");
    }
    const run_settings& s = cfg.settings;
    for (const std::string& list : {s.allfiles, s.newfiles}) {
        if (list.find(' ') != std::string::npos)
            fuzz_fail("a list's path holds no blank");
    }
    if (s.newfiles_days < 0 || s.newfiles_days > 99999 || (s.newfiles.empty() && s.newfiles_days != 0))
        fuzz_fail("a new-files list reaches back 0 to 99999 days, and only a list that is written");
    return 0;
}
