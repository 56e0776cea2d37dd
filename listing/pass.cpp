#include "listing/pass.h"

#include <algorithm>
#include <cerrno>

#include "config/values.h"
#include "dos/files.h"
#include "dos/folder.h"
#include "dos/path.h"
#include "listing/area_folders.h"
#include "listing/first_read.h"
#include "listing/reader.h"
#include "listing/replace.h"
#include "listing/reread.h"
#include "listing/rewrite.h"
#include "listing/scan.h"

namespace {

// A listing, temporary listing or target that is a symbolic link is not the area's
// own file: reading it could publish a file from anywhere, and writing it would
// replace the link. Says so and returns true for the first one found.
bool has_link(run_state& run, const folder& lf, const pass_paths& p)
{
    for (const std::string& name : {p.listfile, p.temp, p.newname}) {
        if (folder_is_link(lf, name)) {
            log_line(run.log, "! %s is a symbolic link, so the directory is left as it was.\n", {p.list_dir + name});
            return true;
        }
    }
    return false;
}

// The switches an area is worked by where nothing may be written: those of a run
// without switches, which only reports.
run_settings reporting_only(run_settings s)
{
    s.killold = s.dupe = s.miss = s.adopt = false;
    return s;
}

// Opens the temporary listing, or an output that keeps nothing where the area is
// read-only. False, after saying so, when it cannot be opened.
bool open_temp(run_state& run, folder& lf, const pass_paths& p, bool read_only, text_out& fp_out)
{
    if (read_only) {
        text_open_discard(fp_out);
        return true;
    }
    std::string host = folder_host_name(lf, p.temp);
    if (int err = text_create_at(lf.dir_fd.fd, host.empty() ? p.temp : host, fp_out); err != 0) {
        console_line("Unable to open temporary file %s...\n", {p.temppath});
        log_line(run.log, "! Unable to open %s temp file...\n", {p.temppath});
        log_line(run.log, "! %s: %s. The directory is left as it was.\n", {p.temppath, dos_error_text(err)});
        return false;
    }
    folder_add(lf, p.temp);
    return true;
}

// A directory as the log names it: the current one as ".".
std::string shown_dir(const std::string& dir)
{
    return dir.empty() ? std::string(".") : dir;
}

// "1 comment line", "2 comment lines".
std::string count_of(std::uint64_t n, const char* one, const char* more)
{
    return std::to_string(n) + " " + (n == 1 ? one : more);
}

// Names the files the scan cannot see, whose names DOS cannot hold: a sysop who wonders
// why a file is never listed learns it here.
void report_unseen(run_state& run, const dir_entry& entry, const folder& dir)
{
    constexpr size_t most = 10;
    std::vector<std::string> names;
    size_t n = folder_unseen(dir, most, names);
    if (n == 0)
        return;
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "\"" : ", \"") + name + "\"";
    if (n > names.size())
        list += " and " + std::to_string(n - names.size()) + " more";
    log_line(run.log, "~ Files of %s not seen, since their names are no DOS names: %s.\n",
             {shown_dir(entry.cfg_dir), list});
}

// The copy: the listing read once more, from its start, into the new listing. False,
// after saying so, when it cannot be read; `seen` gets what was read, `moved` whether
// the copy found named lines in other places than the first read.
bool copy_step(run_state& run, const run_settings& s, const folder& lf, const pass_paths& p,
               listing_table& table, text_out& fp_out, area_summary* sum, listing_seen& seen, bool& moved)
{
    text_in in;
    int err = folder_open_text(lf, p.listfile, in);
    if (err != 0) {
        console_line("Unable to open files.bbs file...\n");
        log_line(run.log, "! Unable to open %s file...\n", {p.filename});
    }
    if (err == ENOENT) {
        // A listing that is not there is an empty one, read to its end.
        moved = !table.files.empty();
        if (sum != nullptr)
            note_listing_end(*sum, true, !moved);
        return true;
    }
    if (err != 0) {
        log_line(run.log, "! %s: %s. The directory is left as it was.\n", {p.filename, dos_error_text(err)});
        return false;
    }
    seen.exists = fd_state(in.fd.fd, seen.state) == 0;
    in.digesting = true;
    copy_result got = copy_listing(run, s, table, in, fp_out, sum);
    seen.read_end = in.consumed;
    seen.digest = digest_value(in.digest);
    moved = got.moved;
    if (s.verbose)
        log_line(run.log, "~ Kept %s and %s in %s.\n",
                 {count_of(got.comments, "comment line", "comment lines"),
                  count_of(got.foreign, "line naming no DOS file", "lines naming no DOS file"),
                  p.filename});
    if (got.err != 0) {
        log_line(run.log, "! Unable to read %s file: %s. The directory is left as it was.\n",
                 {p.filename, dos_error_text(got.err)});
        return false;
    }
    return true;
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

// Adopts the unlisted files and puts the new listing in place: over the listing in
// WRITE mode, as the target otherwise; in a read-only area nowhere. Returns whether it
// replaced the listing; `added` as for replace_listing.
bool write_new_listing(run_state& run, const run_settings& s, const dir_entry& entry, const listing_table& table,
                       const dir_list& dl, area_folders& a, const pass_paths& p, const listing_seen& seen,
                       bool read_only, text_out& fp_out, area_summary* sum, bool& added)
{
    folder& lf = listing_folder(a);
    adopt_files(run, s, entry, table, dl, a.dir, fp_out, sum);
    if (read_only)
        return false;
    keep_owner(run, p, seen, fp_out);
    if (writes_listing(p))
        return replace_listing(run, lf, p, seen, fp_out, added);
    if (!finish_temp(run, p, fp_out)) {
        discard_temp(lf, p, fp_out);
    } else if (compare_listing(lf, p.listfile, seen) == listing_now::changed) {
        // Rewritten while the copy read it, the copy may hold pieces of two listings.
        discard_temp(lf, p, fp_out);
        log_changed(run, p, false);
    } else if (commit_listing(run, lf, p)) {
        log_line(run.log, "# Writing %s to %s.\n", {p.temppath, p.newpath});
    }
    return false;
}

// The lists show the listing that stands after the pass: where the copy found other
// lines than the first read, or the listing changed after the copy, it is read once
// more for them.
void finish_summary(run_state& run, const folder& lf, const pass_paths& p, const listing_table& table,
                    const listing_seen& seen, bool added, area_summary& sum)
{
    if (sum.replaced ? added || header_differs(sum) : compare_listing(lf, p.listfile, seen) != listing_now::as_read)
        note_listing_changed(sum);
    if (reread_wanted(sum))
        reread_for_lists(run, lf, p, table, sum);
}

// An area another run is working on is left to it; the lists show its listing as it
// stands, which that run replaces in one step.
void show_held_area(run_state& run, const dir_entry& entry, area_folders& a, const pass_paths& p,
                    area_summary& sum)
{
    if (read_area_folders(a) != 0)
        return;
    dir_entry unaged = entry;
    unaged.cfg_day.clear();
    listing_table table;
    dir_list dl;
    scan_dir(run, reporting_only(run.cfg.settings), unaged, a.dir, table, dl);
    start_summary(sum, dl);
    reread_for_lists(run, listing_folder(a), p, table, sum);
}

// Whether nothing may be written in the area, and `which` directory is read-only. A
// CD-ROM area's own directory is never written, and its listing only where a FileList
// line puts it in another.
bool read_only_area(const dir_entry& entry, const area_folders& a, const pass_paths& p, std::string& which)
{
    if (a.apart && folder_writable(a.other) != 0)
        which = p.list_dir;
    else if (a.apart ? !entry.cd && folder_writable(a.dir) != 0 : entry.cd || folder_writable(a.dir) != 0)
        which = entry.cfg_dir;
    else
        return false;
    return true;
}

}  // namespace

