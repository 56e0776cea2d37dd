// The directories a pass works in: the area's own, and the one that holds its listing,
// which is the area's unless a FileList line puts the listing elsewhere.
#pragma once

#include "config/run_state.h"
#include "config/settings.h"
#include "dos/folder.h"
#include "listing/paths.h"

struct area_folders {
    folder dir;           // the area's files
    folder other;         // the listing's directory, where it is another
    bool apart = false;           // the listing lies in `other`
    bool listing_failed = false;  // of the two, the listing's could not be opened or read
};

inline folder& listing_folder(area_folders& a)
{
    return a.apart ? a.other : a.dir;
}

inline const folder& listing_folder(const area_folders& a)
{
    return a.apart ? a.other : a.dir;
}

// Opens the area's directory and the listing's, each locked against every other run:
// the lock covers the listing as well as the area. EWOULDBLOCK when another run holds
// either; both are then open all the same, unlocked, and may be read. Returns 0 or the
// host's error number, with `listing_failed` saying which directory failed.
int open_area_folders(const dir_entry& entry, const pass_paths& p, area_folders& a);

// Gives up the locks of both directories, keeping them open: work that waits for the end
// of the run leaves the run's other areas over them free meanwhile.
void unlock_area_folders(area_folders& a);

// Takes them again: 0, or EWOULDBLOCK where another run took one meanwhile.
int relock_area_folders(area_folders& a);

// A directory as the log names it: the current one as ".".
std::string shown_dir(const std::string& dir);

// Says that another run holds the area, which is left to it.
void report_other_run(run_state& run, const dir_entry& entry);

// Reads the names both directories hold now: the listing's first, so that a file the
// BBS wrote before it listed it is seen. Returns 0 or the host's error number.
int read_area_folders(area_folders& a);
