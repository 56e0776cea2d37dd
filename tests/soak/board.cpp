/*
 * Sets up the board's directories, listings and run configurations, and supplies the file and text
 * helpers that the actors and the checks share. make_board records an entry for each file it
 * lists, so that the listings can later be compared with what was written. The reading and writing
 * helpers return 0 or an errno value, and go on after an interrupted read or write or a short
 * transfer.
 */
#include "board.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "dos/fd.h"
#include "scratch.h"

namespace {

// The sysop's files: years old, so that only the uploads are new files.
const std::time_t long_ago = local_noon(2020, 6, 1);

}  // namespace

std::uint64_t below(rng& r, std::uint64_t n)
{
    return n == 0 ? 0 : r() % n;
}

std::string padded(long n, size_t width)
{
    std::string s = std::to_string(n);
    // padded(42, 7) gives 0000042; a number wider than the width is kept whole.
    return std::string(s.size() < width ? width - s.size() : 0, '0') + s;
}

std::string area_path(const board& b, size_t a, const std::string& name)
{
    return b.root + "/" + b.areas[a].dir + "/" + name;
}

std::string dos_name(const board& b, size_t a, const std::string& name)
{
    return b.areas[a].dir + "\\" + name;
}

std::string config_of(const std::string& name)
{
    return name + ".CFG";
}

std::string log_of(const std::string& name)
{
    return name + ".LOG";
}

std::string errors_of(const std::string& name)
{
    return name + ".ERR";
}

std::vector<std::string> run_names()
{
    return {"RUN1", "RUN2", "RUN3", "FINAL"};
}

std::vector<std::string> made_file_names(const board& b)
{
    // check_board reports whatever else it finds in the board's directory, so a new file that a
    // run makes there belongs in this list.
    std::vector<std::string> names;
    for (const std::string& run : run_names())
        names.insert(names.end(), {config_of(run), log_of(run), errors_of(run)});
    for (const area& a : b.areas)
        names.push_back(a.dir);
    names.push_back(list_dir);
    return names;
}

int make_board(board& b, size_t lines, std::string& what)
{
    std::string dirs;
    for (size_t a = 0; a < b.areas.size(); ++a) {
        b.areas[a].dir = "A" + std::to_string(a + 1);
        dirs += "DIR 0 " + b.areas[a].dir + "\n";
        what = b.root + "/" + b.areas[a].dir;
        // mkdir fails on a directory that is already there, so each board needs a fresh root.
        if (::mkdir(what.c_str(), 0755) != 0)
            return errno;
        std::string listing = std::string(header_start) + "0000 ----\r\n";
        for (size_t i = 1; i <= lines; ++i) {
            entry e;
            e.area = a;
            // File 3 of area 2 is F2000003.ZIP. Uploads start with U, so the two kinds of name
            // never clash.
            e.name = "F" + std::to_string(a + 1) + padded(static_cast<long>(i), 6) + ".ZIP";
            e.line = e.name + "  file " + std::to_string(i) + " of area " + std::to_string(a + 1);
            if (i % 3 == 0)
                e.more = "              its second line";
            e.by = "the sysop";
            e.written = true;
            // The listing gets the same text as the entry, as the check looks lines up by their
            // exact bytes.
            listing += e.line + "\r\n" + (e.more.empty() ? "" : e.more + "\r\n");
            write_file(area_path(b, a, e.name), e.line + "\n", long_ago);
            b.entries.push_back(e);
        }
        write_file(area_path(b, a, listing_name), listing);
    }
    what = b.root + "/" + list_dir;
    if (::mkdir(what.c_str(), 0755) != 0)
        return errno;
    for (const std::string& run : run_names()) {
        write_file(b.root + "/" + config_of(run),
                   crlf("QUIET\nLOG " + log_of(run) + "\nNEWLOG\nWRITE\nNODUPE\nMISSING\nADOPT\n" + dirs +
                        "ALLFILES " + list_dir + "\\" + all_list + "\nNEWFILES 7 " + list_dir + "\\" + new_list +
                        "\n"));
    }
    return 0;
}

int read_fd(int fd, std::string& bytes)
{
    bytes.clear();
    char buf[65536];
    // pread takes its own offset, so reading starts at the first byte and leaves the descriptor's
    // position alone for a later write.
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        bytes.append(buf, static_cast<size_t>(n));
        at += n;
    }
}

int read_all(const std::string& path, std::string& bytes)
{
    unique_fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.open())
        return errno;
    return read_fd(fd.fd, bytes);
}

int write_all(int fd, const std::string& bytes, off_t offset)
{
    for (size_t done = 0; done < bytes.size();) {
        // A negative offset writes at the descriptor's own position; otherwise each round moves on
        // by the bytes already done.
        ssize_t n = offset < 0 ? ::write(fd, bytes.data() + done, bytes.size() - done)
                               : ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                          offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        done += static_cast<size_t>(n);
    }
    return 0;
}

bool split_crlf(const std::string& bytes, std::vector<std::string>& lines)
{
    lines.clear();
    size_t at = 0;
    // The bytes a, CR, LF, b give the lines a and b and the result false; no bytes at all give no
    // lines and true. A lone CR or LF stays inside its line.
    for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    if (at == bytes.size())
        return true;
    lines.push_back(bytes.substr(at));
    return false;
}

std::string shown(const std::string& bytes)
{
    std::string out;
    // Only the last 40 bytes are taken, as a cut shows at the end. Masking with 15 keeps the index
    // into the hex digits in range even where char is signed and the byte is negative.
    for (char c : bytes.substr(bytes.size() > 40 ? bytes.size() - 40 : 0)) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127)
            out += "\\x" + std::string(1, "0123456789abcdef"[(c >> 4) & 15]) + "0123456789abcdef"[c & 15];
        else
            out += c;
    }
    return out;
}

std::string kind_of(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // "RUN12 took 350 ms" becomes "RUN# took # ms": a digit right after a # adds nothing.
        if (!std::isdigit(static_cast<unsigned char>(c)))
            out += c;
        else if (out.empty() || out.back() != '#')
            out += '#';
    }
    return out;
}
