#include "listing/pass.h"

#include <cerrno>

#include "dos/files.h"
#include "dos/folder.h"
#include "dos/path.h"
#include "listing/area_folders.h"
#include "listing/first_read.h"
#include "listing/kept.h"
#include "listing/reader.h"
#include "listing/replace.h"
#include "listing/reread.h"
#include "listing/rewrite.h"
#include "listing/scan.h"

namespace {

// What one area's pass works with, from its first step to its last. process_dir owns
// it and hands it to each step in turn; each step fills in what the next ones need.
struct area_pass {
    area_pass(run_state& r, const dir_entry& e, area_summary* summary) : run(r), entry(e), sum(summary) {}

    run_state& run;
    const dir_entry& entry;
    area_summary* sum;  // what the file lists need of the area, where they show it; else nullptr

    listing_job job;      // the listing, the new listing beside it, and what the copy saw
    area_folders a;       // the area's directory and the listing's, locked
    listing_table table;  // the listing's named lines, from its first read, and the directory's names
    first_read first;     // how that read went
    dir_list dl;          // the directory's files, from the scan

    // How the area is worked. Where nothing may be written there, `read_only`, with
    // `read_only_dir` the directory that is read-only, and the switches those of a run
    // without switches, which only reports.
    run_settings s;
    bool read_only = false;
    std::string read_only_dir;

