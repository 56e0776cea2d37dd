#include "dos/file_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "dos/files.h"
#include "dos/path.h"
#include "dos/whole_file.h"

namespace {

// Whether `path` names the directory open at `fd`.
bool still_at(const std::string& path, const unique_fd& fd)
{
    struct stat held, named;
    return ::fstat(fd.fd, &held) == 0 && ::fstatat(AT_FDCWD, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Opens the directory at `path` and locks it, making it first where `make`. Between the
// open and the lock another run may have removed it or put another in its place: a
// directory no longer at the name is let go and the name opened again, up to a bound.
int open_locked(const std::string& path, bool make, unique_fd& out)
{
    for (int tries = 0; tries < 100; ++tries) {
        if (make && ::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
            return errno;
        unique_fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.open()) {
            int err = errno;
            struct stat st;
            if (err == ENOTDIR && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                return ELOOP;  // a link to a directory
            if (err == ENOENT && make)
                continue;
            return err;
        }
        if (int err = fd_lock(fd.fd); err != 0)
            return err;
        if (!still_at(path, fd))
            continue;
        out = std::move(fd);
        return 0;
    }
    return EBUSY;
}

// The names of the files in the directory open at `fd`: ENOTEMPTY where it holds
// anything but regular files whose names pass `ours`.
int files_of(int fd, set_name_test ours, std::vector<std::string>& names)
{
    names.clear();
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* d = copy < 0 ? nullptr : ::fdopendir(copy);
    if (d == nullptr) {
        int err = errno;
        if (copy >= 0)
            ::close(copy);
        return err;
    }
    // The copy shares the directory's place with `fd`: it is read from the start.
    ::rewinddir(d);
    int err = 0;
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        bool regular = e->d_type == DT_REG ||
                       (e->d_type == DT_UNKNOWN && ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISREG(st.st_mode));
        if (!regular || !ours(name)) {
            err = ENOTEMPTY;
            break;
        }
        names.push_back(std::move(name));
    }
    if (err == 0)
        err = errno;
    ::closedir(d);
    return err;
}

// Removes the set's files from the directory open at `fd`, at `path`, and it.
void remove_dir(const std::string& path, unique_fd& fd, set_name_test ours)
{
    if (!fd.open())
        return;
    std::vector<std::string> names;
    if (files_of(fd.fd, ours, names) == 0) {
        for (const std::string& name : names)
            ::unlinkat(fd.fd, name.c_str(), 0);
        if (still_at(path, fd))
            ::unlinkat(AT_FDCWD, path.c_str(), AT_REMOVEDIR);
    }
    fd.reset();
}

// Takes the result of each file at the front of the queue whose forcing has ended, and
// waits for those that leave more than `keep` queued (all of them at 0); a file is
// closed once it is on the disk.
void reap(file_set& s, size_t keep)
{
    while (!s.forcing.empty()) {
        forced_file& f = s.forcing.front();
        if (s.forcing.size() <= keep && sync_busy(f.sync))
            return;
        sync_wait(f.sync);
        if (s.err == 0)
            s.err = f.sync.err;
        int err = f.fd.reset();
        if (s.err == 0)
            s.err = err;
        s.forcing.pop_front();
    }
}

// Whether the file `name` of the directory open at `dir` holds `bytes`, and only them.
bool holds(int dir, const std::string& name, std::string_view bytes)
{
    unique_fd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd.open() || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != bytes.size())
        return false;
    std::string piece(64 * 1024, '\0');
    for (size_t at = 0; at < bytes.size();) {
        ssize_t n = ::read(fd.fd, &piece[0], std::min(piece.size(), bytes.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || bytes.compare(at, static_cast<size_t>(n), piece.data(), static_cast<size_t>(n)) != 0)
            return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

// Begins forcing a file of the set to the disk in the background; it is closed once it
// is there.
void force_file(file_set& s, unique_fd fd)
{
    // At most this many are forced at once; the C library does a few of them at a time.
    constexpr size_t most_forcing = 64;
    s.forcing.push_back(forced_file{std::move(fd), background_sync{}});
    forced_file& f = s.forcing.back();
    if (!sync_begin(f.sync, f.fd.fd) && ::fdatasync(f.fd.fd) != 0 && s.err == 0)
        s.err = errno;
    reap(s, most_forcing);
}

// Takes over the temporary directory at its name: locks it and removes the set's files
// that a killed run left there. ENOTEMPTY where it holds anything else.
int take_temp(file_set& s, bool make)
{
    std::vector<std::string> names;
    int err = open_locked(s.temp, make, s.at_temp);
    if (err == 0)
        err = files_of(s.at_temp.fd, s.ours, names);
    if (err != 0) {
        s.at_temp.reset();
        return err;
    }
    for (const std::string& name : names)
        ::unlinkat(s.at_temp.fd, name.c_str(), 0);
    return 0;
}

// Writes a file of the set in the temporary directory, or links in the set's it
// replaces where that holds the same bytes; forces it where the set is to be forced.
int write_file(file_set& s, const std::string& name, std::string_view bytes)
{
    if (s.at_target.open() && holds(s.at_target.fd, name, bytes) &&
        ::linkat(s.at_target.fd, name.c_str(), s.at_temp.fd, name.c_str(), 0) == 0)
        return 0;
    // Never truncated: a file there may be one linked in from the set at the target.
    ::unlinkat(s.at_temp.fd, name.c_str(), 0);
    text_out out;
    if (int err = text_create_at(s.at_temp.fd, name, out); err != 0)
        return err;
    text_write_bytes(out, bytes);
    if (int err = text_flush(out); err != 0 || !s.forced) {
        if (err == 0)
            s.unforced.push_back(name);
        return err != 0 ? err : text_close(out);
    }
    force_file(s, std::move(out.fd));
    return 0;
}

// Makes the temporary directory, where it is not made yet, with the permission bits of
// the one it replaces, and writes into it the files held so far.
int make_temp(file_set& s)
{
    if (s.at_temp.open())
        return 0;
    if (int err = take_temp(s, true); err != 0)
        return err;
    struct stat old;
    if (s.at_target.open() && (::fstat(s.at_target.fd, &old) != 0 || ::fchmod(s.at_temp.fd, old.st_mode & 07777) != 0))
        return errno;
    std::vector<held_file> held = std::move(s.held);
    s.held.clear();
    s.held_bytes = 0;
    for (const held_file& f : held) {
        if (int err = write_file(s, f.name, f.bytes); err != 0)
            return err;
    }
    return 0;
}

}  // namespace

int set_open(const std::string& target, set_name_test ours, file_set& s)
{
    s.at_temp.reset();
    s.at_target.reset();
    s.target = target;
    s.temp = whole_temp_path(target);
    s.ours = ours;
    if (!host_can_name(target))
        return EINVAL;
    std::vector<std::string> names;
    int err = open_locked(target, false, s.at_target);
    if (err == 0)
        err = files_of(s.at_target.fd, ours, names);
    if (err != 0 && err != ENOENT)
        return err;
    // A temporary directory left there is taken over now; a new one is made once a
    // file of the set is to be written.
    err = take_temp(s, false);
    return err == ENOENT ? 0 : err;
}

int set_put(file_set& s, const std::string& name, std::string_view bytes)
{
    // What a set that may yet be dropped holds is kept in memory, as long as it is small.
    constexpr size_t held_most = 4 * 1024 * 1024;
    if (!s.at_temp.open() && !s.forced && s.held_bytes + bytes.size() <= held_most) {
        s.held.push_back({name, std::string(bytes)});
        s.held_bytes += bytes.size();
        return 0;
    }
    if (int err = make_temp(s); err != 0)
        return err;
    return write_file(s, name, bytes);
}

int set_force(file_set& s)
{
    if (s.forced)
        return 0;
    s.forced = true;
    if (int err = make_temp(s); err != 0)
        return err;
    for (const std::string& name : s.unforced) {
        unique_fd fd(::openat(s.at_temp.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.open()) {
            if (s.err == 0)
                s.err = errno;
            continue;
        }
        force_file(s, std::move(fd));
    }
    s.unforced.clear();
    return 0;
}

void set_remove(file_set& s, const std::string& name)
{
    auto named = [&](const held_file& f) { return f.name == name; };
    for (const held_file& f : s.held) {
        if (named(f))
            s.held_bytes -= f.bytes.size();
    }
    s.held.erase(std::remove_if(s.held.begin(), s.held.end(), named), s.held.end());
    if (s.at_temp.open())
        ::unlinkat(s.at_temp.fd, name.c_str(), 0);
    s.unforced.erase(std::remove(s.unforced.begin(), s.unforced.end(), name), s.unforced.end());
}

int set_commit(file_set& s)
{
    if (int err = make_temp(s); err != 0)
        return err;
    reap(s, 0);
    if (s.err != 0)
        return s.err;
    if (::fsync(s.at_temp.fd) != 0)
        return errno;
    s.swapped = s.at_target.open();
    if (s.swapped &&
        ::renameat2(AT_FDCWD, s.temp.c_str(), AT_FDCWD, s.target.c_str(), RENAME_EXCHANGE) == 0) {
        std::swap(s.at_temp, s.at_target);
        return 0;
    }
    if (s.swapped && errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot swap: the old set goes first, and the name is without a
    // set for a moment.
    s.swapped = false;
    remove_dir(s.target, s.at_target, s.ours);
    if (::renameat2(AT_FDCWD, s.temp.c_str(), AT_FDCWD, s.target.c_str(), RENAME_NOREPLACE) != 0) {
        // Nor the flag: a rename replaces an empty directory at most.
        if ((errno != EINVAL && errno != ENOSYS) || ::rename(s.temp.c_str(), s.target.c_str()) != 0)
            return errno;
    }
    std::swap(s.at_temp, s.at_target);
    return 0;
}

int set_undo(file_set& s)
{
    int r = s.swapped ? ::renameat2(AT_FDCWD, s.temp.c_str(), AT_FDCWD, s.target.c_str(), RENAME_EXCHANGE)
                      : ::rename(s.target.c_str(), s.temp.c_str());
    if (r != 0)
        return errno;
    std::swap(s.at_temp, s.at_target);
    return 0;
}

void set_clear(file_set& s)
{
    reap(s, 0);
    s.held.clear();
    s.held_bytes = 0;
    remove_dir(s.temp, s.at_temp, s.ours);
    s.at_target.reset();
}

void set_remove_target(file_set& s)
{
    remove_dir(s.target, s.at_target, s.ours);
    set_clear(s);
}
