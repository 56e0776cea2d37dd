// Areas over one directory. A directory may be configured more than once: by two DIR
// lines, a DIR line and a Maximus area, or two spellings of one path. With one listing
// that is one area, worked and listed once. With a listing each (a Maximus area of
// today's uploads beside the uploads area), each area is worked, but only the first
// adopts and ages the directory's files: each other one would adopt all of them into
// its own listing.
#pragma once

#include "config/run_state.h"

// Drops each area of the table whose directory and listing are an earlier area's,
// with a line for the log naming both (the earlier one keeps out of the lists if
// either is for the staff or hidden), and each whose new listing would replace an
// earlier one's listing or new listing there, or be replaced by it, said too. Of the
// areas left over one directory, every one after the first adopts and ages nothing,
// said with VERBOSE, and the listings of all of them are no files of the directory.
// Directories are compared as the host knows them, by device and inode.
void join_shared_directories(run_state& run);
