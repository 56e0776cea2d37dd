// Fuzzes the reading of an areas.toml: the input's first byte picks VERBOSE (bit 0)
// and a directory table that is nearly full (bit 1); the rest is the file.
#include "config/values.h"
#include "fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0)
        return 0;
    run_state run;
    size_t before = fuzz_import(run, data, size, "areas.toml");
    for (size_t i = before; i < run.cfg.dirs.size(); ++i) {
        const dir_entry& e = run.cfg.dirs[i];
        if (read_int(e.cfg_day) != 0)
            fuzz_fail("an area of an areas.toml is never aged");
        if (e.listing != "FILES.BBS")
            fuzz_fail("a Maximus area's listing is FILES.BBS where no filelist names another");
    }
    return 0;
}
