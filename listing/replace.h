// Putting an area's new listing in place: as FILES.NEW beside the listing, or over the
// listing itself in WRITE mode, where the BBS may be writing to it at that moment.
#pragma once

#include <cstdint>
#include <string>

#include "config/run_state.h"
#include "dos/file_state.h"
#include "dos/folder.h"
#include "dos/text_file.h"
#include "listing/paths.h"


// The listing as the copy read it: the new listing is made of it.
struct listing_seen {
    bool exists = false;
    file_state state;            // when the copy opened it
    std::int64_t read_end = 0;   // the bytes the copy read; what lies beyond came later
    std::uint64_t digest = 0;    // of those bytes
};

// How the listing stands now against what the copy read: the same bytes; the same
// bytes and more appended after them; or anything else (another file, other bytes,
// fewer, gone, or there where there was none).
enum class listing_now { as_read, appended, changed };

// Compares the listing open at `fd` with what the copy read. A listing that no program
// wrote since the copy opened it, and that the copy read whole, is the same without
// reading it again; otherwise, or `always_read`, its bytes are read and compared.
listing_now compare_open_listing(int fd, const listing_seen& seen, bool always_read);

// The same for the listing that stands in the folder now, where there is one.
listing_now compare_listing(const folder& dir, const std::string& listfile, const listing_seen& seen);

// Says that the listing changed during the pass, so that the pass put nothing in
// place: in WRITE mode the listing was left as it was, otherwise the target was not
// written.
void log_changed(run_state& run, const pass_paths& p, bool write);

// Drops the temporary listing of a pass that puts nothing in place.
void discard_temp(folder& dir, const pass_paths& p, text_out& fp_out);

// Closes the temporary listing; false, after reporting it, when any write to it failed.
bool finish_temp(run_state& run, const pass_paths& p, text_out& fp_out);

// Gives the new listing the owner, group and mode of the listing, and says so when the
// owner cannot be kept.
void keep_owner(run_state& run, const pass_paths& p, const listing_seen& seen, text_out& fp_out);

// Puts the closed temporary listing in place of the target by one rename over it, so
// that the target's name never stands empty; a target that is not there yet is no
// failure. Returns whether it did; every failure is reported.
bool commit_listing(run_state& run, folder& dir, const pass_paths& p);

// What a WRITE pass's replacement of the listing did.
struct replacement {
    bool done = false;   // the new listing took the listing's place
    bool added = false;  // and got the lines appended to the listing after the copy
};

// In WRITE mode: puts the new listing, complete and open in `fp_out`, in place of the
// listing, only if the listing still holds what the copy read, no other program has it
// open for writing, and it is still the file that was checked when the new one takes
// its name; lines appended after the copy are carried over to the new listing's end.
// `fp_out` is closed either way.
replacement replace_listing(run_state& run, folder& dir, const pass_paths& p, const listing_seen& seen,
                            text_out& fp_out);

// What a pass finds of a run killed between writing its new listing and renaming it.
enum class interrupted_commit {
    none,      // no new listing waits under the temporary name alone
    finished,  // the new listing it left was put in place now
    failed,    // it could not be put in place: the area is left as it is
};

// A run killed after writing the new listing and before its rename, where there was no
// target yet, leaves the new listing under the temporary name only; opening the
// temporary file would empty it. So a temporary file without a target is first put in
// place, and the log says so; and so does a failure.
interrupted_commit finish_interrupted_commit(run_state& run, folder& dir, const pass_paths& p);
