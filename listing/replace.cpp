#include "listing/replace.h"

#include <cerrno>

#include "dos/clock.h"
#include "dos/digest.h"
#include "dos/files.h"
#include "dos/lease.h"

namespace {

// How long a WRITE pass waits for another program to close the listing it has open for
// writing: a BBS appending an upload's line closes it at once, one asking a caller for
// the description may hold it for minutes.
constexpr int lease_wait_ms = 1000;

// How long a program's open of the listing that the host began before the swap may
// take to reach the lease and show itself: after the swap, the pass waits this long, and
// the time its directory takes to reach the disk, before it asks.
constexpr int in_flight_ms = 2;

// Why a WRITE pass leaves the listing as it was, for the next run.
constexpr const char* changed_format =
    "! %s changed during the pass and was left as it was; the next run takes it.\n";
constexpr const char* held_format =
    "! %s is open for writing in another program and was left as it was; the next run takes it.\n";
constexpr const char* opened_format =
    "! %s was opened for writing while it was being replaced and was left as it was; the next run takes it.\n";
constexpr const char* replaced_format =
    "! %s was replaced by another file during the pass and was left as it was; the next run takes it.\n";

void log_left(run_state& run, const char* format, const pass_paths& p)
{
    log_line(run.log, format, {p.filename});
}

// Drops the new listing and says, by `format`, why the listing was left as it was.
replacement leave_listing(run_state& run, folder& dir, const pass_paths& p, text_out& fp_out, const char* format)
{
    discard_temp(dir, p, fp_out);
    log_left(run, format, p);
    return {};
}

// Forces the new listing to the disk; where that fails, says so and drops it.
bool force_new_listing(run_state& run, folder& dir, const pass_paths& p, text_out& fp_out)
{
    if (text_sync(fp_out) == 0)
        return true;
    finish_temp(run, p, fp_out);
    discard_temp(dir, p, fp_out);
    return false;
}

// What the error output and the log say when the new listing does not reach its place:
// `remove_err` is what deleting the target would have given, `err` the failure.
void report_not_replaced(run_state& run, const folder& dir, const pass_paths& p, int remove_err, int err)
{
    console_error("rename: %s\n", {dos_error_text(err)});
    int cause = remove_err != 0 && remove_err != ENOENT ? remove_err : err;
    if (folder_has_file(dir, p.temp))
        log_line(run.log, "! Unable to replace %s: %s. The new listing waits as %s.\n",
                 {p.newpath, dos_error_text(cause), p.temppath});
    else
        log_line(run.log, "! Unable to replace %s: %s. The new listing is lost: %s is gone.\n",
                 {p.newpath, dos_error_text(cause), p.temppath});
}

// Whether the file that the swap moved to the temporary name is the listing open at
// `checked`: another program may have renamed a file of its own over the listing after
// the check.
bool swapped_out(const folder& dir, const pass_paths& p, const unique_fd& checked)
{
    file_state was;
    dev_t dev;
    ino_t ino;
    return fd_state(checked.fd, was) == 0 && folder_file_id(dir, p.temp, dev, ino) == 0 && was.dev == dev &&
           was.ino == ino;
}

// A program waited to open the new listing under the listing's name and goes on in it
// now that it has the temporary name: what it writes there, once it closes it (waited
// for as long as for a listing held open), is added to the listing.
void carry_back(run_state& run, folder& dir, const pass_paths& p, unique_fd& fresh)
{
    std::int64_t kept = 0;
    file_state st;
    if (fd_state(fresh.fd, st) == 0)
        kept = st.size;
    lease_release(fresh.fd);
    int err = lease_take(fresh.fd, lease_wait_ms);
    text_out listing;
    if (err == 0 || err == EAGAIN)
        err = text_open_write(folder_path(dir, p.listfile), open_mode::append, listing);
    if (err == 0)
        text_append_from(listing, fresh.fd, kept);
    if (int close_err = text_close(listing); err == 0 && close_err != 0)
        err = close_err;
    if (err != 0)
        log_line(run.log, "! Unable to add to %s what another program wrote to %s: %s.\n",
                 {p.filename, p.temppath, dos_error_text(err)});
    folder_remove(dir, p.temp);
}

// Swaps the listing back after a swap that must not stand, and drops the new listing,
// which then has the temporary name again. `fresh`, where set, holds a lease on the new
// listing: a program that opened it for writing meanwhile writes to it still, and what
// it writes is added to the listing.
void swap_back(run_state& run, folder& dir, const pass_paths& p, text_out& fp_out, unique_fd* fresh)
{
    if (int err = folder_exchange(dir, p.temp, p.listfile); err != 0) {
        // The new listing stands; the other file waits under the temporary name.
        log_line(run.log, "! Unable to put %s back in place: %s. It waits as %s.\n",
                 {p.filename, dos_error_text(err), p.temppath});
        text_close(fp_out);
        return;
    }
    folder_sync(dir);
    if (fresh != nullptr) {
        dos_sleep_ms(in_flight_ms);
        if (lease_broken(fresh->fd)) {
            carry_back(run, dir, p, *fresh);
            return;
        }
    }
    discard_temp(dir, p, fp_out);
}

// Ends a replacement that took place: the new listing on the disk, its name too, the old
// listing gone.
void finish_replacement(run_state& run, folder& dir, const pass_paths& p, text_out& fp_out)
{
    int err = fp_out.fd.open() ? text_sync(fp_out) : 0;
    if (int close_err = text_close(fp_out); err == 0)
        err = close_err;
    if (err != 0)
        log_line(run.log, "! Unable to add to %s what was appended to the old listing meanwhile: %s.\n",
                 {p.newpath, dos_error_text(err)});
    if (int sync_err = folder_sync(dir); sync_err != 0)
        log_line(run.log, "! Unable to force %s to the disk: %s.\n", {p.newpath, dos_error_text(sync_err)});
    folder_remove(dir, p.temp);
    log_line(run.log, "# Writing %s to %s.\n", {p.temppath, p.newpath});
}

// Where the file system cannot swap two files: the new listing is renamed over the
// listing. Whatever is appended to the old listing up to that moment is carried over;
// a program that writes to the old listing after it is lost to the listing. `added`
// says whether lines were carried over before.
replacement rename_over(run_state& run, folder& dir, const pass_paths& p, const unique_fd& old,
                        std::int64_t carried, text_out& fp_out, bool added)
{
    int remove_err = 0;
    int err = folder_replace(dir, p.temp, p.newname, remove_err);
    if (err != 0) {
        report_not_replaced(run, dir, p, remove_err, err);
        text_close(fp_out);
        return {};
    }
    if (fp_out.fd.open())
        added = text_append_from(fp_out, old.fd, carried) > 0 || added;
    finish_replacement(run, dir, p, fp_out);
    return {true, added};
}

}  // namespace

