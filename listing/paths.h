// Where an area's listing is, and the names of the files the pass makes beside it.
#pragma once

#include <string>
#include <vector>

#include "config/run_state.h"
#include "config/settings.h"

// The listing lies in the area's directory under the configured name, or, where a
// Maximus FileList line puts it elsewhere, at that path; the temporary and the new
// listing lie beside it. Several areas may keep their listings in one directory, so
// beside a FileList listing they are named after it: CDROM1.$$$ and CDROM1.NEW for
// CDROM1.BBS. In WRITE mode the target is the listing itself.
struct pass_paths {
    std::string list_dir;  // the directory that holds the listing, as configured
    std::string listfile;  // the names, in that directory
    std::string temp;
    std::string newname;
    std::string beside;    // the target a run without WRITE writes beside the listing
    // The beginning of the hidden names of the files a WRITE pass keeps beside the
    // listing (listing/kept.h), its own: several areas may share a directory.
    std::string kept_prefix;
    std::string temppath;  // the paths, as the messages name them
    std::string filename;
    std::string newpath;
};

// The paths of an area's pass. Empty, with `why` saying so, where a FileList path
// gives none that works: it names no file, or a file whose temporary or new listing
// would take its own name.
bool paths_of(const dir_entry& entry, const run_settings& s, pass_paths& p, std::string& why);

// Where some area has a FileList line, notes every area's directory and listing files
// in `run.placed_areas`, and makes the listings kept apart and the files beside them
// the run's own, which no area's scan takes for its files.
void place_listings(run_state& run);

// Another area of the table in another directory that shares a listing file with this
// one, or nullptr; `which` is 0, 1 or 2 for this area's listing, temporary or new
// listing. Two areas that share a listing would each drop the other's lines as missing;
// one's new listing would replace the other's listing: neither is worked.
const dir_entry* sharing_area(const run_state& run, const dir_entry& entry, int& which);

// The path of the listing (0), the temporary listing (1) or the new listing (2).
const std::string& listing_file(const pass_paths& p, int which);

// Whether the pass writes the new listing over the listing itself.
bool writes_listing(const pass_paths& p);
