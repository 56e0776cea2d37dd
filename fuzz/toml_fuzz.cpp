// Fuzzes the reading of an areas.toml: the input's first byte picks VERBOSE (bit 0)
// and a directory table that is nearly full (bit 1); the rest is the file.
#include "config/maximus.h"
#include "config/values.h"
#include "fuzz_run.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0)
        return 0;
    run_state run;
    fuzz_prepare(run);
    temp_dir t;
    write_file(t / "areas.toml", fuzz_bytes(data + 1, size - 1));
    run.cfg.settings.max = true;
    run.cfg.settings.max_dir = t / "areas.toml";
    run.cfg.settings.verbose = (data[0] & 1) != 0;
    if (data[0] & 2) {
        for (size_t i = 0; i + 2 < max_dirs; ++i)
            add_dir_entry(run.cfg.dirs, "D" + std::to_string(i), " 30");
    }
    size_t before = run.cfg.dirs.size();
    import_max_areas(run);

    if (run.cfg.dirs.size() > max_dirs || run.cfg.dirs.size() < before)
        fuzz_fail("the import only adds entries, up to 512 in all");
    for (size_t i = before; i < run.cfg.dirs.size(); ++i) {
        const dir_entry& e = run.cfg.dirs[i];
        if (!well_formed(e))
            fuzz_fail("a directory entry is a path ending in a separator with an age of five characters");
        if (read_int(e.cfg_day) != 0)
            fuzz_fail("an area of an areas.toml is never aged");
        if (e.listing != "FILES.BBS")
            fuzz_fail("a Maximus area's listing is FILES.BBS where no filelist names another");
    }
    return 0;
}
