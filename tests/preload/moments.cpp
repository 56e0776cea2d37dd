// A library the tests preload into the program: at a chosen moment of a pass another
// process does what a BBS or a sysop's editor does at any hour to a listing, and the
// library records the program's syncs and renames, so that a test can tell their order.
// Set in the environment:
//
//   MOMENT_AT      "sync": the first fsync of a temporary listing (a name ending in
//                  ".$$$"), "sync:N" the N-th; "rename": its first rename,
//                  "rename:N" the N-th; "lease": the first lease the program takes;
//                  "readdir": its first read of a directory; "read:O:R": the R-th
//                  read from the O-th opening of MOMENT_FILE (both counted from 1).
//                  The writer acts just before the program's own call; at "swapped",
//                  just after the first swap of two files that the program makes.
//   MOMENT_FILE    the file the writer writes to, created if it is absent
//   MOMENT_TEXT    the bytes it writes
//   MOMENT_PLACE   how: "end" (the default) appends them; "start" puts them at the start,
//                  the file rewritten in place as an editor does; "whole" rewrites the
//                  file in place to hold them alone; "replace" puts them at the start of a
//                  new file that is renamed over MOMENT_FILE
//   MOMENT_UPLOAD  a file the writer makes in MOMENT_FILE's directory first, as a BBS
//                  writes an upload before its line
//   MOMENT_HOLD_MS the writer opens MOMENT_FILE for appending, lets the program go on,
//                  and writes and closes it this many milliseconds later, as a BBS does
//                  that asks the caller for a description meanwhile
//   MOMENT_DONE    a file the writer makes once it is done
//   MOMENT_FAIL    "read:O:R": that read fails with EIO
//   MOMENT_NO_SWAP set: renameat2 cannot swap two files (RENAME_EXCHANGE fails with
//                  EINVAL), as on a file system without the swap
//   MOMENT_TRACE   a file that gets "fsync PATH" for each fsync, "aio_fsync PATH" for each
//                  forcing begun in the background, "lease PATH" for each lease taken,
//                  and "rename FROM TO" for each rename
//   MOMENT_ALSO_AT a second writer, which appends MOMENT_ALSO_TEXT to MOMENT_FILE at
//                  that moment, as a second BBS node does
//   MOMENT_NO_LEASE  the program can take no lease (EINVAL), as on a file system
//                  without leases
//
// The writer is a process of its own, as a BBS is: it may have to wait in its open for
// a lease the program holds. The program goes on once the writer is done, has the file
// open, or waits for the program's lease.
#include <aio.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace {

// The temporary listing: ZORVANE.$$$, or named after a listing kept apart (CDROM1.$$$);
// not a list's temporary file, whose name begins with a dot.
const char temp_suffix[] = ".$$$";
bool acted = false;
bool also_acted = false;
pid_t writers[2] = {0, 0};  // the writer processes, waited for when the program ends

bool ends_with_temp(const std::string& path)
{
    size_t n = sizeof temp_suffix - 1;
    size_t base = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    return path.size() >= n && path.compare(path.size() - n, n, temp_suffix) == 0 && path[base] != '.';
}

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int real_open(const char* path, int flags, mode_t mode = 0)
{
    static auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int real_fcntl(int fd, int cmd, long arg)
{
    static auto real = next<int (*)(int, int, ...)>("fcntl");
    return real(fd, cmd, arg);
}

const char* env_or(const char* name, const char* otherwise)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : otherwise;
}

int real_close(int fd)
{
    static auto real = next<int (*)(int)>("close");
    return real(fd);
}