    bool moved = false;  // the copy found named lines in other places than the first read
    replacement put;     // what the replacement of the listing did, in WRITE mode
};

// "1 comment line", "2 comment lines".
std::string count_of(std::uint64_t n, const char* one, const char* more)
{
    return std::to_string(n) + " " + (n == 1 ? one : more);
}

// What the console and the log say where the temporary listing cannot be made: `what`
// failed, the temporary listing or the directory that would hold it, with `err`.
void report_no_temp(run_state& run, const pass_paths& p, const std::string& what, int err)
{
    console_line("Unable to open temporary file %s...\n", {p.temppath});
    log_line(run.log, "! Unable to open %s temp file...\n", {p.temppath});
    log_line(run.log, "! %s: %s. The directory is left as it was.\n", {what, dos_error_text(err)});
}

// The switches an area is worked by where nothing may be written: those of a run
// without switches, which only reports.
run_settings reporting_only(run_settings s)
{
    s.killold = s.dupe = s.miss = s.adopt = false;
    return s;
}

// A listing, temporary listing or target that is a symbolic link is not the area's
// own file: reading it could publish a file from anywhere, and writing it would
// replace the link. Says so and returns true for the first one found.
bool has_link(run_state& run, const folder& lf, const pass_paths& p)
{
    for (const std::string* name : {&p.listfile, &p.temp, &p.newname}) {
        // With WRITE the target is the listing, looked at already.
        if (name == &p.newname && same_dos_name(p.newname, p.listfile))
            continue;
        if (folder_is_link(lf, *name)) {
            log_line(run.log, "! %s is a symbolic link, so the directory is left as it was.\n", {p.list_dir + *name});
            return true;
        }
    }
    return false;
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

// An area another run is working on is left to it; the lists show its listing as it
// stands, which that run replaces in one step.
void show_held_area(area_pass& pass, area_summary& sum)
{
    if (read_area_folders(pass.a) != 0)
        return;
    dir_entry unaged = pass.entry;
    unaged.cfg_day.clear();
    scan_dir(pass.run, reporting_only(pass.run.cfg.settings), unaged, pass.a.dir, pass.table, pass.dl);
    start_summary(sum, pass.dl, pass.table);
    reread_for_lists(pass.run, listing_folder(pass.a), pass.job.p, pass.table, sum);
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

// The steps of the pass, in their order. One that returns false has said why, and the
// area is left as it was.

// Where the area's listing is, and the names of the files beside it. Not where a
// FileList line names none that can be worked, nor where another area shares one of
// these files.
bool find_listing(area_pass& pass)
{
    std::string why;
    if (!paths_of(pass.entry, pass.run.cfg.settings, pass.job.p, why)) {
        log_line(pass.run.log, "! FileList %s: %s. The area is left as it was.\n", {pass.entry.file_list, why});
        return false;
    }
    int which = 0;
    if (const dir_entry* other = sharing_area(pass.run, pass.entry, which)) {
        log_line(pass.run.log, "! %s is a listing file of %s too, so the area is left as it was.\n",
                 {listing_file(pass.job.p, which), shown_dir(other->cfg_dir)});
        return false;
    }
    return true;
}

// Locks the area against every other run and reads its listing, then its directories
// (read_area). An area another run holds is left to it.
bool lock_and_read_area(area_pass& pass)
{
    int err = open_area_folders(pass.entry, pass.job.p, pass.a);
    if (err == EWOULDBLOCK) {
        report_other_run(pass.run, pass.entry);
        if (pass.sum != nullptr)
            show_held_area(pass, *pass.sum);
        return false;
    }
    if (err == 0)
        err = read_area(pass.a, pass.job.p, pass.table, pass.first);
    if (err != 0) {
        report_no_temp(pass.run, pass.job.p, pass.a.listing_failed ? pass.job.p.list_dir : pass.entry.cfg_dir, err);
        return false;
    }
    return true;
}

// How the area may be worked: not at all where one of its listing files is a symbolic
// link; where nothing may be written, only as a run without switches works it; on a
// CD-ROM, without deleting.
bool choose_mode(area_pass& pass)
{
    if (has_link(pass.run, listing_folder(pass.a), pass.job.p))
        return false;
    pass.read_only = read_only_area(pass.entry, pass.a, pass.job.p, pass.read_only_dir);
    pass.s = pass.read_only ? reporting_only(pass.run.cfg.settings) : pass.run.cfg.settings;
    // Nothing is deleted on a CD-ROM: old files are only reported. An area over another
    // one's directory ages nothing.
    if (pass.entry.cd || !pass.entry.owns_files)
        pass.s.killold = false;
    return true;
}

// Finishes what a run killed during its replacement left: a new listing under the
// temporary name alone is put in place, and what a BBS wrote to a listing kept beside
// the listing is added to it (listing/kept.h). Where the listing changed so, the area is
// read anew.
bool finish_interrupted_run(area_pass& pass)
{
    if (pass.read_only)
        return true;
    folder& lf = listing_folder(pass.a);
    bool reread = false;
    switch (finish_interrupted_commit(pass.run, lf, pass.job.p)) {
    case interrupted_commit::none:
        break;
    case interrupted_commit::finished:
        reread = writes_listing(pass.job.p);
        break;
    case interrupted_commit::failed:
        return false;
    }
    reread = settle_left_files(pass.run, lf, pass.job.p) || reread;
    return !reread || read_area(pass.a, pass.job.p, pass.table, pass.first) == 0;
}

// Opens the temporary listing, or an output that keeps nothing where the area is
// read-only.
bool open_temp(area_pass& pass)
{
    if (pass.read_only) {
        text_open_discard(pass.job.fp_out);
        return true;
    }
    folder& lf = listing_folder(pass.a);
    std::string host = folder_host_name(lf, pass.job.p.temp);
    if (int err = text_create_at(lf.dir_fd.fd, host.empty() ? pass.job.p.temp : host, pass.job.fp_out); err != 0) {
        report_no_temp(pass.run, pass.job.p, pass.job.p.temppath, err);
        return false;
    }
    folder_add(lf, pass.job.p.temp);
    return true;
}

// The area made ready for its pass: its listing found, the area locked and read, how
// it is worked chosen, an interrupted run's new listing put in place, the temporary
// listing opened.
bool open_area(area_pass& pass)
{
    return find_listing(pass) && lock_and_read_area(pass) && choose_mode(pass) && finish_interrupted_run(pass) &&
           open_temp(pass);
}

// Says what the listing's first read found, and that a read-only area is only reported.
bool report_listing(area_pass& pass)
{
    if (!report_first_read(pass.run, pass.s, pass.entry, pass.job.p, pass.first))
        return false;
    if (pass.read_only)
        log_line(pass.run.log, "! %s is read-only: its findings are only reported, and nothing was written there.\n",
                 {shown_dir(pass.read_only_dir)});
    return true;
}

// Reads the directory, ages its files, and says which it cannot see; the summary takes
// the files that stay.
void scan_area(area_pass& pass)
{
    scan_dir(pass.run, pass.s, pass.entry, pass.a.dir, pass.table, pass.dl);
    report_unseen(pass.run, pass.entry, pass.a.dir);
    if (pass.sum != nullptr)
        start_summary(*pass.sum, pass.dl, pass.table);
}

// The copy: the listing read once more, from its start, into the new listing.
bool copy_step(area_pass& pass)
{
    run_state& run = pass.run;
    const pass_paths& p = pass.job.p;
    text_in in;
    int err = folder_open_text(listing_folder(pass.a), p.listfile, in);
    if (err != 0) {
        console_line("Unable to open files.bbs file...\n");
        // A listing that was not there at the first read either has been said.
        if (err != ENOENT || pass.first.open_err != ENOENT)
            log_line(run.log, "! Unable to open %s file...\n", {p.filename});
    }
    if (err == ENOENT) {
        // A listing that is not there is an empty one, read to its end.
        pass.moved = !pass.table.files.empty();
        if (pass.sum != nullptr)
            note_listing_end(*pass.sum, true, !pass.moved);
        return true;
    }
    if (err != 0) {
        log_line(run.log, "! %s: %s. The directory is left as it was.\n", {p.filename, dos_error_text(err)});
        return false;
    }
    pass.job.seen.exists = fd_state(in.fd.fd, pass.job.seen.state) == 0;
    in.digesting = true;
    copy_result got = copy_listing(run, pass.s, pass.table, in, pass.job.fp_out, pass.job.parts, pass.sum);
    pass.job.seen.read_end = in.consumed;
    pass.job.seen.digest = digest_value(in.digest);
    pass.moved = got.moved;
    if (pass.s.verbose)
        log_line(run.log, "~ Kept %s and %s in %s.\n",
                 {count_of(got.comments, "comment line", "comment lines"),
                  count_of(got.foreign, "line naming no DOS file", "lines naming no DOS file"), p.filename});
    if (got.err != 0) {
        log_line(run.log, "! Unable to read %s file: %s. The directory is left as it was.\n",
                 {p.filename, dos_error_text(got.err)});
        return false;
    }
    return true;
}

// The listing and its duplicates reported, the directory scanned and aged, the listing
// copied into the temporary one. A step that fails gives the area up.
bool copy_area(area_pass& pass)
{
    if (!report_listing(pass))
        return false;
    find_dupes(pass.run, pass.s, pass.table);
    scan_area(pass);
    return copy_step(pass);
}

// Adopts the unlisted files and puts the new listing in place: over the listing in
// WRITE mode, as the target otherwise; in a read-only area nowhere.
void put_in_place(area_pass& pass)
{
    folder& lf = listing_folder(pass.a);
    listing_job& job = pass.job;
    if (!pass.read_only && pass.moved && removes_duplicates(pass.table)) {
        // The duplicates to drop were found at the places of the first read's lines,
        // which now hold others: dropping by them could lose a line the BBS wrote.
        discard_temp(lf, job.p, job.fp_out);
        log_changed(pass.run, job.p, writes_listing(job.p));
        return;
    }
    // Of several areas over one directory, the first adopts its files.
    if (pass.entry.owns_files)
        adopt_files(pass.run, pass.s, pass.entry, pass.table, pass.dl, pass.a.dir, job.parts);
    if (pass.read_only) {
        compose_as_read(pass.run, job.parts, job.fp_out, pass.sum);
        return;
    }
    keep_owner(pass.run, job);
    if (writes_listing(job.p)) {
        pass.put = replace_listing(pass.run, lf, job, pass.sum, false);
        return;
    }
    if (!owner_kept(job))
        report_owner(pass.run, job);
    compose_as_read(pass.run, job.parts, job.fp_out, pass.sum);
    write_beside(pass.run, lf, job);
}

// The lists show the listing that stands after the pass: the new one only where it
// replaced the listing itself. Where the copy found other lines than the first read,
// or that listing differs from what the copy read, it is read once more for them.
void finish_summary(const area_pass& pass, area_summary& sum)
{
    const folder& lf = listing_folder(pass.a);
    sum.replaced = pass.put.done;
    if (sum.replaced ? pass.put.added || header_differs(sum)
                     : compare_listing(lf, pass.job.p.listfile, pass.job.seen) != listing_now::as_read)
        note_listing_changed(sum);
    if (reread_wanted(sum))
        reread_for_lists(pass.run, lf, pass.job.p, pass.table, sum);
}

}  // namespace

// Once the temporary listing is open, a pass given up drops it: that is all there is to
// undo, since nothing of the pass is put in place before its copy is complete.
void process_dir(run_state& run, const dir_entry& entry, area_summary* sum, deferred_work& later)
{
    area_pass pass(run, entry, sum);
    if (!open_area(pass))
        return;
    if (!copy_area(pass)) {
        discard_temp(listing_folder(pass.a), pass.job.p, pass.job.fp_out);
        return;
    }
    put_in_place(pass);
    if (sum != nullptr)
        finish_summary(pass, *sum);
    defer_replacement(later, entry, pass.a, pass.job, pass.put);
}
