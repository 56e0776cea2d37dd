#include "listing/area_folders.h"

#include <cerrno>

int open_area_folders(const dir_entry& entry, const pass_paths& p, area_folders& a)
{
    a.area_dir = entry.cfg_dir;
    a.list_dir = p.list_dir;
    int err = folder_open(entry.cfg_dir, a.dir);
    if (err != 0 && err != EWOULDBLOCK) {
        a.failed = a.area_dir;
        return err;
    }
    if (entry.file_list.empty() || folder_is(a.dir, p.list_dir))
        return err;
    // One directory is locked once: two locks of this process's own on it would
    // exclude each other.
    a.apart = true;
    int list_err = folder_open(p.list_dir, a.other);
    if (list_err != 0 && list_err != EWOULDBLOCK) {
        a.failed = a.list_dir;
        return list_err;
    }
    return err != 0 ? err : list_err;
}

int read_area_folders(area_folders& a)
{
    if (a.apart) {
        if (int err = folder_read(a.other); err != 0) {
            a.failed = a.list_dir;
            return err;
        }
    }
    int err = folder_read(a.dir);
    if (err != 0)
        a.failed = a.area_dir;
    return err;
}
