// The first read of an area's listing, made before the area's directory is read: a BBS
// writes an upload's file before it adds the upload's line, so every file that a line
// of this read names was in the directory when it was read, unless it was deleted since.
#pragma once

#include <string>

#include "config/run_state.h"
#include "listing/area_folders.h"
#include "listing/paths.h"
#include "listing/tables.h"

struct first_read {
    std::string host;  // the spelling it was read under; empty where there was none
    int open_err = 0;  // ENOENT where there was none
    int read_err = 0;
};

// Reads the listing, then the directories. Where the listing's directory shows that
// the listing has another spelling than the one read (or appeared meanwhile), all are
// read again, in that order. Returns 0 or the error of reading a directory.
int read_area(area_folders& a, const pass_paths& p, listing_table& table, first_read& first);

// Says what the first read found, where the pass reports its listing, by the switches
// `s` the area is worked with; false when the area is to be left as it was. A listing
// that does not exist reads as an empty one.
bool report_first_read(run_state& run, const run_settings& s, const dir_entry& entry, const pass_paths& p,
                       const first_read& first);
