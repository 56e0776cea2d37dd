// What an open file is and how it stands: which file it is, its size and last-write
// time, and its owner, group and permission bits.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

struct file_state {
    dev_t dev = 0;
    ino_t ino = 0;
    std::int64_t size = 0;
    // Times to the precision the host keeps, in two parts: as nanoseconds alone they
    // would overflow. The last change of the file or its inode is one no program can
    // set back.
    std::int64_t mtime_sec = 0;
    long mtime_nsec = 0;
    std::int64_t ctime_sec = 0;
    long ctime_nsec = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;            // the permission bits
};

// The state of the file open at `fd`. Returns 0 or the host's error number.
int fd_state(int fd, file_state& st);

// Whether two states are of one file, unchanged: same file, size, last-write time and
// last change.
bool same_file_unchanged(const file_state& a, const file_state& b);

// Whether two states are of one file, changed or not.
bool same_file(const file_state& a, const file_state& b);

// Gives the file open at `fd` the owner, group and permission bits of `like`, as far as
// the host lets this process: the owner only for root, the group for a member of it.
// The owner keeps write permission, so that the next run can replace the file again.
// `now` gets the state the file has afterwards. Returns 0 or the host's error number.
int fd_take_owner(int fd, const file_state& like, file_state& now);

// Gives the file open at `to` the extended attributes of the file open at `from`, and no
// others: its access control list among them, or none where it has none. As far as the
// host lets this process: each attribute is tried. Returns 0, or the host's error number
// for the first that could not be kept or dropped, with `which` naming every one that
// could not. A file system that keeps no attributes has none to give.
int fd_copy_attributes(int from, int to, std::string& which);