int real_rename(const char* from, const char* to)
{
    static auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

void sleep_ms(long ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

std::string dir_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// All the writer needs, made in the program's process: after a fork of a process with
// threads, the writer touches no lock it might find held, the allocator's among them.
struct writer_job {
    std::string path, text, place, upload, done, replacement;
    long hold_ms = 0;
    std::string old;  // room for the file's bytes, where the writer reads them
};

// The writer's job; a `plain` one, the second writer's, only appends its text.
writer_job job_of(const char* file, const char* text, bool plain)
{
    writer_job j;
    j.path = file;
    j.text = text;
    j.place = plain ? "end" : env_or("MOMENT_PLACE", "end");
    if (const char* upload = std::getenv("MOMENT_UPLOAD"); upload != nullptr && !plain)
        j.upload = dir_of(j.path) + "/" + upload;
    j.done = plain ? "" : env_or("MOMENT_DONE", "");
    j.replacement = dir_of(j.path) + "/.moments-replacement";
    j.hold_ms = plain ? 0 : std::atol(env_or("MOMENT_HOLD_MS", "0"));
    j.old.assign(j.text.size() + (16 << 20), '\0');
    return j;
}

void write_bytes(int fd, const char* p, size_t n, off_t at)
{
    ssize_t ignored = at < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, at);
    (void)ignored;
}

// Reads the file's bytes into the job's room after the text: the bytes of "start" and
// "replace". Returns where they end.
size_t read_after_text(writer_job& j, int fd)
{
    std::memcpy(j.old.data(), j.text.data(), j.text.size());
    size_t end = j.text.size();
    ssize_t n;
    while (end < j.old.size() && (n = ::pread(fd, j.old.data() + end, j.old.size() - end,
                                              static_cast<off_t>(end - j.text.size()))) > 0)
        end += static_cast<size_t>(n);
    return end;
}

void make_file(const std::string& path, const char* bytes, size_t n)
{
    int fd = real_open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    write_bytes(fd, bytes, n, -1);
    real_close(fd);
}

// What the writer does, in its own process; `go_on` gets a byte once the program may
// go on: when the writer is done, or has the file open where it holds it.
void write_as_asked(writer_job& j, int go_on)
{
    const char ready = 1;
    if (!j.upload.empty())
        make_file(j.upload, "an upload\r\n", 11);
    if (j.place == "replace") {
        int old = real_open(j.path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t end = old >= 0 ? read_after_text(j, old) : j.text.size();
        std::memcpy(j.old.data(), j.text.data(), j.text.size());
        make_file(j.replacement, j.old.data(), end);
        real_rename(j.replacement.c_str(), j.path.c_str());
    } else {
        bool append = j.place == "end";
        int fd = real_open(j.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (append ? O_APPEND : 0), 0644);
        if (fd >= 0 && j.hold_ms > 0) {
            write_bytes(go_on, &ready, 1, -1);
            sleep_ms(j.hold_ms);
        }
        if (fd >= 0 && append) {
            write_bytes(fd, j.text.data(), j.text.size(), -1);
        } else if (fd >= 0) {
            size_t end = j.place == "start" ? read_after_text(j, fd) : j.text.size();
            std::memcpy(j.old.data(), j.text.data(), j.text.size());
            write_bytes(fd, j.old.data(), end, 0);
            int ignored = ::ftruncate(fd, static_cast<off_t>(end));
            (void)ignored;
        }
        if (fd >= 0)
            real_close(fd);
    }
    if (!j.done.empty())
        make_file(j.done, "", 0);
    write_bytes(go_on, &ready, 1, -1);
}

// The descriptors on which the program holds a lease.
std::mutex leases_lock;
std::set<int>& leased()
{
    static std::set<int> fds;
    return fds;
}

bool a_lease_is_broken()
{
    std::lock_guard<std::mutex> hold(leases_lock);
    for (int fd : leased()) {
        if (real_fcntl(fd, F_GETLEASE, 0) != F_RDLCK)
            return true;
    }
    return false;
}

// Starts a writer, the second one where `also`, and waits until the program may go on.
void act(bool also)
{
    const char* file = std::getenv("MOMENT_FILE");
    const char* text = std::getenv(also ? "MOMENT_ALSO_TEXT" : "MOMENT_TEXT");
    if (file == nullptr || text == nullptr)
        return;
    writer_job job = job_of(file, text, also);
    real_close(-1);  // resolved now, not in the writer
    real_rename("", "");
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        return;
    int null = real_open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t pid = ::fork();
    if (pid == 0) {
        // Nothing of the program's: not its lock on the area, not its output. The
        // program may be gone before the writer tells it to go on.
        ::signal(SIGPIPE, SIG_IGN);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(null, fd);
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != pipe_fds[1])
                real_close(fd);
        }
        write_as_asked(job, pipe_fds[1]);
        ::_exit(0);
    }
    writers[also ? 1 : 0] = pid;
    real_close(null);
    real_close(pipe_fds[1]);
    for (int waited = 0; pid > 0 && waited < 5000; ++waited) {
        pollfd p{pipe_fds[0], POLLIN, 0};
        if (::poll(&p, 1, 1) > 0 || a_lease_is_broken())
            break;
    }
    real_close(pipe_fds[0]);
}

