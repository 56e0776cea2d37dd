#include "actors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "dos/fd.h"

namespace {

void pause(rng& r, long most_us)
{
    std::this_thread::sleep_for(std::chrono::microseconds(below(r, static_cast<std::uint64_t>(most_us))));
}

// Acts, with a pause of up to `most_us` before each act, until the board stops.
template <typename Act>
void keep_acting(board& b, std::uint64_t seed, long most_us, Act act)
{
    rng r(seed);
    for (pause(r, most_us); !b.stop; pause(r, most_us))
        act(r);
}

void note_seen(board& b, const std::string& what)
{
    std::lock_guard<std::mutex> hold(b.record);
    b.seen.push_back(what);
}

void note_failure(board& b, const std::string& who, const std::string& what, int err)
{
    note_seen(b, who + " could not " + what + ": " + std::strerror(err));
}

// A listing an actor opened must be whole: it ends in CR LF.
void check_whole(board& b, size_t a, const std::string& who, const std::string& end)
{
    if (end.size() < 2 || end.compare(end.size() - 2, 2, "\r\n") != 0)
        note_seen(b, who + " found " + dos_name(b, a, listing_name) + " cut: it ends in \"" + shown(end) + "\"");
}

// The last two bytes of the listing open on `fd`.
std::string last_bytes(int fd)
{
    struct stat st;
    char end[2];
    if (::fstat(fd, &st) != 0 || st.st_size == 0)
        return "";
    off_t from = st.st_size < 2 ? 0 : st.st_size - 2;
    ssize_t n = ::pread(fd, end, static_cast<size_t>(st.st_size - from), from);
    return std::string(end, n > 0 ? static_cast<size_t>(n) : 0);
}

bool has_no_name(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_nlink == 0;
}

// The longest a Maximus-style writer holds the listing open: a program that waits
// for it to close the listing must not make the runs, and so the holds, ever longer.
constexpr long longest_hold_us = 250000;

// How an upload's line is written into the listing held open.
enum class writing {
    at_once,            // the line and the line carrying it on, then the listing closed
    while_caller_types,  // opened, held while the caller types, then all written at once
    in_two_pieces,      // the name at once, the description the caller typed later
    continued_later,    // the line at once, the line carrying it on a moment later
};

// The longest a writer that writes in pieces pauses between them: longer than the end
// of a run waits for it, at times.
constexpr long longest_piece_pause_us = 1500000;

// One upload into a random area. The file comes first, as a BBS receives it before
// it writes the line; the listing is held open meanwhile as `how` says.
void upload(board& b, rng& r, const std::string& who, writing how)
{
    entry e;
    e.area = below(r, b.areas.size());
    e.by = who;
    e.upload = true;
    size_t index;
    {
        std::lock_guard<std::mutex> hold(b.record);
        long id = b.next_upload++;
        e.name = "U" + padded(id, 7) + ".ZIP";
        e.line = e.name + "  upload " + std::to_string(id) + " by " + who;
        if (id % 4 == 0 || how == writing::continued_later)
            e.more = "              more about upload " + std::to_string(id);
        if (how == writing::in_two_pieces)
            e.first_piece = e.name + "  ";
        index = b.entries.size();
        b.entries.push_back(e);
    }
    std::string file = area_path(b, e.area, e.name);
    unique_fd upload(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    int err = upload.open() ? write_all(upload.fd, e.line + "\n") : errno;
    if (int close_err = upload.reset(); err == 0)
        err = close_err;
    if (err != 0)
        return note_failure(b, who, "upload " + file, err);

    std::string listing = area_path(b, e.area, listing_name);
    std::lock_guard<std::mutex> hold(b.areas[e.area].actors);
    // Open to read as well, so that the writer can see how the listing ends.
    unique_fd fd(::open(listing.c_str(), O_RDWR | O_APPEND | O_CLOEXEC));
    if (!fd.open())
        return note_failure(b, who, "open " + dos_name(b, e.area, listing_name), errno);
    if (how == writing::while_caller_types)
        pause(r, std::min(2 * b.typical_run_us + 1, longest_hold_us));
    check_whole(b, e.area, who, last_bytes(fd.fd));
    bool replaced_before = has_no_name(fd.fd);
    std::string lines = e.line + "\r\n" + (e.more.empty() ? "" : e.more + "\r\n");
    // What is written first, and what after the pause.
    size_t first = how == writing::in_two_pieces    ? e.first_piece.size()
                   : how == writing::continued_later ? e.line.size() + 2
                                                     : lines.size();
    err = write_all(fd.fd, lines.substr(0, first));
    if (err == 0 && first < lines.size()) {
        pause(r, longest_piece_pause_us);
        err = write_all(fd.fd, lines.substr(first));
    }
    bool replaced_after = has_no_name(fd.fd);
    if (int close_err = fd.reset(); err == 0)
        err = close_err;
    if (err != 0)
        return note_failure(b, who, "append to " + dos_name(b, e.area, listing_name), err);

    std::lock_guard<std::mutex> record(b.record);
    entry& written = b.entries[index];
    written.written = true;
    if (replaced_before)
        written.note = "it was written into a listing that a run had replaced while the writer held it open";
    else if (replaced_after)
        written.note = "a run replaced the listing as the line was written into it";
    b.deletable.push_back(index);
    ++(how == writing::at_once               ? b.uploads
       : how == writing::while_caller_types  ? b.maximus_writes
       : how == writing::in_two_pieces       ? b.two_piece_writes
                                             : b.continuations_alone);
}

void delete_upload(board& b, rng& r)
{
    std::string path;
    {
        std::lock_guard<std::mutex> hold(b.record);
        if (b.deletable.empty())
            return;
        size_t k = below(r, b.deletable.size());
        entry& e = b.entries[b.deletable[k]];
        b.deletable[k] = b.deletable.back();
        b.deletable.pop_back();
        e.deleted = true;
        path = area_path(b, e.area, e.name);
        ++b.deletions;
    }
    if (::unlink(path.c_str()) != 0)
        note_failure(b, "the deleter", "delete " + path, errno);
}

// Counts up the header line's number, as an editor's change that leaves every other
// byte as it was: a run that reads the listing while it is rewritten reads the same
// lines either way.
void count_edit(std::string& bytes)
{
    size_t at = std::strlen(header_start);
    if (bytes.compare(0, at, header_start) != 0 || bytes.size() < at + 4)
        return;
    std::string number = bytes.substr(at, 4);
    if (number.find_first_not_of("0123456789") != std::string::npos)
        return;
    bytes.replace(at, 4, padded((std::stol(number) + 1) % 10000, 4));
}

// Rewrites a listing in place, counting up its header line: at once, through the
// descriptor it read it by; or `in_blocks`, as an editor saves: the file emptied, its
// first 4 KiB written, a pause, the rest.
void edit_in_place(board& b, rng& r, bool in_blocks)
{
    const std::string who = in_blocks ? "the editor in blocks" : "the editor in place";
    size_t a = below(r, b.areas.size());
    std::string listing = area_path(b, a, listing_name);
    std::lock_guard<std::mutex> hold(b.areas[a].actors);
    unique_fd fd(::open(listing.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.open())
        return note_failure(b, who, "open " + dos_name(b, a, listing_name), errno);
    std::string bytes;
    if (int err = read_fd(fd.fd, bytes); err != 0)
        return note_failure(b, who, "read " + dos_name(b, a, listing_name), err);
    check_whole(b, a, who, bytes);
    count_edit(bytes);
    constexpr size_t block = 4096;
    int err = 0;
    if (!in_blocks) {
        err = write_all(fd.fd, bytes, 0);
    } else if (::ftruncate(fd.fd, 0) != 0) {
        err = errno;
    } else {
        err = write_all(fd.fd, bytes.substr(0, block), 0);
        pause(r, 300000);
        if (err == 0 && bytes.size() > block)
            err = write_all(fd.fd, bytes.substr(block), block);
    }
    if (int close_err = fd.reset(); err == 0)
        err = close_err;
    if (err != 0)
        return note_failure(b, who, "rewrite " + dos_name(b, a, listing_name), err);
    std::lock_guard<std::mutex> record(b.record);
    ++(in_blocks ? b.edits_in_blocks : b.edits_in_place);
}

void replace_by_rename(board& b, rng& r)
{
    const std::string who = "the replacing editor";
    size_t a = below(r, b.areas.size());
    std::string listing = area_path(b, a, listing_name);
    // No DOS name: the program never sees it.
    std::string copy = area_path(b, a, "listing.edit");
    std::lock_guard<std::mutex> hold(b.areas[a].actors);
    std::string bytes;
    if (int err = read_all(listing, bytes); err != 0)
        return note_failure(b, who, "read " + dos_name(b, a, listing_name), err);
    check_whole(b, a, who, bytes);
    count_edit(bytes);
    unique_fd fd(::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    int err = fd.open() ? write_all(fd.fd, bytes) : errno;
    if (int close_err = fd.reset(); err == 0)
        err = close_err;
    if (err == 0 && ::rename(copy.c_str(), listing.c_str()) != 0)
        err = errno;
    if (err != 0)
        return note_failure(b, who, "replace " + dos_name(b, a, listing_name), err);
    std::lock_guard<std::mutex> record(b.record);
    ++b.replacements;
}

}  // namespace

void plain_writer(board& b, const std::string& who, std::uint64_t seed)
{
    keep_acting(b, seed, 40000, [&](rng& r) { upload(b, r, who, writing::at_once); });
}

void maximus_writer(board& b, const std::string& who, std::uint64_t seed)
{
    keep_acting(b, seed, 40000, [&](rng& r) { upload(b, r, who, writing::while_caller_types); });
}

void two_piece_writer(board& b, const std::string& who, std::uint64_t seed)
{
    keep_acting(b, seed, 3000000, [&](rng& r) { upload(b, r, who, writing::in_two_pieces); });
}

void continuation_writer(board& b, const std::string& who, std::uint64_t seed)
{
    keep_acting(b, seed, 3000000, [&](rng& r) { upload(b, r, who, writing::continued_later); });
}

void deleter(board& b, std::uint64_t seed)
{
    keep_acting(b, seed, 100000, [&](rng& r) { delete_upload(b, r); });
}

void in_place_editor(board& b, std::uint64_t seed)
{
    keep_acting(b, seed, 200000, [&](rng& r) { edit_in_place(b, r, false); });
}

void block_editor(board& b, std::uint64_t seed)
{
    keep_acting(b, seed, 2000000, [&](rng& r) { edit_in_place(b, r, true); });
}

void replacing_editor(board& b, std::uint64_t seed)
{
    keep_acting(b, seed, 200000, [&](rng& r) { replace_by_rename(b, r); });
}
