// What the passes leave for the end of the run, once every other area has been worked,
// so that no pass waits for another program: the replacements of listings that another
// program held open for writing, and the files kept beside the listings replaced
// (listing/kept.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/run_state.h"
#include "config/settings.h"
#include "dos/fd.h"
#include "listing/area_folders.h"
#include "listing/replace.h"

// A WRITE pass's replacement that waits for the listing's writer, the new listing open.
struct held_listing {
    const dir_entry* entry = nullptr;
    area_folders a;  // their names forgotten
    listing_job job;
    bool unlocked = false;  // the area's locks given up meanwhile, the new listing locked under a name of its own
};

// A file kept beside a listing the run replaced, and what the area is.
struct kept_listing {
    const dir_entry* entry = nullptr;
    pass_paths p;          // the listing as the host spells it
    std::string host_dir;  // the listing's directory on the host
    std::string name;      // the kept file's name; empty where it has none left
    // The listing the swap replaced, open where it is kept so (always where it has no
    // name), and the bytes of it the new listing holds.
    unique_fd old_fd;
    std::int64_t old_bytes = 0;
    std::int64_t swapped_ms = 0;  // when the swap was made
};

struct deferred_work {
    std::vector<held_listing> held;
    std::vector<kept_listing> kept;
    std::int64_t kept_open_most = 0;  // how many kept files may stay open until the end of the run
    std::int64_t kept_open = 0;       // how many do
};

// What the end of the run starts with: nothing left yet, and the process allowed as
// many open files as it can have for the kept files.
deferred_work start_deferred();

// Leaves for the end of the run what the pass of `entry` left: its replacement, where
// the listing was held open (the area's folders `a` and the new listing in `job` move to
// `w`), and the file kept beside the listing.
void defer_replacement(deferred_work& w, const dir_entry& entry, area_folders& a, listing_job& job,
                       replacement& put);

// Does what the passes left, with one wait of at most a second for all that another
// program still has open for writing: the listings held, and the kept files written to.
// Then each held listing's replacement is tried once more, or the listing left as it
// was; and what was written to each kept file is added to its listing, which a kept file
// still open for writing leaves to a later run.
void finish_deferred(run_state& run, deferred_work& w);
