#include "dos/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

}  // namespace

int whole_open(const std::string& target, whole_file& f)
{
    f = whole_file{};
    if (!host_can_name(target))
        return EINVAL;
    mode_t mode;
    if (int err = target_mode(target, mode); err != 0)
        return err;
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = "." + target.substr(slash == std::string::npos ? 0 : slash + 1) + "." +
                       std::to_string(::getpid());
    // A temporary file of an earlier run that was killed may hold the same number.
    for (int n = 0;; ++n) {
        std::string temp = dir + base + (n == 0 ? "" : "-" + std::to_string(n));
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST && n < 100)
            continue;
        if (fd < 0)
            return errno;
        f.out.fd = unique_fd(fd);
        f.out.buf.reserve(64 * 1024);
        f.target = target;
        f.temp = temp;
        break;
    }
    if (mode != 0 && ::fchmod(f.out.fd.fd, mode) != 0) {
        int err = errno;
        whole_drop(f);
        return err;
    }
    return 0;
}

void whole_write(whole_file& f, std::string_view bytes)
{
    constexpr std::uint64_t batch = 1 << 20;
    text_write_bytes(f.out, bytes);
    f.written += bytes.size();
    if (f.written - f.started >= batch)
        whole_start(f);
}

void whole_rewind(whole_file& f, std::uint64_t at)
{
    if (f.out.err != 0 || at >= f.written)
        return;
    std::uint64_t back = f.written - at;
    f.written = at;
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

int whole_commit(whole_file& f)
{
    mode_t mode;
    sync_wait(f.forcing);
    int err = f.forcing.err;
    if (int sync_err = text_sync(f.out); err == 0)
        err = sync_err;
    if (int close_err = text_close(f.out); err == 0)
        err = close_err;
    // The target may have been made read-only while the file was being written.
    if (err == 0)
        err = target_mode(f.target, mode);
    if (err == 0 && ::rename(f.temp.c_str(), f.target.c_str()) != 0)
        err = errno;
    if (err != 0) {
        whole_drop(f);
        return err;
    }
    f.temp.clear();
    return 0;
}

void whole_drop(whole_file& f)
{
    sync_wait(f.forcing);
    text_close(f.out);
    if (!f.temp.empty())
        ::unlink(f.temp.c_str());
    f.temp.clear();
}
