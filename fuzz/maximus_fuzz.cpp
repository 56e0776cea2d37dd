// Fuzzes the Maximus import of a FILEAREA.CTL: the input's first byte picks VERBOSE
// (bit 0) and a directory table that is nearly full (bit 1); the rest is the file.
#include "fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0)
        return 0;
    run_state run;
    fuzz_import(run, data, size, "MAX.CTL");
    return 0;
}
