/*
 * Opens, reads, locks and unlocks the one or two directories of an area's pass. open_area_folders
 * comes first: it settles in `apart` whether the listing has a directory of its own, and the other
 * folder functions go by that flag.
 */
#include "listing/area_folders.h"

#include <cerrno>

#include "dos/files.h"

int open_area_folders(const dir_entry& entry, const pass_paths& p, area_folders& a)
{
    int err = folder_open(entry.cfg_dir, a.dir);
    if ((err != 0 && err != EWOULDBLOCK) || entry.file_list.empty() || folder_is(a.dir, p.list_dir))
        return err;
    // One directory is locked once: two locks of this process's own on it would
    // exclude each other.
    a.apart = true;
    int list_err = folder_open(p.list_dir, a.other);
    a.listing_failed = list_err != 0 && list_err != EWOULDBLOCK;
    // Here err is 0 or EWOULDBLOCK. EWOULDBLOCK with a list_err of ENOENT gives ENOENT; with a
    // list_err of 0 it stays EWOULDBLOCK.
    return err != 0 && !a.listing_failed ? err : list_err;
}

int read_area_folders(area_folders& a)
{
    if (a.apart) {
        int err = folder_read(a.other);
        a.listing_failed = err != 0;
        if (err != 0)
            return err;
    }
    return folder_read(a.dir);
}

void unlock_area_folders(area_folders& a)
{
    fd_unlock(a.dir.dir_fd.fd);
    if (a.apart)
        fd_unlock(a.other.dir_fd.fd);
}

int relock_area_folders(area_folders& a)
{
    // The listing's lock is tried only once the area's is held, so the first failure is the one
    // returned.
    int err = fd_lock(a.dir.dir_fd.fd);
    if (err == 0 && a.apart)
        err = fd_lock(a.other.dir_fd.fd);
    return err;
}

std::string shown_dir(const std::string& dir)
{
    return dir.empty() ? std::string(".") : dir;
}

void report_other_run(run_state& run, const dir_entry& entry)
{
    log_line(run.log, "! %s: another run is working on this area. It is left to that run.\n",
             {shown_dir(entry.cfg_dir)});
}
