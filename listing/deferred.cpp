#include "listing/deferred.h"

#include <algorithm>
#include <cerrno>

#include "dos/clock.h"
#include "dos/file_state.h"
#include "dos/files.h"
#include "dos/folder.h"
#include "dos/lease.h"
#include "listing/kept.h"

namespace {

// How long the end of the run waits, at most, for the programs that have a listing or
// a kept file open for writing: a BBS appending an upload's line closes it at once, one
// asking a caller for the description may hold it for minutes.
constexpr int writers_wait_ms = 1000;
constexpr int wait_step_ms = 20;

// Each kept file open spares the end of the run a look at its area. A run keeps half
// the descriptors it may have open, past those it needs for the rest of its work (its
// log, the lists and their pages, an area's folders and files, the held listings), for
// kept files; the rest are looked up by name at the end of the run.
constexpr std::int64_t open_files_wanted = 65536;
constexpr std::int64_t open_files_for_work = 256;

// How long an open of the listing that a program began before the swap may take to
// reach the file it opens: no kept file is given up sooner after its swap.
constexpr int in_flight_ms = 2;

// A kept file or a held listing that another program may have open for writing, with
// the area locked: by `a` for a kept file, by the held replacement for a listing.
struct open_file {
    area_folders a;
    unique_fd fd;
    kept_listing* kept = nullptr;
    held_listing* held = nullptr;
    bool free = false;
    replacement put;  // what the held replacement did, tried once more
};

// Waits until in_flight_ms have passed since the swap made at `swap_ms`.
void give_in_flight_opens_time(std::int64_t swap_ms)
{
    std::int64_t since = dos_ms_now() - swap_ms;
    if (since < in_flight_ms)
        dos_sleep_ms(static_cast<int>(in_flight_ms - since));
}

// Whether no other program has the file open at `fd` for writing now.
bool free_now(int fd)
{
    int err = lease_take(fd);
    if (err == 0)
        lease_release(fd);
    return err != EAGAIN;
}

// Tries to finish with a kept file, its area locked in `dir`: the one named `name`, or
// where it has none, the one open at `nameless` of which the listing holds `bytes`.
// Where a program still writes to the kept file, or to the listing, that is said, and
// at the `last` try what it wrote so far is added to the listing, or kept for a later
// run; the rest is left to a later run, or, for a file without a name, lost.
settled settle(run_state& run, folder& dir, const pass_paths& p, const std::string& name, const unique_fd& nameless,
               std::int64_t bytes, bool last)
{
    if (!name.empty()) {
        settled s = settle_kept(run, dir, p, name);
        if (last && (s == settled::busy || s == settled::listing_busy))
            report_busy(run, p, name, s);
        return s;
    }
    if (!free_now(nameless.fd)) {
        if (!last)
            return settled::busy;
        log_line(run.log,
                 "! %s was replaced while another program held it open, on a file system that can neither swap two "
                 "files nor give one a second name: what it writes there from now on is lost.\n",
                 {p.filename});
    }
    return settle_nameless(run, dir, p, nameless, bytes, last);
}

// How a kept file mostly ends: no program wrote to it after the swap, and none has it
// open for writing, so it goes, without more ado. Returns whether it went.
bool let_go(const kept_listing& k)
{
    if (k.name.empty() || !k.old_fd.open() || lease_take(k.old_fd.fd) != 0)
        return false;
    // Under the lease, which no writer had: the file cannot grow meanwhile.
    file_state st;
    dev_t dev;
    ino_t ino;
    std::string path = k.host_dir + "/" + k.name;
    bool gone = fd_state(k.old_fd.fd, st) == 0 && st.size == k.old_bytes && path_file_id(path, dev, ino) == 0 &&
                dev == st.dev && ino == st.ino && !lease_broken(k.old_fd.fd) && path_remove(path) == 0;
    lease_release(k.old_fd.fd);
    return gone;
}

// The first try at a kept file: done, unless a program still writes to it or to the
// listing; then the area stays locked, and that file open, in `busy`. An area another
// run holds is left to that run, which finishes with the file as one an earlier run
// left.
void settle_first(run_state& run, kept_listing& k, std::vector<open_file>& busy)
{
    give_in_flight_opens_time(k.swapped_ms);
    if (let_go(k))
        return;
    open_file f;
    f.kept = &k;
    if (open_area_folders(*k.entry, k.p, f.a) != 0)
        return;
    folder& dir = listing_folder(f.a);
    settled s = settle(run, dir, k.p, k.name, k.old_fd, k.old_bytes, false);
    if (s == settled::listing_busy)
        folder_open_file(dir, k.p.listfile, f.fd);
    else if (s == settled::busy && !k.name.empty())
        folder_open_file(dir, k.name, f.fd);
    else if (s != settled::busy)
        return;
    busy.push_back(std::move(f));
}

// A held replacement gives the area's locks up until the end of the run, so that the
// run's other areas over its directories are worked meanwhile: its new listing takes a
// name of its own first, locked, which no pass takes for its temporary file and no other
// run removes. Where that cannot be, the area stays locked.
void unlock_held(held_listing& h)
{
    std::string name = h.job.p.kept_prefix + held_suffix;
    if (fd_lock(h.job.fp_out.fd.fd) != 0 || folder_rename(listing_folder(h.a), h.job.p.temp, name) != 0)
        return;
    h.job.p.temp = name;
    h.unlocked = true;
    unlock_area_folders(h.a);
}

// Tries a held replacement once more, its area locked again, or leaves the listing as
// it was where a program still has it open. An area another run took meanwhile is left
// to that run.
replacement retry_held(run_state& run, held_listing& h, bool free)
{
    folder& dir = listing_folder(h.a);
    if (h.unlocked && relock_area_folders(h.a) != 0) {
        report_other_run(run, *h.entry);
        discard_temp(dir, h.job.p, h.job.fp_out);
        return {};
    }
    fd_unlock(h.job.fp_out.fd.fd);
    if (!free) {
        leave_held(run, dir, h.job);
        return {};
    }
    return replace_listing(run, dir, h.job, nullptr, true);
}

// Waits, up to writers_wait_ms in all, until no other program has any of `files` open
// for writing.
void wait_for_writers(std::vector<open_file>& files)
{
    for (std::int64_t start = dos_ms_now();;) {
        bool waiting = false;
        for (open_file& f : files) {
            int fd = f.fd.open() || f.kept == nullptr ? f.fd.fd : f.kept->old_fd.fd;
            f.free = f.free || fd < 0 || free_now(fd);
            waiting = waiting || !f.free;
        }
        if (!waiting || dos_ms_now() - start >= writers_wait_ms)
            return;
        dos_sleep_ms(wait_step_ms);
    }
}

}  // namespace

