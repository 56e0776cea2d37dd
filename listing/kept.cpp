#include "listing/kept.h"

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

// The bytes that another program wrote to the kept file open at `fd`: those from
// `held` on. Says what went wrong.
bool written_to(run_state& run, const pass_paths& p, int fd, std::int64_t held, const std::string& kept_as,
                std::string& bytes)
{
    if (int err = read_tail(fd, held, bytes); err != 0) {
        log_line(run.log, "! Unable to read %s: %s.\n", {p.list_dir + kept_as, dos_error_text(err)});
        return false;
    }
    return true;
}

// Adds `bytes` to the end of the listing, room for them made first and forced to the
// disk after; says so, and says what went wrong. Returns whether they are in it.
bool add_to_listing(run_state& run, const folder& dir, const pass_paths& p, const std::string& bytes,
                    const std::string& kept_as)
{
    text_out out;
    int err = !folder_has_file(dir, p.listfile) || folder_is_link(dir, p.listfile)
                  ? ENOENT
                  : text_open_write(folder_path(dir, p.listfile), open_mode::append, out);
    if (err == 0)
        err = text_reserve(out, static_cast<std::int64_t>(bytes.size()));
    if (err == 0) {
        text_write_bytes(out, bytes);
        err = text_sync(out);
    }
    if (int close_err = text_close(out); err == 0)
        err = close_err;
    if (err != 0) {
        log_line(run.log,
                 "! Unable to add to %s what another program wrote to the listing it replaced: %s. It waits as %s; "
                 "the next run adds it.\n",
                 {p.filename, dos_error_text(err), p.list_dir + kept_as});
        return false;
    }
    log_line(run.log, "~ Added to %s the %d bytes another program wrote to the listing it replaced.\n",
             {p.filename, static_cast<long long>(bytes.size())});
    return true;
}

// Whether the listing holds `bytes` from `at` on: a run that began adding them got
// that far before it ended.
bool listing_holds(const folder& dir, const pass_paths& p, std::int64_t at, const std::string& bytes)
{
    unique_fd listing;
    std::string tail;
    return folder_open_file(dir, p.listfile, listing) == 0 && read_tail(listing.fd, at, tail) == 0 &&
           tail.find(bytes) != std::string::npos;
}

// Adds what was written to the kept file `name` after its swap to the listing, once: the
// kept name first says where in the listing the adding begins.
bool add_once(run_state& run, folder& dir, const pass_paths& p, std::string& name, kept_file_id id,
              const std::string& bytes)
{
    if (bytes.empty())
        return true;
    if (id.added_at >= 0 && listing_holds(dir, p, id.added_at, bytes))
        return true;
    if (id.added_at < 0) {
        unique_fd listing;
        file_state st;
        if (folder_open_file(dir, p.listfile, listing) != 0 || fd_state(listing.fd, st) != 0)
            return add_to_listing(run, dir, p, bytes, name);
        id.added_at = st.size;
        std::string marked = kept_file_name(p, id);
        if (int err = folder_rename(dir, name, marked); err != 0) {
            log_line(run.log, "! Unable to rename %s: %s.\n", {p.list_dir + name, dos_error_text(err)});
            return false;
        }
        name = marked;
    }
    return add_to_listing(run, dir, p, bytes, name);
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
    log_line(run.log, "! %s was replaced by another file during the pass and was left as it was; the next run "
                      "takes it.\n",
             {p.filename});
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
    // A program that has it open for writing may write more: the lease, where one can
    // be had, says whether one has, and holds off any other until it is given up.
    if (lease_take(fd.fd) == EAGAIN)
        return settled::busy;
    dev_t dev;
    ino_t ino;
    // One file under both names: left by a replacement that gave the listing a second name.
    bool is_listing = folder_file_id(dir, p.listfile, dev, ino) == 0 && ino == st.ino;
    std::string bytes;
    if (!is_listing &&
        (!written_to(run, p, fd.fd, st.ino == id.old_ino ? id.old_held : id.new_held, name, bytes) ||
         !add_once(run, dir, p, name, id, bytes)))
        return settled::left;
    if (int err = folder_remove(dir, name); err != 0) {
        log_line(run.log, "! Unable to remove %s: %s.\n", {p.list_dir + name, dos_error_text(err)});
        return settled::left;
    }
    return settled::done;
}

void settle_nameless(run_state& run, folder& dir, const pass_paths& p, const unique_fd& fd, std::int64_t held)
{
    std::string bytes;
    if (written_to(run, p, fd.fd, held, p.temp, bytes) && !bytes.empty())
        add_to_listing(run, dir, p, bytes, p.temp);
}

void report_busy(run_state& run, const pass_paths& p, const std::string& name)
{
    log_line(run.log,
             "! %s is open for writing in another program: what it writes there is added to %s by a later run.\n",
             {p.list_dir + (name.empty() ? p.temp : name), p.filename});
}

bool settle_left_files(run_state& run, folder& dir, const pass_paths& p)
{
    std::vector<std::string> names = folder_names_from(dir, p.kept_prefix);
    for (const std::string& name : names) {
        if (settle_kept(run, dir, p, name) == settled::busy)
            report_busy(run, p, name);
    }
    return !names.empty();
}