void process_dir(run_state& run, const dir_entry& entry, area_summary* sum)
{
    const run_settings& cfg = run.cfg.settings;
    pass_paths p;
    std::string why;
    if (!paths_of(entry, cfg, p, why)) {
        log_line(run.log, "! FileList %s: %s. The area is left as it was.\n", {entry.file_list, why});
        return;
    }
    int which = 0;
    if (const dir_entry* other = sharing_area(run, entry, which)) {
        log_line(run.log, "! %s is a listing file of %s too, so the area is left as it was.\n",
                 {listing_file(p, which), shown_dir(other->cfg_dir)});
        return;
    }
    area_folders a;
    listing_table table;
    first_read first;
    int dir_err = open_area_folders(entry, p, a);
    if (dir_err == EWOULDBLOCK) {
        log_line(run.log, "! %s: another run is working on this area. It is left to that run.\n",
                 {shown_dir(entry.cfg_dir)});
        if (sum != nullptr)
            show_held_area(run, entry, a, p, *sum);
        return;
    }
    if (dir_err == 0)
        dir_err = read_area(a, p, table, first);
    if (dir_err != 0) {
        console_line("Unable to open temporary file %s...\n", {p.temppath});
        log_line(run.log, "! Unable to open %s temp file...\n", {p.temppath});
        log_line(run.log, "! %s: %s. The directory is left as it was.\n", {a.listing_failed ? p.list_dir : entry.cfg_dir, dos_error_text(dir_err)});
        return;
    }
    folder& lf = listing_folder(a);
    if (has_link(run, lf, p))
        return;
    std::string read_only_dir;
    bool read_only = read_only_area(entry, a, p, read_only_dir);
    run_settings s = read_only ? reporting_only(cfg) : cfg;
    // Nothing is deleted on a CD-ROM: old files are only reported.
    if (entry.cd)
        s.killold = false;
    bool put = false;
    if (!read_only && !finish_interrupted_commit(run, lf, p, put))
        return;
    if (put && writes_listing(p) && read_area(a, p, table, first) != 0)
        return;
    text_out fp_out;
    if (!open_temp(run, lf, p, read_only, fp_out))
        return;
    if (!report_first_read(run, entry, p, first)) {
        discard_temp(lf, p, fp_out);
        return;
    }
    if (read_only)
        log_line(run.log, "! %s is read-only: its findings are only reported, and nothing was written there.\n",
                 {shown_dir(read_only_dir)});
    find_dupes(run, s, table);

    dir_list dl;
    scan_dir(run, s, entry, a.dir, table, dl);
    report_unseen(run, entry, a.dir);
    if (sum != nullptr)
        start_summary(*sum, dl);

    listing_seen seen;
    bool moved = false;  // the copy found lines in other places than the first read
    bool added = false;  // the new listing got lines appended after the copy
    if (!copy_step(run, s, lf, p, table, fp_out, sum, seen, moved)) {
        discard_temp(lf, p, fp_out);
        return;
    }
    if (!read_only && moved && removes_duplicates(table)) {
        // The duplicates to drop were found at the places of the first read's lines,
        // which now hold others: dropping by them could lose a line the BBS wrote.
        discard_temp(lf, p, fp_out);
        log_changed(run, p, writes_listing(p));
    } else {
        bool replaced =
            write_new_listing(run, s, entry, table, dl, a, p, seen, read_only, fp_out, sum, added);
        // The one flag that says which listing stands after the pass, for the file
        // lists: the new one only where it replaced the listing itself.
        if (sum != nullptr)
            sum->replaced = replaced;
    }
    if (sum != nullptr)
        finish_summary(run, lf, p, table, seen, added, *sum);
}
