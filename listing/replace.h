// Putting an area's new listing in place: as FILES.NEW beside the listing, or over the
// listing itself in WRITE mode, where the BBS may be writing to it at that moment.
#pragma once

#include <cstdint>
#include <string>

#include "config/run_state.h"
#include "dos/fd.h"
#include "dos/file_state.h"
#include "dos/folder.h"
#include "dos/text_file.h"
#include "listing/compose.h"
#include "listing/paths.h"
#include "listing/summary.h"

// The listing as the copy read it: the new listing is made of it.
struct listing_seen {
    bool exists = false;
    file_state state;            // when the copy opened it
    std::int64_t read_end = 0;   // the bytes the copy read; what lies beyond came later
    std::uint64_t digest = 0;    // of those bytes
};

// A new listing on its way to its place, and what the pass knows of the listing.
struct listing_job {
    pass_paths p;
    listing_seen seen;
    listing_parts parts;  // what waits to be written (listing/compose.h)
    text_out fp_out;      // the new listing under the temporary name, open
    file_state made;      // how the new listing stands: its owner, group and mode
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

// Gives the new listing the owner, group and mode of the listing; `job.made` gets how it
// stands then. Says what could not be kept but the owner. (A replacement of the listing
// gives it the listing's extended attributes too.)
void keep_owner(run_state& run, listing_job& job);

// Says that the new listing does not belong to the listing's owner and group.
void report_owner(run_state& run, const listing_job& job);

// Whether the new listing belongs to the listing's owner and group.
bool owner_kept(const listing_job& job);

// Puts the new listing, complete and open in `job.fp_out`, in place as the target beside
// the listing (FILES.NEW), by one rename over it: only where the listing was not
// rewritten while the copy read it, for then the copy may hold pieces of two listings.
// A target that is not there yet is no failure. Every failure is reported.
void write_beside(run_state& run, folder& dir, listing_job& job);

// What a WRITE pass's replacement of the listing did.
struct replacement {
    bool done = false;   // the new listing took the listing's place
    bool added = false;  // with lines the BBS added since the copy, or a last line left open
    bool held = false;   // the listing was open for writing in another program: tried again at the end of the run
    std::string kept;    // the name of the file kept beside the listing (listing/kept.h), or empty
    // The listing the swap replaced, open (at the kept name, or without a name where
    // `kept` is empty), and the bytes of it the new listing holds.
    unique_fd old_fd;
    std::int64_t old_bytes = 0;
};

// In WRITE mode: composes the new listing (listing/compose.h) and puts it in place of
// the listing, only if the listing still holds what the copy read (perhaps with lines
// appended, which the new listing takes), and no program had it open for writing as the
// check began; a file renamed over the listing meanwhile stands. The file that had the
// listing's name is then kept (`kept`) until the end of the run, for whatever a program
// whose open began before the swap writes to it. Where the listing was open for writing,
// the replacement waits for the end of the run (`held`, `job.fp_out` still open) unless
// it is `retried` there. Where no lease can be had on the listing and the new listing
// cannot have the listing's owner, the new listing is written beside it instead.
replacement replace_listing(run_state& run, folder& dir, listing_job& job, area_summary* sum, bool retried);

// Says that a listing held open for writing is left as it was, and drops the new listing.
void leave_held(run_state& run, folder& dir, listing_job& job);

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
