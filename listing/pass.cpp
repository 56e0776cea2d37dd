#include "listing/pass.h"

#include <cerrno>

#include "config/values.h"
#include "dos/files.h"
#include "dos/folder.h"
#include "dos/path.h"
#include "listing/reader.h"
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

// Puts the temporary listing in place of the target: delete, then rename, since a
// rename never replaces a file. The error output gets each failing step; the log,
// which is what a sysop reads, gets why the new listing did not reach its place: a
// target that could not be deleted, or else the rename itself. A target that is not
// there yet is no failure. Returns whether the new listing reached its place.
bool commit_listing(run_state& run, folder& dir, const pass_paths& p)
{
    int remove_err = folder_remove(dir, run.cfg.settings.newname);
    if (remove_err != 0)
        console_error("remove: %s\n", {dos_error_text(remove_err)});
    if (int err = folder_rename(dir, temp_name, run.cfg.settings.newname); err != 0) {
        console_error("rename: %s\n", {dos_error_text(err)});
        int cause = remove_err != 0 && remove_err != ENOENT ? remove_err : err;
        log_line(run.log, "! Unable to replace %s: %s. The new listing waits as %s.\n",
                 {p.newpath, dos_error_text(cause), p.temppath});
        return false;
    }
    log_line(run.log, "# Writing %s to %s.\n", {p.temppath, p.newpath});
    return true;
}

// Closes the temporary listing; false, after reporting it, when any write to it failed.
// When the listing itself is the target it goes to the disk first, so that a crash
// between the delete and the rename leaves the whole new listing behind.
bool finish_temp(run_state& run, const pass_paths& p, text_out& fp_out, bool replaces_listing)
{
    int err = replaces_listing ? text_sync(fp_out) : 0;
    int close_err = text_close(fp_out);
    if (err == 0)
        err = close_err;
    if (err == 0)
        return true;
    log_line(run.log, "! Unable to write %s temp file: %s. Nothing was put in place.\n",
             {p.temppath, dos_error_text(err)});
    return false;
}

// In WRITE mode a crash between deleting the listing and the rename leaves the whole
// new listing under the temporary name only; opening the temporary file would empty
// it. So a temporary file without a target is first put in place; a directory of
// that name is no listing and is left where it is. False, after saying so, when that
// fails: the area is then left as it is.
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

}  // namespace

void process_dir(run_state& run, const dir_entry& entry, area_summary* sum)
{
    const run_settings& s = run.cfg.settings;
    pass_paths p{entry.cfg_dir + temp_name, entry.cfg_dir + s.listfile, entry.cfg_dir + s.newname};

    folder dir;
    int dir_err = folder_open(entry.cfg_dir, dir);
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
        start_summary(*sum, table, dl);

    bool copied = open_listing(run, dir, p, fp_in, true) &&
                  read_whole(run, p, fp_in,
                             [&](text_in& in) { return copy_listing(run, table, in, fp_out, sum); });
    if (!copied) {
        discard_temp(dir, fp_out);
        return;
    }
    adopt_files(run, table, dl, dir, fp_out, sum);

    bool replaces_listing = same_dos_name(s.newname, s.listfile);
    if (!finish_temp(run, p, fp_out, replaces_listing)) {
        discard_temp(dir, fp_out);
        return;
    }
    bool committed = commit_listing(run, dir, p);
    // The one flag that says which listing stands after the pass, for the file lists:
    // the new one only where it replaced the listing itself.
    if (sum != nullptr)
        sum->replaced = committed && replaces_listing;
}