deferred_work start_deferred()
{
    deferred_work w;
    w.kept_open_most = std::max<std::int64_t>(0, (allow_open_files(open_files_wanted) - open_files_for_work) / 2);
    return w;
}

void defer_replacement(deferred_work& w, const dir_entry& entry, area_folders& a, listing_job& job,
                       replacement& put)
{
    if (put.held) {
        // Looked up as the host spells them, once the folders forget their names.
        job.p.listfile = job.p.newname = folder_host_name(listing_folder(a), job.p.listfile);
        folder_forget_names(a.dir);
        folder_forget_names(a.other);
        w.held.push_back({&entry, std::move(a), std::move(job), false});
        unlock_held(w.held.back());
        return;
    }
    if (put.kept.empty() && !put.old_fd.open())
        return;
    kept_listing k;
    k.entry = &entry;
    k.p = job.p;
    k.p.listfile = folder_host_name(listing_folder(a), job.p.listfile);
    k.host_dir = listing_folder(a).host_dir;
    k.name = put.kept;
    k.old_fd = std::move(put.old_fd);
    k.old_bytes = put.old_bytes;
    if (!k.name.empty() && w.kept_open >= w.kept_open_most)
        k.old_fd.reset();
    w.kept_open += k.old_fd.open() ? 1 : 0;
    k.swapped_ms = dos_ms_now();
    w.kept.push_back(std::move(k));
}

void finish_deferred(run_state& run, deferred_work& w)
{
    std::vector<open_file> files;
    for (kept_listing& k : w.kept)
        settle_first(run, k, files);
    for (held_listing& h : w.held) {
        open_file f;
        f.held = &h;
        folder_open_file(listing_folder(h.a), h.job.p.listfile, f.fd);
        files.push_back(std::move(f));
    }
    wait_for_writers(files);

    std::int64_t last_swap = 0;
    for (open_file& f : files) {
        if (f.held == nullptr)
            continue;
        f.fd.reset();  // not a descriptor of this process's own in the way of the lease
        f.put = retry_held(run, *f.held, f.free);
        last_swap = f.put.done ? dos_ms_now() : last_swap;
    }
    give_in_flight_opens_time(last_swap);
    for (open_file& f : files) {
        if (f.kept != nullptr)
            settle(run, listing_folder(f.a), f.kept->p, f.kept->name, f.kept->old_fd, f.kept->old_bytes, true);
        else if (!f.put.kept.empty() || f.put.old_fd.open())
            settle(run, listing_folder(f.held->a), f.held->job.p, f.put.kept, f.put.old_fd, f.put.old_bytes, true);
    }
}
