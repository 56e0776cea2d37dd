#include "listing/pass.h"

#include <cerrno>

#include "config/values.h"
#include "dos/file_state.h"
#include "dos/files.h"
#include "dos/folder.h"
#include "dos/path.h"
#include "listing/reader.h"
#include "listing/reread.h"
#include "listing/rewrite.h"
#include "listing/scan.h"

namespace {

struct pass_paths {
    std::string temppath;  // the temporary listing, as the messages name it
    std::string filename;  // the listing
    std::string newpath;   // the target
};

// Opens the listing. A listing that does not exist reads as an empty one; false when
// it exists but cannot be read, or is no file.
bool open_listing(run_state& run, const folder& dir, const pass_paths& p, text_in& fp_in, bool again)
{
    int err = text_open_read(folder_path(dir, run.cfg.settings.listfile), fp_in);
    if (err == 0)
        return true;
    if (again)
        console_line("Unable to open files.bbs file...\n");
    log_line(run.log, "! Unable to open %s file...\n", {p.filename});
    if (err == ENOENT) {
        fp_in = text_in{};
        return true;
    }
    log_line(run.log, "! %s: %s. The directory is left as it was.\n", {p.filename, dos_error_text(err)});
    return false;
}

// Reads the listing through `read`; false after a read error, which is reported.
template <typename Read>
bool read_whole(run_state& run, const pass_paths& p, text_in& fp_in, Read read)
{
    if (!fp_in.fd.open())
        return true;
    int err = read(fp_in);
    fp_in = text_in{};
    if (err == 0)
        return true;
    log_line(run.log, "! Unable to read %s file: %s. The directory is left as it was.\n",
             {p.filename, dos_error_text(err)});
    return false;
}

// Drops the temporary listing of a pass that puts nothing in place.
void discard_temp(folder& dir, text_out& fp_out)
{
    text_close(fp_out);
    folder_remove(dir, temp_name);
}

// The listing as the pass read it for the last time: the new listing is made of it.
struct listing_seen {
    bool exists = false;
    file_state state;          // once the pass had read it to its end
    std::int64_t read_end = 0;  // the bytes read; what lies beyond came later
};

listing_seen seen_of(const text_in& in)
{
    listing_seen seen;
    seen.exists = in.fd.open() && fd_state(in.fd.fd, seen.state) == 0;
    seen.read_end = in.consumed;
    return seen;
}

// Whether the listing is still the file the pass read, unchanged; `now` is then open
// on it, for what may be added to it before the commit.
bool listing_unchanged(run_state& run, const folder& dir, const listing_seen& seen, unique_fd& now)
{
    int err = folder_open_file(dir, run.cfg.settings.listfile, now);
    if (!seen.exists)
        return err == ENOENT;
    file_state state;
    return err == 0 && fd_state(now.fd, state) == 0 && same_file_unchanged(state, seen.state);
}

// Gives the new listing the owner, group and mode of the listing, and says so when the
// owner cannot be kept.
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

// Closes the temporary listing; false, after reporting it, when any write to it failed.
bool finish_temp(run_state& run, const pass_paths& p, text_out& fp_out)
{
    if (int err = text_close(fp_out); err != 0) {
        log_line(run.log, "! Unable to write %s temp file: %s. Nothing was put in place.\n",
                 {p.temppath, dos_error_text(err)});
        return false;
    }
    return true;
}

// Puts the temporary listing in place of the target by one rename over it, so that
// the target's name never stands empty. The error output gets each step that fails,
// the delete that the rename stands for and the rename; the log, which is what a
// sysop reads, gets why the new listing did not reach its place. A target that is not
// there yet is no failure.
bool commit_listing(run_state& run, folder& dir, const pass_paths& p)
{
    int remove_err = 0;
    int err = folder_replace(dir, temp_name, run.cfg.settings.newname, remove_err);
    if (remove_err != 0)
        console_error("remove: %s\n", {dos_error_text(remove_err)});
    if (err == 0)
        return true;
    console_error("rename: %s\n", {dos_error_text(err)});
    int cause = remove_err != 0 && remove_err != ENOENT ? remove_err : err;
    if (folder_has_file(dir, temp_name))
        log_line(run.log, "! Unable to replace %s: %s. The new listing waits as %s.\n",
                 {p.newpath, dos_error_text(cause), p.temppath});
    else
        log_line(run.log, "! Unable to replace %s: %s. The new listing is lost: %s is gone.\n",
                 {p.newpath, dos_error_text(cause), p.temppath});
    return false;
}

// In WRITE mode the listing the BBS writes to is replaced. The new listing is on the
// disk before it takes the listing's name, and the name after. It replaces the listing
// only if that is still the file the pass read, and whatever the BBS appended to it in
// the moment between that check and the rename is appended to the new listing too.
// Returns whether the new listing took the listing's place; `added` says whether it
// got lines the BBS appended meanwhile.
bool replace_listing(run_state& run, folder& dir, const pass_paths& p, const listing_seen& seen,
                     text_out& fp_out, bool& added)
{
    if (int err = text_sync(fp_out); err != 0) {
        finish_temp(run, p, fp_out);
        discard_temp(dir, fp_out);
        return false;
    }
    unique_fd old_listing;
    if (!listing_unchanged(run, dir, seen, old_listing)) {
        discard_temp(dir, fp_out);
        log_line(run.log, "! %s changed during the pass and was left as it was; the next run takes it.\n",
                 {p.filename});
        return false;
    }
    if (!commit_listing(run, dir, p)) {
        text_close(fp_out);
        return false;
    }
    if (old_listing.open())
        added = text_append_from(fp_out, old_listing.fd, seen.read_end) > 0;
    int err = text_sync(fp_out);
    if (int close_err = text_close(fp_out); err == 0)
        err = close_err;
    if (err != 0)
        log_line(run.log, "! Unable to add to %s what was appended to the old listing meanwhile: %s.\n",
                 {p.newpath, dos_error_text(err)});
    if (int sync_err = folder_sync(dir); sync_err != 0)
        log_line(run.log, "! Unable to force %s to the disk: %s.\n", {p.newpath, dos_error_text(sync_err)});
    log_line(run.log, "# Writing %s to %s.\n", {p.temppath, p.newpath});
    return true;
}

// A run killed after writing the new listing and before its rename, where there was
// no target yet (or an earlier version of this program, which deleted the target
// before the rename), leaves the new listing under the temporary name only; opening
// the temporary file would empty it. So a temporary file without a target is first
// put in place; a directory of that name is no listing and is left where it is. False,
// after saying so, when that fails: the area is then left as it is.
bool finish_interrupted_commit(run_state& run, folder& dir, const pass_paths& p)
{
    if (folder_has(dir, run.cfg.settings.newname) || !folder_has_file(dir, temp_name))
        return true;
    if (int err = folder_rename(dir, temp_name, run.cfg.settings.newname); err != 0) {
        log_line(run.log, "! Unable to put %s in place as %s: %s. The directory is left as it was.\n",
                 {p.temppath, p.newpath, dos_error_text(err)});
        return false;
    }
    log_line(run.log, "# Writing %s to %s, left there by an interrupted run.\n", {p.temppath, p.newpath});
    return true;
}

// Adopts the unlisted files and puts the new listing in place: over the listing in
// WRITE mode, as the target otherwise. Returns whether it replaced the listing; `added`
// as for replace_listing.
bool write_new_listing(run_state& run, const dir_entry& entry, const listing_table& table, const dir_list& dl,
                       folder& dir, const pass_paths& p, const listing_seen& seen, text_out& fp_out,
                       area_summary* sum, bool& added)
{
    const run_settings& s = run.cfg.settings;
    adopt_files(run, entry, table, dl, dir, fp_out, sum);
    keep_owner(run, p, seen, fp_out);
    if (same_dos_name(s.newname, s.listfile))
        return replace_listing(run, dir, p, seen, fp_out, added);
    if (!finish_temp(run, p, fp_out))
        discard_temp(dir, fp_out);
    else if (commit_listing(run, dir, p))
        log_line(run.log, "# Writing %s to %s.\n", {p.temppath, p.newpath});
    return false;
}

// The lists show the listing that stands after the pass: where the copy found other
// lines than the first read, or the BBS changed the listing after the copy, it is read
// once more for them.
void finish_summary(run_state& run, const folder& dir, const pass_paths& p, const listing_table& table,
                    const listing_seen& seen, bool added, area_summary& sum)
{
    unique_fd now;
    if (sum.replaced ? added : !listing_unchanged(run, dir, seen, now))
        note_listing_changed(sum);
    if (reread_wanted(sum))
        reread_for_lists(run, dir, p.filename, table, sum);
}

// Whether the copy drops any line as a duplicate: the duplicate check's marks count
// only for files that are present.
bool removes_duplicates(const listing_table& table)
{
    for (size_t i = 0; i < table.files.size(); ++i) {
        if (!kept_by_dupes(table, i) && table.names.uses[table.use[i]].present)
            return true;
    }
    return false;
}

}  // namespace