listing_now compare_open_listing(int fd, const listing_seen& seen, bool always_read)
{
    file_state st;
    if (!seen.exists || fd_state(fd, st) != 0 || !same_file(st, seen.state) || st.size < seen.read_end)
        return listing_now::changed;
    if (!always_read && st.size == seen.read_end && same_file_unchanged(st, seen.state))
        return listing_now::as_read;
    std::uint64_t digest = 0;
    if (digest_of_file(fd, static_cast<std::uint64_t>(seen.read_end), digest) != 0 || digest != seen.digest)
        return listing_now::changed;
    return st.size == seen.read_end ? listing_now::as_read : listing_now::appended;
}

void log_changed(run_state& run, const pass_paths& p, bool write)
{
    if (write)
        log_left(run, changed_format, p);
    else
        log_line(run.log, "! %s changed during the pass, so %s was not written; the next run writes it.\n",
                 {p.filename, p.newpath});
}

listing_now compare_listing(const folder& dir, const std::string& listfile, const listing_seen& seen)
{
    unique_fd now;
    int err = folder_open_file(dir, listfile, now);
    if (err != 0)
        return err == ENOENT && !seen.exists ? listing_now::as_read : listing_now::changed;
    return compare_open_listing(now.fd, seen, false);
}

void discard_temp(folder& dir, const pass_paths& p, text_out& fp_out)
{
    text_close(fp_out);
    if (!fp_out.discard)
        folder_remove(dir, p.temp);
}

bool finish_temp(run_state& run, const pass_paths& p, text_out& fp_out)
{
    if (int err = text_close(fp_out); err != 0) {
        log_line(run.log, "! Unable to write %s temp file: %s. Nothing was put in place.\n",
                 {p.temppath, dos_error_text(err)});
        return false;
    }
    return true;
}

void keep_owner(run_state& run, const pass_paths& p, const listing_seen& seen, text_out& fp_out)
{
    if (!seen.exists)
        return;
    file_state now;
    if (int err = fd_take_owner(fp_out.fd.fd, seen.state, now); err != 0) {
        log_line(run.log, "! Unable to give %s the owner and mode of %s: %s.\n",
                 {p.temppath, p.filename, dos_error_text(err)});
        return;
    }
    if (now.uid != seen.state.uid || now.gid != seen.state.gid)
        log_line(run.log,
                 "! The new listing %s belongs to user %d, group %d, not to user %d, group %d as %s does: "
                 "only root can keep a listing's owner.\n",
                 {p.newpath, now.uid, now.gid, seen.state.uid, seen.state.gid, p.filename});
}

