#include "listing/kept.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "dos/file_state.h"
#include "dos/files.h"
#include "dos/lease.h"
#include "dos/text_file.h"

namespace {

// Reads a number of `base` from the front of `text` and the byte `then` after it.
template <typename T>
bool take_number(std::string_view& text, T& n, int base, char then)
{
    auto got = std::from_chars(text.data(), text.data() + text.size(), n, base);
    if (got.ec != std::errc() || got.ptr == text.data())
        return false;
    text.remove_prefix(static_cast<size_t>(got.ptr - text.data()));
    if (then == '\0')
        return text.empty();
    if (text.empty() || text[0] != then)
        return false;
    text.remove_prefix(1);
    return true;
}

// What another program wrote to a kept file after its swap: its bytes from where the
// new listing's copy of it ends, and whether they begin a line of their own or carry on
// the line the listing's last bytes left open.
struct written {
    std::string bytes;
    bool begins_line = true;
};

// Reads what was written to the kept file open at `fd` from `held` on. Says what went
// wrong.
bool written_to(run_state& run, const pass_paths& p, int fd, std::int64_t held, const std::string& kept_as,
                written& w)
{
    std::string tail;
    if (int err = read_tail(fd, held > 0 ? held - 1 : 0, tail); err != 0) {
        log_line(run.log, "! Unable to read %s: %s.\n", {p.list_dir + kept_as, dos_error_text(err)});
        return false;
    }
    if (held > 0 && !tail.empty()) {
        w.begins_line = tail[0] == '\n';
        tail.erase(0, 1);
    }
    w.bytes = std::move(tail);
    return true;
}

// How the listing ends as an add to it begins.
struct listing_end {
    std::int64_t size = 0;
    bool in_line = false;  // its last line has no line end
    std::string from_mark;  // its bytes from where an earlier add began, where asked
};

// Looks at the end of the listing before adding to it: `listing_busy` while another
// program has it open for writing, for that one may be half way through a line; `left`
// where the listing cannot be read, which the log says. `mark` (or -1) asks for the
// listing's bytes from there.
settled look_at_end(run_state& run, const folder& dir, const pass_paths& p, std::int64_t mark, listing_end& end)
{
    unique_fd fd;
    file_state st;
    std::string last;
    int err = folder_is_link(dir, p.listfile) ? ELOOP : folder_open_file(dir, p.listfile, fd);
    if (err == 0) {
        int lease_err = lease_take(fd.fd);
        if (lease_err == EAGAIN)
            return settled::listing_busy;
        if (lease_err == 0)
            lease_release(fd.fd);
        err = fd_state(fd.fd, st);
    }
    if (err == 0 && st.size > 0)
        err = read_tail(fd.fd, st.size - 1, last);
    if (err == 0 && mark >= 0 && mark <= st.size)
        err = read_tail(fd.fd, mark, end.from_mark);
    if (err != 0) {
        log_line(run.log, "! Unable to read %s file: %s.\n", {p.filename, dos_error_text(err)});
        return settled::left;
    }
    end.size = st.size;
    end.in_line = !last.empty() && last.back() != '\n';
    return settled::done;
}

// What adds `w` to a listing whose last line is open or not: bytes that begin a line
// of their own go on one.
std::string text_to_add(const written& w, bool in_line)
{
    return w.begins_line && in_line ? "\r\n" + w.bytes : w.bytes;
}

// Appends `text` to the listing, room for it made first and forced to the disk after.
// Returns 0 or the host's error number.
int append_to_listing(const folder& dir, const pass_paths& p, const std::string& text)
{
    text_out out;
    int err = text_open_write(folder_path(dir, p.listfile), open_mode::append, out);
    if (err == 0)
        err = text_reserve(out, static_cast<std::int64_t>(text.size()));
    if (err == 0) {
        text_write_bytes(out, text);
        err = text_sync(out);
    }
    if (int close_err = text_close(out); err == 0)
        err = close_err;
    return err;
}

void report_added(run_state& run, const pass_paths& p, const std::string& text)
{
    log_line(run.log, "~ Added to %s the %d bytes another program wrote to the listing it replaced.\n",
             {p.filename, static_cast<long long>(text.size())});
}

void report_waiting(run_state& run, const pass_paths& p, int err, const std::string& kept_as)
{
    log_line(run.log,
             "! Unable to add to %s what another program wrote to the listing it replaced: %s. It waits as %s; "
             "the next run adds it.\n",
             {p.filename, dos_error_text(err), p.list_dir + kept_as});
}

// How much of `text` the listing holds from where an earlier add of it began
// (`from_mark`): all of it, the first part where that add ended half way, or none.
size_t part_held(const std::string& from_mark, const std::string& text)
{
    if (from_mark.compare(0, text.size(), text) == 0 && from_mark.size() >= text.size())
        return text.size();
    return text.compare(0, from_mark.size(), from_mark) == 0 ? from_mark.size() : 0;
}

// Adds what was written to the kept file `name` after its swap to the listing, once: the
// kept name first says where in the listing the adding begins, so that a run that ends
// half way leaves the next one the rest.
settled add_once(run_state& run, folder& dir, const pass_paths& p, std::string& name, kept_file_id id,
                 const written& w)
{
    if (w.bytes.empty())
        return settled::done;
    listing_end end;
    // The byte before the mark says whether the earlier add began on a line of its own.
    bool marked = id.added_at >= 0;
    std::int64_t look_from = marked ? std::max<std::int64_t>(id.added_at - 1, 0) : -1;
    if (settled s = look_at_end(run, dir, p, look_from, end); s != settled::done)
        return s;
    std::string text;
    if (marked && (id.added_at == 0 || !end.from_mark.empty())) {
        bool in_line_then = id.added_at > 0 && end.from_mark[0] != '\n';
        if (id.added_at > 0)
            end.from_mark.erase(0, 1);
        text = text_to_add(w, in_line_then);
        size_t held = part_held(end.from_mark, text);
        if (held == text.size())
            return settled::done;
        text.erase(0, held);
    } else {
        text = text_to_add(w, end.in_line);
        id.added_at = end.size;
        std::string marked_name = kept_file_name(p, id);
        if (int err = folder_rename(dir, name, marked_name); err != 0) {
            log_line(run.log, "! Unable to rename %s: %s.\n", {p.list_dir + name, dos_error_text(err)});
            return settled::left;
        }
        name = marked_name;
    }
    if (int err = append_to_listing(dir, p, text); err != 0) {
        report_waiting(run, p, err, name);
        return settled::left;
    }
    report_added(run, p, text);
    return settled::done;
}

// Keeps what was written to a kept file without a name under a name of its own, for a
// later run: a file of those bytes, kept as a kept file of itself. Its first byte,
// which the listing holds as it were, says whether they begin a line.
bool save_for_later(run_state& run, folder& dir, const pass_paths& p, const written& w, std::string& saved)
{
    std::string saving = p.kept_prefix + saving_suffix;
    text_out out;
    file_state st, listing;
    int err = text_create_at(dir.dir_fd.fd, saving, out);
    if (err == 0) {
        text_write_bytes(out, (w.begins_line ? "\n" : " ") + w.bytes);
        err = text_sync(out);
    }
    if (err == 0)
        err = fd_state(out.fd.fd, st);
    if (int close_err = text_close(out); err == 0)
        err = close_err;
    unique_fd fd;
    if (err == 0 && folder_open_file(dir, p.listfile, fd) == 0)
        fd_state(fd.fd, listing);
    saved = kept_file_name(p, {static_cast<std::uint64_t>(st.ino), 1, static_cast<std::uint64_t>(listing.ino),
                               listing.size});
    if (err == 0)
        err = folder_rename(dir, saving, saved);
    if (err != 0) {
        folder_remove(dir, saving);
        log_line(run.log,
                 "! Unable to keep for a later run what another program wrote to the listing %s replaced: %s. "
                 "Those %d bytes are lost.\n",
                 {p.filename, dos_error_text(err), static_cast<long long>(w.bytes.size())});
        return false;
    }
    folder_sync(dir);
    return true;
}

// Where the kept name holds another program's file and the listing's name the new
// listing (the swap met a file renamed over the listing), the two are swapped back:
// the other program's listing stands, and the new listing is kept instead.
bool put_back(run_state& run, folder& dir, const pass_paths& p, const std::string& name, const kept_file_id& id)
{
    dev_t dev;
    ino_t ino;
    if (folder_file_id(dir, p.listfile, dev, ino) != 0 || ino != id.new_ino) {
        log_line(run.log, "! %s is no file of this program's: it is left as it is.\n", {p.list_dir + name});
        return false;
    }
    if (int err = folder_exchange(dir, name, p.listfile); err != 0) {
        log_line(run.log, "! Unable to put the file that had the name %s back in place: %s. It waits as %s.\n",
                 {p.filename, dos_error_text(err), p.list_dir + name});
        return false;
    }
    folder_sync(dir);
    log_line(run.log, replaced_format, {p.filename});
    return true;
}

}  // namespace

