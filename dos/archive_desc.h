// The description an archive carries for itself: FILE_ID.DIZ, or the older DESC.SDI,
// at the archive's top level. Read in memory; nothing is extracted to the disk.
#pragma once

#include <cstddef>
#include <string>

// How much of a description file is read; the rest is left in the archive.
constexpr std::size_t max_desc_bytes = 64 * 1024;

// Reads the description file of the archive at `host_path` into `desc`, as raw bytes.
// The archive's type is told by its contents, whatever its name. Returns an empty
// text, or why there is no description: not an archive that can be read, damaged,
// encrypted, or holding no description file.
std::string read_archive_desc(const std::string& host_path, std::string& desc);
