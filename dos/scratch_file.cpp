#include "dos/scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

int scratch_open(const std::string& host_dir, scratch_file& f)
{
    f = scratch_file{};
    int fd = ::open(host_dir.empty() ? "." : host_dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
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