std::string kept_file_name(const pass_paths& p, const kept_file_id& id)
{
    char hex[2][24];
    auto old_end = std::to_chars(hex[0], hex[0] + sizeof hex[0], id.old_ino, 16).ptr;
    auto new_end = std::to_chars(hex[1], hex[1] + sizeof hex[1], id.new_ino, 16).ptr;
    std::string name = p.kept_prefix + std::string(hex[0], old_end) + "-" + std::to_string(id.old_held) + "." +
                       std::string(hex[1], new_end) + "-" + std::to_string(id.new_held);
    return id.added_at < 0 ? name : name + "+" + std::to_string(id.added_at);
}

bool read_kept_file_name(const pass_paths& p, std::string_view name, kept_file_id& id)
{
    std::string prefix = p.kept_prefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    name.remove_prefix(prefix.size());
    if (!take_number(name, id.old_ino, 16, '-') || !take_number(name, id.old_held, 10, '.') ||
        !take_number(name, id.new_ino, 16, '-'))
        return false;
    size_t plus = name.find('+');
    std::string_view held = name.substr(0, plus);
    if (!take_number(held, id.new_held, 10, '\0'))
        return false;
    std::string_view at = plus == std::string_view::npos ? std::string_view() : name.substr(plus + 1);
    return plus == std::string_view::npos || take_number(at, id.added_at, 10, '\0');
}

