#include "dos/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "dos/files.h"
#include "dos/path.h"

namespace {

// The permission bits a target that exists must keep; 0 when there is none yet.
// EACCES for a read-only one.
int target_mode(const std::string& target, mode_t& mode)
{
    mode = 0;
    struct stat st;
    if (::stat(target.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        return EACCES;
    mode = st.st_mode & 07777;
    return 0;
}

// Opens the file at `path` for writing, creating it when there is none, and locks it.
// Between the open and the lock another run may have put the file it wrote in place
// or removed it: a file no longer at the name is let go and the name opened again,
// up to a bound, past which the name is taken as busy. O_NONBLOCK, of no effect on a
// regular file, keeps a FIFO at the name from holding the run up.
int open_locked(const std::string& path, unique_fd& out)
{
    for (int tries = 0; tries < 100; ++tries) {
        unique_fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
        if (!fd.open())
            return errno;
        if (int err = fd_lock(fd.fd); err != 0)
            return err;
        struct stat held, named;
        if (::fstat(fd.fd, &held) != 0)
            return errno;
        if (::fstatat(AT_FDCWD, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return errno;
        }
        if (held.st_dev != named.st_dev || held.st_ino != named.st_ino)
            continue;
        // A file that has another name too, elsewhere, is not this run's to truncate.
        if (!S_ISREG(held.st_mode) || held.st_nlink > 1)
            return EEXIST;
        out = std::move(fd);
        return 0;
    }
    return EBUSY;
}

}  // namespace

std::string whole_temp_path(const std::string& target)
{
    size_t slash = target.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    return target.substr(0, base) + "." + target.substr(base) + ".$$$";
}

int whole_open(const std::string& target, whole_file& f)
{
    f = whole_file{};
    if (!host_can_name(target))
        return EINVAL;
    mode_t mode;
    if (int err = target_mode(target, mode); err != 0)
        return err;
    std::string temp = whole_temp_path(target);
    if (int err = open_locked(temp, f.out.fd); err != 0)
        return err;
    f.out.buf.reserve(64 * 1024);
    f.target = target;
    f.temp = temp;
    // What a killed run left there is written anew.
    if (::ftruncate(f.out.fd.fd, 0) != 0 || (mode != 0 && ::fchmod(f.out.fd.fd, mode) != 0)) {
        int err = errno;
        whole_drop(f);
        return err;
    }
    return 0;
}

void whole_write(whole_file& f, std::string_view bytes)
{
    f.forced = false;
    constexpr std::uint64_t batch = 1 << 20;
    text_write_bytes(f.out, bytes);
    f.written += bytes.size();
    if (f.written - f.started >= batch)
        whole_start(f);
}

int whole_write_at(whole_file& f, std::uint64_t at, std::string_view bytes)
{
    if (f.out.err != 0)
        return f.out.err;
    if (at + bytes.size() > f.written)
        return EINVAL;
    f.forced = false;
    if (int err = text_flush(f.out); err != 0)
        return err;
    std::uint64_t from = at;
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(f.out.fd.fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return f.out.err = n < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    // Forced again with the rest.
    f.started = std::min(f.started, from);
    return 0;
}

void whole_rewind(whole_file& f, std::uint64_t at)
{
    if (f.out.err != 0 || at >= f.written)
        return;
    std::uint64_t back = f.written - at;
    f.written = at;
    f.forced = false;
    f.started = std::min(f.started, at);
    if (back <= f.out.buf.size()) {
        f.out.buf.resize(f.out.buf.size() - static_cast<size_t>(back));
        return;
    }
    f.out.buf.clear();
    auto offset = static_cast<off_t>(at);
    if (::ftruncate(f.out.fd.fd, offset) != 0 || ::lseek(f.out.fd.fd, offset, SEEK_SET) < 0)
        f.out.err = errno;
}

void whole_start(whole_file& f)
{
    if (f.out.err != 0 || f.written == f.started)
        return;
    // What has reached the host is forced: the sync before the rename waits for the
    // rest, and reports any error of either.
    if (sync_begin(f.forcing, f.out.fd.fd))
        f.started = f.written;
}

int whole_force(whole_file& f)
{
    sync_wait(f.forcing);
    int err = f.forcing.err;
    if (int sync_err = text_sync(f.out); err == 0)
        err = sync_err;
    f.forced = err == 0;
    return err;
}

int whole_commit(whole_file& f)
{
    mode_t mode;
    int err = f.forced ? 0 : whole_force(f);
    // The target may have been made read-only while the file was being written.
    if (err == 0)
        err = target_mode(f.target, mode);
    // Renamed while it is locked, so that no other run takes it over before.
    if (err == 0 && ::rename(f.temp.c_str(), f.target.c_str()) != 0)
        err = errno;
    if (err != 0) {
        whole_drop(f);
        return err;
    }
    f.temp.clear();
    // Its contents are on the disk and in place: an error of the close itself
    // changes neither.
    text_close(f.out);
    return 0;
}

void whole_drop(whole_file& f)
{
    sync_wait(f.forcing);
    if (!f.temp.empty())
        ::unlink(f.temp.c_str());
    f.temp.clear();
    text_close(f.out);
}
