#include "dos/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "dos/path.h"

namespace {

constexpr size_t chunk_size = 64 * 1024;
constexpr char ctrl_z = 26;

// Reads the next chunk into `buf`, which holds chunk_size bytes: the number of bytes
// read, 0 at the end of the file, or -1 with errno.
ssize_t read_chunk(text_in& in, char* buf)
{
    ssize_t n;
    do {
        n = ::read(in.fd.fd, buf, chunk_size);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        in.consumed += n;
        if (in.digesting)
            digest_add(in.digest, buf, static_cast<size_t>(n));
    }
    return n;
}

bool only_ctrl_z(std::string_view bytes)
{
    return bytes.find_first_not_of(ctrl_z) == std::string_view::npos;
}

// After the Ctrl-Z that ends the text: the error when anything but Ctrl-Zs follows it
// in `rest` or in the rest of the file, or when that cannot be read.
int check_after_ctrl_z(text_in& in, std::string_view rest)
{
    if (!only_ctrl_z(rest))
        return text_cut_short;
    // A buffer of its own, because the text before the Ctrl-Z still waits in `in.buf`. Padding is
    // read through to the end of the file, so `consumed` and the digest take it in too.
    std::string more(chunk_size, '\0');
    for (;;) {
        ssize_t n = read_chunk(in, more.data());
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (!only_ctrl_z(std::string_view(more.data(), static_cast<size_t>(n))))
            return text_cut_short;
    }
}

// Whether the file whose first chunk is `text` ends its lines in a CR alone: whether
// its text before the first LF holds such a line end, a CR followed by another byte
// than a CR (CR CR LF is one line end still). One is enough where no LF follows; with
// an LF after them it takes two, for a single one may be a CR within a line, which is
// dropped, and lines the BBS appends to a file of CR line ends end in CR LF.
bool ends_lines_in_cr(std::string_view text)
{
    size_t lf = text.find('\n');
    std::string_view first = text.substr(0, lf);
    int lone = 0;
    for (size_t cr = first.find('\r'); cr != std::string_view::npos && cr + 1 < first.size();
         cr = first.find('\r', cr + 1))
        lone += first[cr + 1] != '\r';
    return lone >= (lf == std::string_view::npos ? 1 : 2);
}

// What the first chunk says of the whole file: whether it begins with a byte-order
// mark, which is passed over, and whether its lines end in CR.
void start_text(text_in& in)
{
    in.started = true;
    std::string_view text(in.buf.get(), in.end);
    in.bom = text.substr(0, text_bom.size()) == text_bom;
    if (in.bom)
        in.pos = text_bom.size();
    in.cr_ends = ends_lines_in_cr(text.substr(in.pos));
}

// Reads the next chunk into the buffer; false when nothing more is to come.
bool refill(text_in& in)
{
    if (!in.buf)
        in.buf.reset(new char[chunk_size]);
    in.pos = 0;
    in.end = 0;
    in.chunk_at = in.consumed;
    ssize_t n = read_chunk(in, in.buf.get());
    if (n <= 0) {
        in.err = n < 0 ? errno : 0;
        in.done = true;
        return false;
    }
    in.end = static_cast<size_t>(n);
    if (const void* z = std::memchr(in.buf.get(), ctrl_z, in.end)) {
        size_t at = static_cast<size_t>(static_cast<const char*>(z) - in.buf.get());
        in.err = check_after_ctrl_z(in, std::string_view(in.buf.get() + at + 1, in.end - at - 1));
        in.end = at;
        in.done = true;
        in.ctrl_z = true;
    }
    if (!in.started)
        start_text(in);
    return in.end != 0;
}

// Where the line that begins at `p` ends in a file of CR line ends: at its first CR
// or LF, or nullptr when the n bytes hold neither.
const char* cr_line_end(const char* p, size_t n)
{
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', n));
    const void* lf = std::memchr(p, '\n', cr ? static_cast<size_t>(cr - p) : n);
    return lf ? static_cast<const char*>(lf) : cr;
}

// Copies the runs between CRs, wherever those stand: "a\rb\r" is appended as "ab".
void append_without_cr(std::string& line, const char* p, size_t n)
{
    while (n > 0) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', n));
        size_t take = cr ? static_cast<size_t>(cr - p) : n;
        line.append(p, take);
        if (!cr)
            return;
        p += take + 1;
        n -= take + 1;
    }
}

