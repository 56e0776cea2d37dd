#include "listing/replace.h"

#include <algorithm>
#include <cerrno>

#include "dos/accounts.h"
#include "dos/digest.h"
#include "dos/files.h"
#include "dos/lease.h"
#include "dos/path.h"
#include "listing/kept.h"

// A WRITE pass's replacement goes through these states, each named by which file has
// which name and which descriptor holds a lease:
//
//   composed  The temporary name holds the new listing as the copy wrote it, forced to
//             the disk; the listing's name the listing. No lease. A listing that another
//             program has open for writing waits for the end of the run (`held`).
//   checked   A read lease on the listing (`old`), where one can be had: no program had
//             it open for writing, and one that opens it to write now waits in its open,
//             which the lease shows. The listing holds what the copy read, perhaps with
//             lines appended.
//   complete  The new listing holds all of it, put together (listing/compose.h), forced
//             to the disk; while the lease holds, the listing gets nothing more.
//   labelled  The new listing has the kept name (listing/kept.h), which says which file
//             the listing is, how much of it the new listing holds, and which file the
//             new listing is.
//   swapped   One exchange: the listing's name holds the new listing, the kept name what
//             the listing's name held, which is the listing unless a program renamed a
//             file of its own over it meanwhile.
//   undone    The kept name held another program's listing, or a program waits in its
//             open of the listing: the two are swapped back, and the new listing is kept
//             instead, for whatever was written to it in the moment it had the name.
//   stands    The kept name holds the listing, kept until the end of the run for a
//             program whose open of it the host began before the swap: what it writes
//             there is added to the listing then (listing/deferred.h).
//
// The lease is given up last: a program that waits in its open goes on in the file that
// has the listing's name. Every way out before `swapped` leaves the listing's name as it
// was; the kept name is never removed before what was written to it is in the listing.

