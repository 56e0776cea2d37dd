/*
 * Sets up a run for one fuzz input and turns a broken rule into an abort. fuzz_import builds on
 * the other functions: it silences the run, imports the input from a scratch file, then checks the
 * whole directory table.
 */
#include "fuzz_run.h"

#include <cstdio>
#include <cstdlib>

#include "config/maximus.h"
#include "config/values.h"
#include "dos/lease.h"
#include "dos/text_file.h"
#include "scratch.h"

// Standard output is redirected once per process, on the first call; the log is opened for each
// run.
void fuzz_prepare(run_state& run)
{
    // The configuration echo and the progress lines would flood the fuzzer's output.
    static const bool silenced = std::freopen("/dev/null", "w", stdout) != nullptr;
    if (!silenced)
        fuzz_fail("standard output cannot be sent to /dev/null");
    if (text_open_write("/dev/null", open_mode::truncate, run.log.out) != 0)
        fuzz_fail("the log cannot be opened on /dev/null");
    lease_prepare();
}

void fuzz_fail(std::string_view rule)
{
    // A string_view need not end in a null byte, so its length goes along as the precision.
    std::fprintf(stderr, "broken rule: %.*s\n", static_cast<int>(rule.size()), rule.data());
    std::abort();
}

std::string fuzz_bytes(const unsigned char* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

bool well_formed(const dir_entry& e)
{
    return !e.cfg_dir.empty() && (e.cfg_dir.back() == '\\' || e.cfg_dir.back() == '/') &&
           e.cfg_day.size() <= 5;
}

size_t fuzz_import(run_state& run, const unsigned char* data, size_t size, const std::string& name)
{
    fuzz_prepare(run);
    temp_dir t;
    // Needs a size of at least 1: at 0, size - 1 would wrap around.
    write_file(t / name, fuzz_bytes(data + 1, size - 1));
    run.cfg.settings.max = true;
    run.cfg.settings.max_dir = t / name;
    run.cfg.settings.verbose = (data[0] & 1) != 0;
    if (data[0] & 2) {
        // With max_dirs at 512, i stops at 509: 510 entries are added, two short of the limit.
        for (size_t i = 0; i + 2 < max_dirs; ++i)
            add_dir_entry(run.cfg.dirs, "D" + std::to_string(i), " 30");
    }
    // Counted after the filler entries, so that callers can tell the imported ones from them.
    size_t before = run.cfg.dirs.size();
    import_max_areas(run);

    if (run.cfg.dirs.size() > max_dirs || run.cfg.dirs.size() < before)
        fuzz_fail("the import only adds entries, up to 512 in all");
    for (const dir_entry& e : run.cfg.dirs) {
        if (!well_formed(e))
            fuzz_fail("a directory entry is a path ending in a separator with an age of five characters");
    }
    return before;
}