void process_dir(run_state& run, const dir_entry& entry, area_summary* sum)
{
    const run_settings& s = run.cfg.settings;
    pass_paths p{entry.cfg_dir + temp_name, entry.cfg_dir + s.listfile, entry.cfg_dir + s.newname};

    folder dir;
    int dir_err = folder_open(entry.cfg_dir, dir);
    if (dir_err == EWOULDBLOCK) {
        log_line(run.log, "! %s: another run is working on this area. It is left to that run.\n",
                 {entry.cfg_dir.empty() ? std::string(".") : entry.cfg_dir});
        return;
    }
    if (dir_err == 0 && !finish_interrupted_commit(run, dir, p))
        return;
    text_out fp_out;
    int temp_err = dir_err != 0 ? dir_err : text_open_write(folder_path(dir, temp_name), open_mode::truncate, fp_out);
    if (temp_err != 0) {
        console_line("Unable to open temporary file %s...\n", {p.temppath});
        log_line(run.log, "! Unable to open %s temp file...\n", {p.temppath});
        log_line(run.log, "! %s: %s. The directory is left as it was.\n",
                 {dir_err != 0 ? entry.cfg_dir : p.temppath, dos_error_text(temp_err)});
        return;
    }
    folder_add(dir, temp_name);

    text_in fp_in;
    if (!open_listing(run, dir, p, fp_in, false)) {
        discard_temp(dir, fp_out);
        return;
    }
    if (s.verbose)
        log_line(run.log, "~ Reading file listing: %s...\n", {p.filename});
    if (!s.quiet)
        console_line("Reading file listing: %s...\n", {p.filename});
    if (s.killold)
        log_line(run.log, "~ Killing files old %d days old.\n", {read_int(entry.cfg_day)});

    listing_table table;
    // Sized once: the table takes the names of the listing and of the directory, and
    // a listing names about as many files as its directory holds.
    reserve_names(table.names, dir.entries.size());
    if (!read_whole(run, p, fp_in, [&](text_in& in) { return read_listing(in, table); })) {
        discard_temp(dir, fp_out);
        return;
    }
    find_dupes(run, table);

    dir_list dl;
    scan_dir(run, entry, dir, table, dl);
    if (sum != nullptr)
        start_summary(*sum, dl);

    listing_seen seen;
    bool moved = false;  // the copy found lines in other places than the first read
    bool added = false;  // the new listing got lines the BBS appended after the copy
    bool copied = open_listing(run, dir, p, fp_in, true);
    if (copied && !fp_in.fd.open()) {
        // A listing that is not there is an empty one, read to its end.
        moved = !table.files.empty();
        if (sum != nullptr)
            note_listing_end(*sum, true, !moved);
    }
    copied = copied && read_whole(run, p, fp_in, [&](text_in& in) {
        copy_result got = copy_listing(run, table, in, fp_out, sum);
        seen = seen_of(in);
        moved = got.moved;
        return got.err;
    });
    if (!copied) {
        discard_temp(dir, fp_out);
        return;
    }
    if (moved && removes_duplicates(table)) {
        // The duplicates to drop were found at the places of the first read's lines,
        // which now hold others: dropping by them could lose a line the BBS wrote.
        discard_temp(dir, fp_out);
        if (same_dos_name(s.newname, s.listfile))
            log_line(run.log, "! %s changed during the pass and was left as it was; the next run takes it.\n",
                     {p.filename});
        else
            log_line(run.log, "! %s changed during the pass, so %s was not written; the next run writes it.\n",
                     {p.filename, p.newpath});
    } else {
        bool replaced = write_new_listing(run, entry, table, dl, dir, p, seen, fp_out, sum, added);
        // The one flag that says which listing stands after the pass, for the file
        // lists: the new one only where it replaced the listing itself.
        if (sum != nullptr)
            sum->replaced = replaced;
    }
    if (sum != nullptr)
        finish_summary(run, dir, p, table, seen, added, *sum);
}
