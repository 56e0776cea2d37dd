#include "dos/file_state.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

int fd_state(int fd, file_state& st)
{
    struct stat s;
    if (::fstat(fd, &s) != 0)
        return errno;
    st.dev = s.st_dev;
    st.ino = s.st_ino;
    st.size = s.st_size;
    st.mtime_sec = s.st_mtim.tv_sec;
    st.mtime_nsec = s.st_mtim.tv_nsec;
    st.ctime_sec = s.st_ctim.tv_sec;
    st.ctime_nsec = s.st_ctim.tv_nsec;
    st.uid = s.st_uid;
    st.gid = s.st_gid;
    st.mode = s.st_mode & 07777;
    return 0;
}

bool same_file_unchanged(const file_state& a, const file_state& b)
{
    return same_file(a, b) && a.size == b.size && a.mtime_sec == b.mtime_sec && a.mtime_nsec == b.mtime_nsec &&
           a.ctime_sec == b.ctime_sec && a.ctime_nsec == b.ctime_nsec;
}

bool same_file(const file_state& a, const file_state& b)
{
    return a.dev == b.dev && a.ino == b.ino;
}

int fd_take_owner(int fd, const file_state& like, file_state& now)
{
    if (int err = fd_state(fd, now); err != 0)
        return err;
    mode_t mode = (like.mode & 0777) | S_IWUSR;
    if (now.uid == like.uid && now.gid == like.gid && now.mode == mode)
        return 0;
    // Each of the two is kept where it can be; a process that is not root cannot give
    // a file away, but may still hand it to one of its own groups.
    if ((now.uid != like.uid || now.gid != like.gid) && ::fchown(fd, like.uid, like.gid) != 0) {
        if (errno != EPERM)
            return errno;
        if (now.gid != like.gid && ::fchown(fd, static_cast<uid_t>(-1), like.gid) != 0 && errno != EPERM)
            return errno;
    }
    // After the owner, since a change of owner clears the set-id bits; only the file's
    // owner may change its mode.
    if (::fchmod(fd, mode) != 0 && errno != EPERM)
        return errno;
    return fd_state(fd, now);
}

namespace {

// What `get` gives into a buffer that grows until it holds it all: the names of the
// attributes, or one attribute's value. Returns 0 or the host's error number.
template <typename Get>
int fetch(Get get, std::vector<char>& into)
{
    for (;;) {
        ssize_t n = get(nullptr, 0);
        if (n < 0)
            return errno;
        into.resize(static_cast<size_t>(n));
        if (n == 0)
            return 0;
        n = get(into.data(), into.size());
        if (n >= 0) {
            into.resize(static_cast<size_t>(n));
            return 0;
        }
        if (errno != ERANGE)  // it grew between the two calls: asked again
            return errno;
    }
}

// The names of the attributes of the file open at `fd`.
int attribute_names(int fd, std::vector<std::string>& names)
{
    std::vector<char> list;  // each name ended by a NUL byte
    int err = fetch([fd](char* buf, size_t n) { return ::flistxattr(fd, buf, n); }, list);
    names.clear();
    for (size_t at = 0; err == 0 && at < list.size(); at += names.back().size() + 1)
        names.emplace_back(list.data() + at);
    return err;
}

// Notes a failure with the attribute `name`: the first error number is the one returned,
// and `which` names every attribute that failed.
void note_failure(int err, const std::string& name, int& first, std::string& which)
{
    if (first == 0)
        first = err;
    which += which.empty() ? name : ", " + name;
}

}  // namespace

int fd_copy_attributes(int from, int to, std::string& which)
{
    std::vector<std::string> names, had;
    int err = attribute_names(from, names);
    if (err == 0)
        err = attribute_names(to, had);
    if (err == ENOTSUP)
        return 0;
    if (err != 0)
        return err;
    int first = 0;
    // What the new file was given that the old one lacks goes: an access control list
    // the directory's default one passed on to it, above all.
    for (const std::string& name : had) {
        if (std::find(names.begin(), names.end(), name) == names.end() && ::fremovexattr(to, name.c_str()) != 0 &&
            errno != ENODATA)
            note_failure(errno, name, first, which);
    }
    std::vector<char> value;
    for (const std::string& name : names) {
        err = fetch([from, &name](char* buf, size_t n) { return ::fgetxattr(from, name.c_str(), buf, n); }, value);
        if (err == 0 && ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            err = errno;
        if (err != 0 && err != ENODATA)
            note_failure(err, name, first, which);
    }
    return first;
}
