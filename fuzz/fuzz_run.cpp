#include "fuzz_run.h"

#include <cstdio>
#include <cstdlib>

#include "dos/lease.h"
#include "dos/text_file.h"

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