// The program ends only once its writer has, so that what a test finds afterwards is
// what both left.
__attribute__((destructor)) void wait_for_writer()
{
    for (pid_t writer : writers) {
        if (writer > 0)
            ::waitpid(writer, nullptr, 0);
    }
}

// Writes a trace line by the real calls, in the program's own process: the trace file
// is nothing the program holds.
void trace(const std::string& event)
{
    const char* path = std::getenv("MOMENT_TRACE");
    if (path == nullptr)
        return;
    int fd = real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    std::string line = event + "\n";
    ssize_t ignored = ::write(fd, line.data(), line.size());
    (void)ignored;
    real_close(fd);
}

// Acts, once for each writer, when `moment` is the one asked for.
void at(const char* moment)
{
    const char* wanted = std::getenv("MOMENT_AT");
    const char* also = std::getenv("MOMENT_ALSO_AT");
    if (!acted && wanted != nullptr && std::strcmp(wanted, moment) == 0) {
        acted = true;
        act(false);
    }
    if (!also_acted && also != nullptr && std::strcmp(also, moment) == 0) {
        also_acted = true;
        act(true);
    }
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
    static int temp_renames = 0;
    if (ends_with_temp(from)) {
        at(("rename:" + std::to_string(++temp_renames)).c_str());
        if (temp_renames == 1)
            at("rename");
    }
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

// Before a read: acts where this is the read MOMENT_AT names; true where this read is
// the one MOMENT_FAIL names, which is to fail.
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
    static const reading act_at = reading_named("MOMENT_AT");
    static const reading fail_at = reading_named("MOMENT_FAIL");
    if (!acted && is(act_at)) {
        acted = true;
        act(false);  // not under the lock: the writer's wait may take a while
    }
    return is(fail_at);
}

// The mode an open call passes after its flags, where it passes one.
mode_t mode_arg(int flags, va_list ap)
{
    bool takes_mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return takes_mode ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

int on_fcntl(int fd, int cmd, long arg)
{
    if (cmd == F_SETLEASE && arg == F_RDLCK) {
        at("lease");
        if (std::getenv("MOMENT_NO_LEASE") != nullptr) {
            errno = EINVAL;
            return -1;
        }
    }
    int r = real_fcntl(fd, cmd, arg);
    if (cmd == F_SETLEASE && arg == F_RDLCK && r == 0)
        trace("lease " + path_of_fd(fd));
    if (cmd == F_SETLEASE) {
        std::lock_guard<std::mutex> hold(leases_lock);
        if (r == 0 && arg == F_RDLCK)
            leased().insert(fd);
        else if (arg == F_UNLCK)
            leased().erase(fd);
    }
    return r;
}

}  // namespace

extern "C" {

int fsync(int fd)
{
    std::string path = path_of_fd(fd);
    trace("fsync " + path);
    static int temp_syncs = 0;
    if (ends_with_temp(path)) {
        at(("sync:" + std::to_string(++temp_syncs)).c_str());
        if (temp_syncs == 1)
            at("sync");
    }
    static auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

int aio_fsync(int op, struct aiocb* cb)
{
    trace("aio_fsync " + path_of_fd(cb->aio_fildes));
    static auto real = next<int (*)(int, struct aiocb*)>("aio_fsync");
    return real(op, cb);
}

int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return after_open(real_open(path, flags, mode));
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

int fcntl(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    long arg = va_arg(ap, long);
    va_end(ap);
    return on_fcntl(fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    long arg = va_arg(ap, long);
    va_end(ap);
    return on_fcntl(fd, cmd, arg);
}

int close(int fd)
{
    {
        std::lock_guard<std::mutex> hold(openings_lock);
        openings().erase(fd);
    }
    {
        std::lock_guard<std::mutex> hold(leases_lock);
        leased().erase(fd);
    }
    return real_close(fd);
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

DIR* fdopendir(int fd)
{
    at("readdir");
    static auto real = next<DIR* (*)(int)>("fdopendir");
    return real(fd);
}

int rename(const char* from, const char* to)
{
    before_rename(from, to);
    return real_rename(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to)
{
    before_rename(from, to);
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return real(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags)
{
    if ((flags & RENAME_EXCHANGE) != 0 && std::getenv("MOMENT_NO_SWAP") != nullptr) {
        errno = EINVAL;
        return -1;
    }
    before_rename(from, to);
    static auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    int r = real(from_dir, from, to_dir, to, flags);
    if (r == 0 && (flags & RENAME_EXCHANGE) != 0) {
        int err = errno;
        at("swapped");
        errno = err;
    }
    return r;
}
}
