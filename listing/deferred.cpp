#include "listing/deferred.h"

#include <cerrno>

#include "dos/clock.h"
#include "dos/lease.h"
#include "listing/kept.h"

namespace {

// How long the end of the run waits, at most, for the programs that have a listing or
// a kept file open for writing: a BBS appending an upload's line closes it at once, one
// asking a caller for the description may hold it for minutes.
constexpr int writers_wait_ms = 1000;
constexpr int wait_step_ms = 20;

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

void give_in_flight_opens_time(const deferred_work& w)
{
    std::int64_t since = dos_ms_now() - w.last_kept_ms;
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

// Finishes with a kept file, its area locked in `dir`, for good: where a program still
// writes to it, what it wrote so far is added to the listing, and the rest is left to a
// later run, or, for a file without a name, lost.
void settle_last(run_state& run, folder& dir, const pass_paths& p, const std::string& name, const unique_fd& nameless,
                 std::int64_t held)
{
    if (!name.empty()) {
        if (settle_kept(run, dir, p, name) == settled::busy)
            report_busy(run, p, name);
        return;
    }
    if (!free_now(nameless.fd))
        log_line(run.log,
                 "! %s was replaced while another program held it open, on a file system that can neither swap two "
                 "files nor give one a second name: what it writes there from now on is lost.\n",
                 {p.filename});
    settle_nameless(run, dir, p, nameless, held);
}

// The first try at a kept file: done, unless a program still writes to it; then the
// area stays locked, and the file open, in `busy`. An area another run holds is left to
// that run, which finishes with the file as one an earlier run left.
void settle_first(run_state& run, kept_listing& k, std::vector<open_file>& busy)
{
    open_file f;
    f.kept = &k;
    if (open_area_folders(*k.entry, k.p, f.a) != 0)
        return;
    folder& dir = listing_folder(f.a);
    if (k.name.empty() ? !free_now(k.nameless.fd) : settle_kept(run, dir, k.p, k.name) == settled::busy) {
        if (!k.name.empty())
            folder_open_file(dir, k.name, f.fd);
        busy.push_back(std::move(f));
        return;
    }
    if (k.name.empty())
        settle_nameless(run, dir, k.p, k.nameless, k.nameless_held);
}

// Waits, up to writers_wait_ms in all, until no other program has any of `files` open
// for writing.
void wait_for_writers(std::vector<open_file>& files)
{
    for (std::int64_t start = dos_ms_now();;) {
        bool waiting = false;
        for (open_file& f : files) {
            int fd = f.kept != nullptr && f.kept->name.empty() ? f.kept->nameless.fd : f.fd.fd;
            f.free = f.free || fd < 0 || free_now(fd);
            waiting = waiting || !f.free;
        }
        if (!waiting || dos_ms_now() - start >= writers_wait_ms)
            return;
        dos_sleep_ms(wait_step_ms);
    }
}

}  // namespace

void defer_replacement(deferred_work& w, const dir_entry& entry, area_folders& a, listing_job& job,
                       replacement& put)
{
    if (put.held) {
        // Looked up as the host spells them, once the folders forget their names.
        job.p.listfile = job.p.newname = folder_host_name(listing_folder(a), job.p.listfile);
        folder_forget_names(a.dir);
        folder_forget_names(a.other);
        w.held.push_back({&entry, std::move(a), std::move(job)});
        return;
    }
    if (put.kept.empty() && !put.nameless.open())
        return;
    kept_listing k;
    k.entry = &entry;
    k.p = job.p;
    k.p.listfile = folder_host_name(listing_folder(a), job.p.listfile);
    k.name = put.kept;
    k.nameless = std::move(put.nameless);
    k.nameless_held = put.nameless_held;
    w.kept.push_back(std::move(k));
    w.last_kept_ms = dos_ms_now();
}

void finish_deferred(run_state& run, deferred_work& w)
{
    give_in_flight_opens_time(w);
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

    std::int64_t last_swap = w.last_kept_ms;
    for (open_file& f : files) {
        if (f.held == nullptr)
            continue;
        folder& dir = listing_folder(f.held->a);
        f.fd.reset();  // not a descriptor of this process's own in the way of the lease
        if (!f.free) {
            leave_held(run, dir, f.held->job);
            continue;
        }
        f.put = replace_listing(run, dir, f.held->job, nullptr, true);
        last_swap = dos_ms_now();
    }
    deferred_work since;
    since.last_kept_ms = last_swap;
    give_in_flight_opens_time(since);
    for (open_file& f : files) {
        if (f.kept != nullptr) {
            settle_last(run, listing_folder(f.a), f.kept->p, f.kept->name, f.kept->nameless,
                        f.kept->nameless_held);
        } else if (!f.put.kept.empty() || f.put.nameless.open()) {
            pass_paths p = f.held->job.p;
            settle_last(run, listing_folder(f.held->a), p, f.put.kept, f.put.nameless, f.put.nameless_held);
        }
    }
}
