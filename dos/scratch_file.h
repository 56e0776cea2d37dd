// A file of the program's own that no directory holds: the host frees it when it is
// closed, however the program ends, so a killed run leaves nothing of it behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/fd.h"

struct scratch_file {
    unique_fd fd;
    std::uint64_t size = 0;
    int err = 0;  // the first error, kept
};

// Opens a scratch file in the directory `host_dir`, or, where that takes none, in
// $TMPDIR or /tmp. Returns 0 or the host's error number.
int scratch_open(const std::string& host_dir, scratch_file& f);

// Appends bytes. An error is kept in `f.err`.
void scratch_write(scratch_file& f, std::string_view bytes);

// Drops the bytes from `size` on.
void scratch_truncate(scratch_file& f, std::uint64_t size);

// Reads up to `n` bytes from `at` into `out`. Returns 0 or the host's error number.
int scratch_read(const scratch_file& f, std::uint64_t at, size_t n, std::string& out);
