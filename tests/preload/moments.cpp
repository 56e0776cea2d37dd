// A library the tests preload into the program: at a chosen moment of a pass it does
// what a BBS does at any hour, adding a line to a listing, and it records the program's
// syncs and renames, so that a test can tell their order. Set in the environment:
//
//   MOMENT_AT     "sync": the first fsync of the temporary listing; "rename": its first
//                 rename; "read:O:R": the R-th read from the O-th opening of
//                 MOMENT_FILE (both counted from 1). The line is added just before the
//                 program's own call.
//   MOMENT_FILE   the file the line is added to, created if it is absent
//   MOMENT_TEXT   the bytes added
//   MOMENT_PLACE  "start": they go at the start of the file, which is rewritten in place
//   MOMENT_FAIL   "read:O:R": that read fails with EIO
//   MOMENT_TRACE  a file that gets "fsync PATH" and "rename FROM TO" for each such call
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

const char temp_suffix[] = "ZORVANE.$$$";
bool acted = false;

bool ends_with_temp(const std::string& path)
{
    size_t n = sizeof temp_suffix - 1;
    return path.size() >= n && path.compare(path.size() - n, n, temp_suffix) == 0;
}

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Adds the text at the end of the file, or with MOMENT_PLACE=start at its start, the
// file rewritten in place as an editor of the BBS does. Opens the file by the real call,
// so that the opening is not counted as the program's.
void append(const char* path, const std::string& text)
{
    if (path == nullptr)
        return;
    const char* place = std::getenv("MOMENT_PLACE");
    bool at_start = place != nullptr && std::strcmp(place, "start") == 0;
    static auto real_open = next<int (*)(const char*, int, ...)>("open");
    int fd = real_open(path, O_RDWR | O_CREAT | O_CLOEXEC | (at_start ? 0 : O_APPEND), 0644);
    if (fd < 0)
        return;
    std::string bytes = text;
    if (at_start) {
        std::string chunk(1 << 16, '\0');
        ssize_t n;
        for (off_t at = 0; (n = ::pread(fd, chunk.data(), chunk.size(), at)) > 0; at += n)
            bytes.append(chunk.data(), static_cast<size_t>(n));
    }
    ssize_t ignored = at_start ? ::pwrite(fd, bytes.data(), bytes.size(), 0) : ::write(fd, bytes.data(), bytes.size());
    (void)ignored;
    ::close(fd);
}

void trace(const std::string& event)
{
    append(std::getenv("MOMENT_TRACE"), event + "\n");
}

// Adds the line, once, when `moment` is the one asked for.
void at(const char* moment)
{
    const char* wanted = std::getenv("MOMENT_AT");
    const char* text = std::getenv("MOMENT_TEXT");
    if (acted || wanted == nullptr || text == nullptr || std::strcmp(wanted, moment) != 0)
        return;
    acted = true;
    append(std::getenv("MOMENT_FILE"), text);
}

std::string path_of_fd(int fd)
{
    std::string path(PATH_MAX, '\0');
    ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path.data(), path.size());
    path.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return path;
}

void before_rename(const char* from, const char* to)
{
    trace(std::string("rename ") + from + " " + to);
    if (ends_with_temp(from))
        at("rename");
}

// A read of MOMENT_FILE: the R-th read from its O-th opening, as "read:O:R" names it.
struct reading {
    int opening = 0;
    int read = 0;
};

reading reading_named(const char* variable)
{
    reading r;
    const char* wanted = std::getenv(variable);
    if (wanted != nullptr && std::sscanf(wanted, "read:%d:%d", &r.opening, &r.read) != 2)
        r = {};
    return r;
}

// The openings of MOMENT_FILE that are open, by descriptor, each with its reads so
// far; the program's threads share them.
std::mutex openings_lock;
std::map<int, reading>& openings()
{
    static std::map<int, reading> open_now;
    return open_now;
}

int after_open(int fd)
{
    static int opened = 0;
    const char* file = std::getenv("MOMENT_FILE");
    if (fd < 0 || file == nullptr)
        return fd;
    std::unique_ptr<char, decltype(&std::free)> want(::realpath(file, nullptr), &std::free);
    if (want != nullptr && path_of_fd(fd) == want.get()) {
        std::lock_guard<std::mutex> hold(openings_lock);
        openings()[fd] = {++opened, 0};
    }
    return fd;
}

// Before a read: adds the line where this is the read MOMENT_AT names; true where
// this read is the one MOMENT_FAIL names, which is to fail.
bool before_read(int fd)
{
    reading now;
    {
        std::lock_guard<std::mutex> hold(openings_lock);
        auto it = openings().find(fd);
        if (it == openings().end())
            return false;
        now = {it->second.opening, ++it->second.read};
    }
    auto is = [&now](const reading& r) { return r.opening == now.opening && r.read == now.read; };
    static const reading add_at = reading_named("MOMENT_AT");
    static const reading fail_at = reading_named("MOMENT_FAIL");
    const char* text = std::getenv("MOMENT_TEXT");
    if (is(add_at) && text != nullptr)
        append(std::getenv("MOMENT_FILE"), text);  // opens MOMENT_FILE: not under the lock
    return is(fail_at);
}

// The mode an open call passes after its flags, where it passes one.
mode_t mode_arg(int flags, va_list ap)
{
    bool takes_mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return takes_mode ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

}  // namespace

extern "C" {

int fsync(int fd)
{
    std::string path = path_of_fd(fd);
    trace("fsync " + path);
    if (ends_with_temp(path))
        at("sync");
    static auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    static auto real = next<int (*)(const char*, int, ...)>("open");
    return after_open(real(path, flags, mode));
}

int open64(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    return after_open(real(path, flags, mode));
}

int openat(int dir, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return after_open(real(dir, path, flags, mode));
}

int close(int fd)
{
    {
        std::lock_guard<std::mutex> hold(openings_lock);
        openings().erase(fd);
    }
    static auto real = next<int (*)(int)>("close");
    return real(fd);
}

ssize_t read(int fd, void* buf, size_t n)
{
    if (before_read(fd)) {
        errno = EIO;
        return -1;
    }
    static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    return real(fd, buf, n);
}

int rename(const char* from, const char* to)
{
    before_rename(from, to);
    static auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to)
{
    before_rename(from, to);
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return real(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags)
{
    before_rename(from, to);
    static auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return real(from_dir, from, to_dir, to, flags);
}
}