settled settle_kept(run_state& run, folder& dir, const pass_paths& p, const std::string& kept_as)
{
    std::string name = kept_as;
    kept_file_id id;
    if (!read_kept_file_name(p, name, id))
        return settled::left;
    unique_fd fd;
    if (int err = folder_open_file(dir, name, fd); err != 0) {
        if (err == ENOENT)
            return settled::done;  // another run finished with it
        log_line(run.log, "! Unable to open %s: %s.\n", {p.list_dir + name, dos_error_text(err)});
        return settled::left;
    }
    file_state st;
    if (fd_state(fd.fd, st) != 0)
        return settled::left;
    if (st.ino != id.old_ino && st.ino != id.new_ino) {
        if (!put_back(run, dir, p, name, id))
            return settled::left;
        return settle_kept(run, dir, p, name);
    }
    // A program that has it open for writing may write more: the lease says whether one
    // has, and holds off any other until it is given up. Where the file system has no
    // leases nothing can tell; where only the file's owner may take one, a run as its
    // owner can.
    int lease_err = lease_take(fd.fd);
    if (lease_err == EAGAIN)
        return settled::busy;
    if (lease_err == EACCES) {
        log_line(run.log,
                 "! Unable to tell whether another program has %s open for writing: only its owner or root can. It "
                 "waits for a run as one of them.\n",
                 {p.list_dir + name});
        return settled::left;
    }
    dev_t dev;
    ino_t ino;
    // One file under both names: left by a replacement that gave the listing a second name.
    bool is_listing = folder_file_id(dir, p.listfile, dev, ino) == 0 && ino == st.ino;
    written w;
    if (!is_listing) {
        if (!written_to(run, p, fd.fd, st.ino == id.old_ino ? id.old_held : id.new_held, name, w))
            return settled::left;
        if (settled s = add_once(run, dir, p, name, id, w); s != settled::done)
            return s;
    }
    // Gone already where the run that kept it let it go meanwhile, nothing written to it.
    if (int err = folder_remove(dir, name); err != 0 && err != ENOENT) {
        log_line(run.log, "! Unable to remove %s: %s.\n", {p.list_dir + name, dos_error_text(err)});
        return settled::left;
    }
    return settled::done;
}

settled settle_nameless(run_state& run, folder& dir, const pass_paths& p, const unique_fd& fd, std::int64_t held,
                        bool last)
{
    written w;
    if (!written_to(run, p, fd.fd, held, p.temp, w))
        return settled::left;
    if (w.bytes.empty())
        return settled::done;
    listing_end end;
    settled s = look_at_end(run, dir, p, -1, end);
    if (s == settled::listing_busy && !last)
        return s;
    int err = 0;
    if (s == settled::done) {
        std::string text = text_to_add(w, end.in_line);
        if (err = append_to_listing(dir, p, text); err == 0) {
            report_added(run, p, text);
            return settled::done;
        }
    }
    std::string saved;
    if (!save_for_later(run, dir, p, w, saved))
        return settled::left;
    if (err != 0)
        report_waiting(run, p, err, saved);
    else
        report_busy(run, p, saved, settled::listing_busy);
    return settled::left;
}

void report_busy(run_state& run, const pass_paths& p, const std::string& name, settled why)
{
    if (why == settled::listing_busy)
        log_line(run.log,
                 "! %s is open for writing in another program: what another program wrote to the listing it "
                 "replaced waits as %s; a later run adds it.\n",
                 {p.filename, p.list_dir + name});
    else
        log_line(run.log,
                 "! %s is open for writing in another program: what it writes there is added to %s by a later "
                 "run.\n",
                 {p.list_dir + name, p.filename});
}

bool settle_left_files(run_state& run, folder& dir, const pass_paths& p)
{
    bool any = false;
    for (const std::string& name : folder_names_from(dir, p.kept_prefix)) {
        // A new listing held for the end of a run, or bytes on their way to a kept file
        // of their own: what another run still works on is locked, what a killed one
        // left goes.
        if (name == p.kept_prefix + held_suffix || name == p.kept_prefix + saving_suffix) {
            unique_fd fd;
            if (folder_open_file(dir, name, fd) == 0 && fd_lock(fd.fd) == 0)
                folder_remove(dir, name);
            continue;
        }
        any = true;
        if (settled s = settle_kept(run, dir, p, name); s == settled::busy || s == settled::listing_busy)
            report_busy(run, p, name, s);
    }
    return any;
}
