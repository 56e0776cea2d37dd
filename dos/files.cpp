/*
 * Wraps single host calls on paths, descriptors and the open-file limit, and makes error numbers
 * into log text. Results come back as 0 or errno, and output arguments are written only on
 * success. No state is kept between calls.
 */
#include "dos/files.h"

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "dos/clock.h"
#include "dos/path.h"
#include "dos/text_file.h"

int dos_file_date(const std::string& host_path, std::uint16_t& date)
{
    if (!host_can_name(host_path))
        return EINVAL;
    struct stat st;
    // Follows a symbolic link, so the date is that of its target, while path_file_id identifies
    // the link itself.
    if (::stat(host_path.c_str(), &st) != 0)
        return errno;
    date = pack_date(dos_local_time(st.st_mtime));
    return 0;
}

int path_file_id(const std::string& host_path, dev_t& dev, ino_t& ino)
{
    struct stat st;
    if (!host_can_name(host_path))
        return EINVAL;
    if (::lstat(host_path.c_str(), &st) != 0)
        return errno;
    dev = st.st_dev;
    ino = st.st_ino;
    return 0;
}

int path_remove(const std::string& host_path)
{
    if (!host_can_name(host_path))
        return EINVAL;
    return ::unlink(host_path.c_str()) == 0 ? 0 : errno;
}

std::int64_t allow_open_files(std::int64_t wanted)
{
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0)
        return 0;
    rlim_t want = static_cast<rlim_t>(wanted);
    if (lim.rlim_cur < want && lim.rlim_cur != RLIM_INFINITY) {
        rlimit raised = lim;
        // With a soft limit of 1024, a hard one of 4096 and 10000 wanted, this asks for 4096; if
        // the host refuses, 1024 stands and is returned.
        raised.rlim_cur = lim.rlim_max == RLIM_INFINITY ? want : std::min(want, lim.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            lim = raised;
    }
    return lim.rlim_cur == RLIM_INFINITY ? wanted : static_cast<std::int64_t>(std::min(lim.rlim_cur, want));
}

std::string dos_error_text(int err)
{
    if (err == text_cut_short)
        return "text goes on after a Ctrl-Z";
    return library_text(std::strerror(err));
}

std::string library_text(const char* text)
{
    std::string_view t = text;
    size_t end = t.find_last_not_of(" \t\r\n");
    // For "full \n" the last kept character is at 3, so four remain; text of blanks alone gives an
    // empty string.
    return std::string(t.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// The lock belongs to the open file, not the descriptor number, so closing the duplicate that
// folder_read makes does not drop it.
int fd_lock(int fd)
{
    // Retried where a signal breaks the wait that LOCK_NB never makes.
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

void fd_unlock(int fd)
{
    ::flock(fd, LOCK_UN);
}
