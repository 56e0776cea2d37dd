// Reading back the ZIP archives the program writes, with libarchive's two ZIP readers.
#pragma once

#include <ctime>
#include <string>
#include <vector>

struct entry_read {
    std::string name;
    std::time_t mtime = 0;
    std::string data;
};

// The entries of the archive at `path`, read by libarchive's ZIP reader through the
// central directory (`seekable`) or from the start, by the headers before each entry's
// data and the descriptor after it. A failure to read is a failure of the test.
std::vector<entry_read> read_zip(const std::string& path, bool seekable);