// The error output gets each step that fails, the delete that the rename stands for and
// the rename; the log, which is what a sysop reads, gets why the new listing did not
// reach its place.
bool commit_listing(run_state& run, folder& dir, const pass_paths& p)
{
    int remove_err = 0;
    int err = folder_replace(dir, p.temp, p.newname, remove_err);
    if (remove_err != 0)
        console_error("remove: %s\n", {dos_error_text(remove_err)});
    if (err == 0)
        return true;
    report_not_replaced(run, dir, p, remove_err, err);
    return false;
}

// The listing is held under a read lease from the check to the end: no program can open
// it for writing meanwhile without the lease showing it, and one that tries waits in its
// open until the old listing has its name back, where the swap cannot stand. Without a
// lease (the run is neither the listing's owner nor root, or the file system has none),
// lines appended up to the swap are carried over, but a program that had the listing
// open for writing before the swap and writes after it writes to the old listing.
replacement replace_listing(run_state& run, folder& dir, const pass_paths& p, const listing_seen& seen,
                            text_out& fp_out)
{
    if (!force_new_listing(run, dir, p, fp_out))
        return {};
    unique_fd old;
    if (!seen.exists) {
        // Where there was no listing, the rename makes one only while there still is none.
        if (folder_open_file(dir, p.listfile, old) != ENOENT)
            return leave_listing(run, dir, p, fp_out, changed_format);
        bool done = finish_temp(run, p, fp_out) && commit_listing(run, dir, p);
        if (done)
            log_line(run.log, "# Writing %s to %s.\n", {p.temppath, p.newpath});
        return {done, false};
    }
    if (folder_open_file(dir, p.listfile, old) != 0)
        return leave_listing(run, dir, p, fp_out, changed_format);
    int lease_err = lease_take(old.fd, lease_wait_ms);
    if (lease_err == EAGAIN)
        return leave_listing(run, dir, p, fp_out, held_format);
    bool leased = lease_err == 0;
    if (compare_open_listing(old.fd, seen, true) == listing_now::changed)
        return leave_listing(run, dir, p, fp_out, changed_format);
    // Lines appended after the copy, carried over while no program can add more.
    std::int64_t carried = seen.read_end + text_append_from(fp_out, old.fd, seen.read_end);
    bool added = carried > seen.read_end;
    if (!force_new_listing(run, dir, p, fp_out))
        return {};
    if (int remove_err = folder_removable(dir, p.listfile); remove_err != 0) {
        console_error("remove: %s\n", {dos_error_text(remove_err)});
        report_not_replaced(run, dir, p, remove_err, EEXIST);
        text_close(fp_out);
        return {};
    }
    if (leased && lease_broken(old.fd))
        return leave_listing(run, dir, p, fp_out, opened_format);
    // Under a lease of its own the new listing makes a program that opens it for writing
    // wait too, for as long as the swap may still be undone.
    unique_fd fresh;
    if (leased && (finish_temp(run, p, fp_out) ? folder_open_file(dir, p.temp, fresh) : EIO) != 0) {
        discard_temp(dir, p, fp_out);
        return {};
    }
    bool fresh_leased = fresh.open() && lease_take(fresh.fd, 0) == 0;
    int err = folder_exchange(dir, p.temp, p.listfile);
    if (err == EINVAL)
        return rename_over(run, dir, p, old, carried, fp_out, added);
    if (err != 0) {
        report_not_replaced(run, dir, p, 0, err);
        text_close(fp_out);
        return {};
    }
    // A program whose open began before the swap shows itself a moment later.
    bool replaced = !swapped_out(dir, p, old);
    if (!replaced && leased) {
        folder_sync(dir);
        dos_sleep_ms(in_flight_ms);
    }
    if (replaced || (leased && lease_broken(old.fd))) {
        swap_back(run, dir, p, fp_out, fresh_leased ? &fresh : nullptr);
        log_left(run, replaced ? replaced_format : opened_format, p);
        return {};
    }
    if (!leased)
        added = text_append_from(fp_out, old.fd, carried) > 0 || added;
    finish_replacement(run, dir, p, fp_out);
    return {true, added};
}

interrupted_commit finish_interrupted_commit(run_state& run, folder& dir, const pass_paths& p)
{
    if (folder_has(dir, p.newname) || !folder_has_file(dir, p.temp))
        return interrupted_commit::none;
    if (int err = folder_rename(dir, p.temp, p.newname); err != 0) {
        log_line(run.log, "! Unable to put %s in place as %s: %s. The directory is left as it was.\n",
                 {p.temppath, p.newpath, dos_error_text(err)});
        return interrupted_commit::failed;
    }
    log_line(run.log, "# Writing %s to %s, left there by an interrupted run.\n", {p.temppath, p.newpath});
    return interrupted_commit::finished;
}
