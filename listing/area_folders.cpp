#include "listing/area_folders.h"

#include <cerrno>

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