void write_all(text_out& out, const char* p, size_t n)
{
    out.synced = out.synced && n == 0;
    while (n > 0 && out.err == 0 && !out.discard) {
        ssize_t w = ::write(out.fd.fd, p, n);
        if (w < 0) {
            if (errno != EINTR)
                out.err = errno;
            continue;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void flush(text_out& out)
{
    write_all(out, out.buf.data(), out.buf.size());
    // Emptied after an error too, so that a file that takes no more writes does not pile up text
    // in memory.
    out.buf.clear();
}

// An existing file without owner write permission is read-only, as under DOS.
int refuse_read_only(int st_result, const struct stat& st)
{
    // A failed stat gives 0 and leaves it to the open to create the file or report the error; `st`
    // is not looked at then.
    return st_result == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR) ? EACCES : 0;
}

// Notes where the line about to be read begins.
void mark_line(text_in& in)
{
    in.line_at = in.pos < in.end ? in.chunk_at + static_cast<std::int64_t>(in.pos) : in.consumed;
}

}  // namespace

int text_open_read(const std::string& path, text_in& in)
{
    in = text_in{};
    if (!host_can_name(path))
        return EINVAL;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    return text_read_fd(unique_fd(fd), in);
}

int text_read_fd(unique_fd fd, text_in& in)
{
    in = text_in{};
    in.fd = std::move(fd);
    struct stat st;
    if (::fstat(in.fd.fd, &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    in.size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

bool text_starts_with_bom(text_in& in)
{
    if (!in.started && !in.done)
        refill(in);
    return in.bom;
}

bool text_read_line(text_in& in, std::string& line, bool& ended)
{
    line.clear();
    ended = false;
    bool begun = false;
    for (;;) {
        if (in.pos >= in.end) {
            if (in.done || !refill(in))
                return !line.empty();
            continue;
        }
        const char* start = in.buf.get() + in.pos;
        size_t avail = in.end - in.pos;
        if (in.after_cr) {
            in.after_cr = false;
            if (*start == '\n') {
                ++in.pos;
                continue;
            }
        }
        if (!begun) {
            mark_line(in);
            begun = true;
        }
        const char* nl = in.cr_ends ? cr_line_end(start, avail)
                                    : static_cast<const char*>(std::memchr(start, '\n', avail));
        size_t take = nl ? static_cast<size_t>(nl - start) : avail;
        append_without_cr(line, start, take);
        in.pos += take;
        if (nl) {
            in.after_cr = *nl == '\r';
            ++in.pos;
            ended = true;
            return true;
        }
    }
}

bool text_read_view(text_in& in, std::string& spill, std::string_view& line, bool& ended)
{
    bool have = in.pos < in.end || (!in.done && refill(in));
    // A file of CR line ends takes the way of the copies.
    if (have && !in.cr_ends) {
        mark_line(in);
        const char* start = in.buf.get() + in.pos;
        size_t avail = in.end - in.pos;
        if (const void* nl = std::memchr(start, '\n', avail)) {
            size_t take = static_cast<size_t>(static_cast<const char*>(nl) - start);
            size_t body = take > 0 && start[take - 1] == '\r' ? take - 1 : take;
            if (std::memchr(start, '\r', body) == nullptr) {
                line = std::string_view(start, body);
                in.pos += take + 1;
                ended = true;
                return true;
            }
        }
    }
    bool more = text_read_line(in, spill, ended);
    line = spill;
    return more;
}

int text_open_write(const std::string& path, open_mode mode, text_out& out)
{
    out = text_out{};
    if (!host_can_name(path))
        return EINVAL;
    struct stat st;
    if (int err = refuse_read_only(::stat(path.c_str(), &st), st); err != 0)
        return err;
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == open_mode::append ? O_APPEND : O_TRUNC);
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return errno;
    out.fd = unique_fd(fd);
    out.buf.reserve(chunk_size);
    return 0;
}

int text_create_at(int dir_fd, const std::string& name, text_out& out)
{
    out = text_out{};
    if (!host_can_name(name))
        return EINVAL;
    // Mostly there is no file of that name yet: made anew, it needs no look first.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(dir_fd, name.c_str(), flags | O_EXCL, 0666);
    struct stat st;
    if (fd < 0 && errno == EEXIST) {
        int found = ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
        if (int err = refuse_read_only(found, st); err != 0)
            return err;
        if (found == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
            return EINVAL;  // a pipe or a device of that name is no file to write a listing to
        fd = ::openat(dir_fd, name.c_str(), flags | O_TRUNC, 0666);
    }
    if (fd < 0)
        return errno;
    out.fd = unique_fd(fd);
    if (::fstat(fd, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    out.buf.reserve(chunk_size);
    return 0;
}

void text_open_discard(text_out& out)
{
    out = text_out{};
    out.discard = true;
}

void text_write(text_out& out, std::string_view text)
{
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view piece = text.substr(0, nl);
        out.buf.append(piece.data(), piece.size());
        if (nl == std::string_view::npos)
            break;
        out.buf.append("\r\n", 2);
        text.remove_prefix(nl + 1);
    }
    if (out.buf.size() >= chunk_size)
        flush(out);
}

void text_write_line(text_out& out, std::string_view line)
{
    out.buf.append(line.data(), line.size());
    out.buf.append("\r\n", 2);
    if (out.buf.size() >= chunk_size)
        flush(out);
}

int read_tail(int fd, std::int64_t from, std::string& bytes)
{
    bytes.clear();
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    bytes.resize(static_cast<size_t>(st.st_size > from ? st.st_size - from : 0));
    for (size_t got = 0; got < bytes.size();) {
        ssize_t n = ::pread(fd, &bytes[got], bytes.size() - got, static_cast<off_t>(from + static_cast<std::int64_t>(got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0) {
            bytes.resize(got);  // it got shorter meanwhile
            break;
        }
        got += static_cast<size_t>(n);
    }
    return 0;
}

int text_reserve(text_out& out, std::int64_t n)
{
    flush(out);
    struct stat st;
    if (out.err != 0 || n <= 0)
        return out.err;
    if (::fstat(out.fd.fd, &st) != 0)
        return errno;
    if (::fallocate(out.fd.fd, FALLOC_FL_KEEP_SIZE, st.st_size, n) == 0)
        return 0;
    return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
}

void text_write_bytes(text_out& out, std::string_view bytes)
{
    // With 60000 bytes buffered, 6000 more would make 66000, over the 65536 of a chunk: the buffer
    // is flushed and the 6000 are written directly, in order.
    if (out.buf.size() + bytes.size() < chunk_size) {
        out.buf.append(bytes.data(), bytes.size());
        return;
    }
    flush(out);
    write_all(out, bytes.data(), bytes.size());
}

int text_flush(text_out& out)
{
    flush(out);
    return out.err;
}

int text_sync(text_out& out)
{
    flush(out);
    if (out.err != 0 || out.discard || out.synced)
        return out.err;
    if (::fsync(out.fd.fd) != 0)
        out.err = errno;
    out.synced = out.err == 0;
    return out.err;
}

int text_close(text_out& out)
{
    // Holds for a discarding file, which has no descriptor, and for a second close.
    if (!out.fd.open())
        return out.err;
    flush(out);
    int err = out.fd.reset();
    if (out.err == 0)
        out.err = err;
    return out.err;
}
