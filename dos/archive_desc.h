// The description an archive carries for itself: FILE_ID.DIZ, or the older DESC.SDI,
// at the archive's top level. Read in memory; nothing is extracted to the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How much of a description file is read; the rest is left in the archive.
constexpr std::size_t max_desc_bytes = 64 * 1024;

// What the search for a description may cost: anyone who can upload a file chooses
// what the archive holds, and a small upload can pack gigabytes of zeros or millions
// of empty entries. A ZIP archive is read through its central directory, which leads
// straight to the description file; other archives are read from their start, and
// whatever has to be unpacked on the way counts against the first bound.
constexpr std::int64_t max_unpacked_bytes = 16 * 1024 * 1024;
constexpr long max_archive_entries = 10000;

struct desc_outcome {
    std::string why;       // empty when the description was read, else why there is none
    bool bounded = false;  // the search stopped at a bound: `why` names it
};

// Reads the description file of the archive at `host_path` into `desc`, as raw bytes.
// The archive's type is told by its contents, whatever its name. Says why there is no
// description: not an archive that can be read, damaged, encrypted, holding no
// description file, or not looked through to its end because of a bound.
desc_outcome read_archive_desc(const std::string& host_path, std::string& desc);
