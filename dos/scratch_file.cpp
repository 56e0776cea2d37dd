#include "dos/scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// A file without a name in the directory: an unnamed one where the file system has
// them, else one made under a name of its own and unlinked at once (a kill between the
// two leaves that one file, named as no area's).
int open_nameless(const std::string& dir, int& fd)
{
    fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return 0;
    std::string name = dir + "/.zorvane-scratch-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::unlink(name.c_str());
    return 0;
}

}  // namespace

int scratch_open(const std::string& host_dir, scratch_file& f)
{
    f = scratch_file{};
    int fd;
    int err = open_nameless(host_dir.empty() ? std::string(".") : host_dir, fd);
    // A directory that takes no file of ours (a read-only one, say) leaves the system's.
    if (err != 0) {
        const char* tmp = std::getenv("TMPDIR");
        err = open_nameless(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", fd);
    }
    if (err != 0)
        return err;
    f.fd = unique_fd(fd);
    return 0;
}

void scratch_write(scratch_file& f, std::string_view bytes)
{
    while (f.err == 0 && !bytes.empty()) {
        ssize_t n = ::pwrite(f.fd.fd, bytes.data(), bytes.size(), static_cast<off_t>(f.size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            f.err = n < 0 ? errno : EIO;
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        f.size += static_cast<std::uint64_t>(n);
    }
}

void scratch_truncate(scratch_file& f, std::uint64_t size)
{
    if (f.err == 0 && size < f.size && ::ftruncate(f.fd.fd, static_cast<off_t>(size)) != 0)
        f.err = errno;
    f.size = std::min(f.size, size);
}

int scratch_read(const scratch_file& f, std::uint64_t at, size_t n, std::string& out)
{
    out.resize(n);
    ssize_t got;
    do {
        got = ::pread(f.fd.fd, out.data(), n, static_cast<off_t>(at));
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return errno;
    out.resize(static_cast<size_t>(got));
    return 0;
}