namespace {

// Why a WRITE pass leaves the listing as it was, for the next run.
constexpr const char* changed_format =
    "! %s changed during the pass and was left as it was; the next run takes it.\n";
constexpr const char* held_format =
    "! %s is open for writing in another program and was left as it was; the next run takes it.\n";
constexpr const char* unprotected_format =
    "! %s was left as it was: it is not replaced, and the new listing cannot be written beside it, under its own "
    "name.\n";
constexpr const char* opened_format =
    "! %s was opened for writing while it was being replaced and was left as it was; the next run takes it.\n";

void log_left(run_state& run, const char* format, const pass_paths& p)
{
    log_line(run.log, format, {p.filename});
}

// Drops the new listing and says, by `format`, why the listing was left as it was.
replacement leave_listing(run_state& run, folder& dir, listing_job& job, const char* format)
{
    discard_temp(dir, job.p, job.fp_out);
    log_left(run, format, job.p);
    return {};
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

// Closes the new listing; false, after reporting it, when any write to it failed.
bool finish_temp(run_state& run, const pass_paths& p, text_out& fp_out)
{
    if (int err = text_close(fp_out); err != 0) {
        log_line(run.log, "! Unable to write %s temp file: %s. Nothing was put in place.\n",
                 {p.temppath, dos_error_text(err)});
        return false;
    }
    return true;
}

// Closes the new listing and drops it, saying so where a write to it failed.
void drop_new_listing(run_state& run, folder& dir, listing_job& job)
{
    finish_temp(run, job.p, job.fp_out);
    discard_temp(dir, job.p, job.fp_out);
}

// Forces the new listing to the disk and closes it, `now` getting how it stands then;
// where that fails, says so, once, and drops it.
bool force_new_listing(run_state& run, folder& dir, listing_job& job, file_state& now)
{
    bool forced = text_sync(job.fp_out) == 0 && fd_state(job.fp_out.fd.fd, now) == 0;
    if (finish_temp(run, job.p, job.fp_out) && forced)
        return true;
    discard_temp(dir, job.p, job.fp_out);
    return false;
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

void log_writing(run_state& run, const pass_paths& p)
{
    log_line(run.log, "# Writing %s to %s.\n", {p.temppath, p.newpath});
}

// Gives the new listing the extended attributes of the listing open at `listing`, its
// access control list among them.
void keep_attributes(run_state& run, listing_job& job, const unique_fd& listing)
{
    std::string which;
    if (int err = fd_copy_attributes(listing.fd, job.fp_out.fd.fd, which); err != 0)
        log_line(run.log, "! Unable to give %s the extended attributes of %s (%s): %s.\n",
                 {job.p.temppath, job.p.filename, which, dos_error_text(err)});
}

// Where the new listing takes the listing over raw: at the copy's open last line, or at
// the end of what the copy read.
std::int64_t added_from(const listing_job& job)
{
    return job.parts.open_end ? job.parts.open_at : job.seen.read_end;
}

// Whether the file at the kept name is the listing open at `checked`.
bool kept_is(const folder& dir, const std::string& kept, const unique_fd& checked)
{
    file_state was;
    dev_t dev;
    ino_t ino;
    return fd_state(checked.fd, was) == 0 && folder_file_id(dir, kept, dev, ino) == 0 && was.dev == dev &&
           was.ino == ino;
}

// The swap must not stand: a program renamed a file of its own over the listing just
// before it, or opened the listing to write to it and waits in its open. The file that
// had the listing's name gets it back, and the new listing stays at the kept name, for
// whatever was written to it in the moment it had the listing's name. `why` says which.
replacement undo(run_state& run, folder& dir, const pass_paths& p, const std::string& kept, const char* why)
{
    replacement r;
    r.kept = kept;
    if (int err = folder_exchange(dir, kept, p.listfile); err != 0) {
        log_line(run.log,
                 "! Unable to put the file that had the name %s back in place: %s. The new listing stands; the other "
                 "file waits as %s, for the end of the run.\n",
                 {p.filename, dos_error_text(err), p.list_dir + kept});
        r.done = true;
        return r;
    }
    folder_sync(dir);
    log_left(run, why, p);
    return r;
}

// Where the file system cannot swap two files: the listing gets the kept name as a
// second name, and the new listing is renamed over the listing. Where it cannot give a
// file a second name either, the listing replaced keeps no name: it is kept open, and
// it is not replaced while a program waits to open it for writing.
replacement rename_over(run_state& run, folder& dir, listing_job& job, const std::string& kept, unique_fd& old,
                        bool leased, std::int64_t held)
{
    const pass_paths& p = job.p;
    if (int err = folder_rename(dir, kept, p.temp); err != 0) {
        report_not_replaced(run, dir, p, 0, err);
        return {};
    }
    bool linked = folder_link(dir, p.listfile, kept) == 0;
    if (linked && !kept_is(dir, kept, old)) {
        folder_remove(dir, kept);
        return leave_listing(run, dir, job, replaced_format);
    }
    if (!linked && leased && lease_broken(old.fd))
        return leave_listing(run, dir, job, opened_format);
    int remove_err = 0;
    if (int err = folder_replace(dir, p.temp, p.listfile, remove_err); err != 0) {
        if (linked)
            folder_remove(dir, kept);
        report_not_replaced(run, dir, p, remove_err, err);
        return {};
    }
    folder_sync(dir);
    if (leased)
        lease_release(old.fd);
    log_writing(run, p);
    replacement r;
    r.done = true;
    if (linked)
        r.kept = kept;
    r.old_fd = std::move(old);
    r.old_bytes = held;
    return r;
}

// The new listing, complete and on the disk as `fresh`, takes the listing's name by one
// swap; the listing, of which the new listing holds the first `held` bytes, keeps a
// hidden name until the end of the run.
replacement swap_in(run_state& run, folder& dir, listing_job& job, unique_fd& old, bool leased,
                    const file_state& fresh, std::int64_t held)
{
    const pass_paths& p = job.p;
    kept_file_id id{static_cast<std::uint64_t>(job.seen.state.ino), held, static_cast<std::uint64_t>(fresh.ino),
                    fresh.size};
    std::string kept = kept_file_name(p, id);
    // labelled
    if (int err = folder_rename(dir, p.temp, kept); err != 0) {
        report_not_replaced(run, dir, p, 0, err);
        return {};
    }
    int err = folder_exchange(dir, kept, p.listfile);
    if (err == EINVAL)
        return rename_over(run, dir, job, kept, old, leased, held);
    if (err != 0) {
        folder_rename(dir, kept, p.temp);
        report_not_replaced(run, dir, p, 0, err);
        return {};
    }
    // swapped
    if (int sync_err = folder_sync(dir); sync_err != 0)
        log_line(run.log, "! Unable to force %s to the disk: %s.\n", {p.newpath, dos_error_text(sync_err)});
    replacement r;
    if (!kept_is(dir, kept, old)) {
        r = undo(run, dir, p, kept, replaced_format);
    } else if (leased && lease_broken(old.fd)) {
        r = undo(run, dir, p, kept, opened_format);
    } else {
        // stands
        log_writing(run, p);
        r.done = true;
        r.kept = kept;
    }
    // A program that waits in its open of the listing goes on, in the file that has its
    // name now, or in the kept one where that could not be undone.
    if (leased)
        lease_release(old.fd);
    if (r.done) {
        r.old_fd = std::move(old);
        r.old_bytes = held;
    }
    return r;
}

// Where there was no listing, the new listing is renamed to its name only while there
// still is none.
replacement first_listing(run_state& run, folder& dir, listing_job& job, area_summary* sum)
{
    compose_as_read(run, job.parts, job.fp_out, sum);
    file_state fresh;
    if (!force_new_listing(run, dir, job, fresh))
        return {};
    unique_fd now;
    if (folder_open_file(dir, job.p.listfile, now) != ENOENT)
        return leave_listing(run, dir, job, changed_format);
    if (!commit_listing(run, dir, job.p))
        return {};
    if (int err = folder_sync(dir); err != 0)
        log_line(run.log, "! Unable to force %s to the disk: %s.\n", {job.p.newpath, dos_error_text(err)});
    log_writing(run, job.p);
    replacement r;
    r.done = true;
    return r;
}

// A run that can neither hold a lease on the listing nor give the new listing the
// listing's owner writes it beside the listing: replaced, the listing would lose what a
// BBS holding it open writes, and the BBS's account might no longer write to it. Said
// once for each account whose listings are so left.
replacement protect_listing(run_state& run, folder& dir, listing_job& job, area_summary* sum)
{
    uid_t owner = job.seen.state.uid;
    if (std::find(run.unprotected_owners.begin(), run.unprotected_owners.end(), owner) ==
        run.unprotected_owners.end()) {
        run.unprotected_owners.push_back(owner);
        std::string as = owner == 0 ? "root" : user_name(owner) + " or as root";
        log_line(run.log,
                 "! The listings of user %s are not replaced: this run, as user %s, can hold no lease on them, which "
                 "keeps what a BBS holding one open writes, and cannot give a new listing their owner. Each new "
                 "listing is written beside its listing (%s); run the program as %s.\n",
                 {user_name(owner), user_name(job.made.uid), job.p.beside, as});
    }
    if (same_dos_name(job.p.beside, job.p.listfile))
        return leave_listing(run, dir, job, unprotected_format);
    compose_as_read(run, job.parts, job.fp_out, sum);
    job.p.newname = job.p.beside;
    job.p.newpath = job.p.list_dir + job.p.beside;
    write_beside(run, dir, job);
    return {};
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

void keep_owner(run_state& run, listing_job& job)
{
    int fd = job.fp_out.fd.fd;
    if (fd_state(fd, job.made) != 0 || !job.seen.exists)
        return;
    if (int err = fd_take_owner(fd, job.seen.state, job.made); err != 0)
        log_line(run.log, "! Unable to give %s the owner and mode of %s: %s.\n",
                 {job.p.temppath, job.p.filename, dos_error_text(err)});
}

void report_owner(run_state& run, const listing_job& job)
{
    const file_state& now = job.made;
    const file_state& was = job.seen.state;
    log_line(run.log,
             "! The new listing %s belongs to user %s, group %s, not to user %s, group %s as %s does: only root can "
             "keep a listing's owner.\n",
             {job.p.newpath, user_name(now.uid), group_name(now.gid), user_name(was.uid), group_name(was.gid),
              job.p.filename});
}

bool owner_kept(const listing_job& job)
{
    return !job.seen.exists || (job.made.uid == job.seen.state.uid && job.made.gid == job.seen.state.gid);
}

void write_beside(run_state& run, folder& dir, listing_job& job)
{
    if (!finish_temp(run, job.p, job.fp_out)) {
        discard_temp(dir, job.p, job.fp_out);
    } else if (compare_listing(dir, job.p.listfile, job.seen) == listing_now::changed) {
        discard_temp(dir, job.p, job.fp_out);
        log_changed(run, job.p, false);
    } else if (commit_listing(run, dir, job.p)) {
        log_writing(run, job.p);
    }
}

replacement replace_listing(run_state& run, folder& dir, listing_job& job, area_summary* sum, bool retried)
{
    // composed
    if (!job.seen.exists)
        return first_listing(run, dir, job, sum);
    // On the disk before the lease, which then holds only for what is added.
    compose_ahead(job.parts, job.fp_out);
    if (text_sync(job.fp_out) != 0) {
        drop_new_listing(run, dir, job);
        return {};
    }
    unique_fd old;
    if (folder_open_file(dir, job.p.listfile, old) != 0)
        return leave_listing(run, dir, job, changed_format);
    int lease_err = lease_take(old.fd);
    if (lease_err == EAGAIN) {
        if (retried)
            return leave_listing(run, dir, job, held_format);
        replacement r;
        r.held = true;
        return r;
    }
    bool leased = lease_err == 0;
    if (!leased && job.made.uid != job.seen.state.uid)
        return protect_listing(run, dir, job, sum);
    // checked
    if (compare_open_listing(old.fd, job.seen, true) == listing_now::changed)
        return leave_listing(run, dir, job, changed_format);
    keep_attributes(run, job, old);
    std::string added;
    if (int err = read_tail(old.fd, added_from(job), added); err != 0) {
        log_line(run.log, "! Unable to read %s file: %s. The directory is left as it was.\n",
                 {job.p.filename, dos_error_text(err)});
        discard_temp(dir, job.p, job.fp_out);
        return {};
    }
    // A writer was at work on the listing during the pass where it held the listing open,
    // or added to it, or where no lease can tell: what it writes next may carry on the
    // listing's last line.
    bool grown = added_from(job) + static_cast<std::int64_t>(added.size()) > job.seen.read_end;
    bool keep_open = retried || grown || !leased;
    compose_listing(run, job.parts, added, {keep_open, !leased}, job.fp_out, sum);
    if (int remove_err = folder_removable(dir, job.p.listfile); remove_err != 0) {
        console_error("remove: %s\n", {dos_error_text(remove_err)});
        report_not_replaced(run, dir, job.p, remove_err, EEXIST);
        text_close(job.fp_out);
        return {};
    }
    file_state fresh;
    if (!force_new_listing(run, dir, job, fresh))
        return {};
    // complete
    if (!owner_kept(job))
        report_owner(run, job);
    replacement r = swap_in(run, dir, job, old, leased, fresh, added_from(job) + static_cast<std::int64_t>(added.size()));
    r.added = r.done && (grown || (job.parts.open_end && keep_open));
    return r;
}

void leave_held(run_state& run, folder& dir, listing_job& job)
{
    leave_listing(run, dir, job, held_format);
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
