// Single files named by path, outside a file area's folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// The packed last-write date of a file. Returns 0 or the host's error number.
int dos_file_date(const std::string& host_path, std::uint16_t& date);

// The device and inode of the file at `host_path`, a symbolic link itself where it is one.
// Returns 0 or the host's error number.
int path_file_id(const std::string& host_path, dev_t& dev, ino_t& ino);

// Removes the file at `host_path`. Returns 0 or the host's error number.
int path_remove(const std::string& host_path);

// Takes an exclusive lock on the file or directory open at `fd`, at once, held until
// it is closed or unlocked: it keeps out every other run. EWOULDBLOCK where another
// open of it holds one. The host drops the lock when the process ends, however it ends.
// Returns 0 or the host's error number.
int fd_lock(int fd);

// Gives up the lock taken on the file open at `fd`.
void fd_unlock(int fd);

// Lets the process have as many files open at once as the host allows it, up to
// `wanted`, and returns how many it may have open now, `wanted` at most.
std::int64_t allow_open_files(std::int64_t wanted);

// The host's text for an error number, or for text_cut_short.
std::string dos_error_text(int err);

// A library's message as a log line quotes it: without the line ends and blanks it may
// end in, which would break the line or leave blanks before what follows.
std::string library_text(const char* text);
