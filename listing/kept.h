// The file a WRITE pass's swap takes the listing's name from is kept, under a hidden
// name of its own, until what other programs may still write to it is in the listing:
// a BBS whose open of the listing began before the swap writes to that file, not to the
// new listing. Its name says all that is needed to finish with it, even for a later run
// where this one was killed: which file it is, how much of it the new listing holds,
// and which file the new listing is.
//
//   .ZORVANE.$$$.<LISTING>.<listing's inode>-<its bytes>.<new listing's inode>-<its bytes>
//
// and, once what was written to it is being added to the listing, where in the listing
// that began: "+<bytes of the listing then>", so that it is added once, however the run
// that adds it ends.
//
// Before the swap the new listing takes that name (the swap then gives it the file that
// had the listing's name); where the swap is undone, it is the new listing that stays
// there. The name begins with a dot: the directory search never returns it, and no area
// ever takes it for a file of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/run_state.h"
#include "dos/fd.h"
#include "dos/folder.h"
#include "listing/paths.h"

struct kept_file_id {
    std::uint64_t old_ino = 0;  // the listing the swap replaced
    std::int64_t old_held = 0;  // its bytes, all of them in the new listing
    std::uint64_t new_ino = 0;  // the new listing
    std::int64_t new_held = 0;  // its bytes when it was put in place
    std::int64_t added_at = -1;  // where adding to the listing began, or -1
};

// The hidden name of a kept file beside the listing of `p`.
std::string kept_file_name(const pass_paths& p, const kept_file_id& id);

// Whether `name` is such a name, and what it says.
bool read_kept_file_name(const pass_paths& p, std::string_view name, kept_file_id& id);

// Beside them, under the same prefix, a run may have: the new listing of a replacement
// held for the end of the run, locked by that run; and, for a moment, what was written to
// a kept file that has no name, on its way to a kept file of its own.
constexpr const char* held_suffix = "held";
constexpr const char* saving_suffix = "saving";

// Why a WRITE pass leaves the listing as it was where another file took its name.
constexpr const char* replaced_format =
    "! %s was replaced by another file during the pass and was left as it was; the next run takes it.\n";

enum class settled {
    done,          // what it held beyond what the listing has of it is in the listing; it is gone
    busy,          // another program has it open for writing: it stays, and is tried again later
    listing_busy,  // so has the listing, which may end in half a line: the same
    left,          // it stays, and the log says why
};

// Finishes with the kept file `name` of the listing's folder `dir`: what was written to
// it beyond what the listing holds of it is added to the end of the listing, and it is
// removed. Where the listing's name holds the new listing and the kept name another
// file (a program renamed one over the listing at the swap), that file is put back first.
settled settle_kept(run_state& run, folder& dir, const pass_paths& p, const std::string& kept_as);

// The same for a kept file that has no name left: where the file system can neither swap
// two files nor give one a second name, the file replaced is kept open at `fd` alone,
// the new listing holding its first `held` bytes. What cannot be added at the `last`
// try, or where adding fails, is kept for a later run as a kept file of its own.
settled settle_nameless(run_state& run, folder& dir, const pass_paths& p, const unique_fd& fd, std::int64_t held,
                        bool last);

// Says that a program still has the kept file `name`, or the listing (`why`), open for
// writing, so that it waits.
void report_busy(run_state& run, const pass_paths& p, const std::string& name, settled why);

// Finishes with the kept files that an earlier run left beside the listing, as far as no
// program still writes to them, and removes what a killed run left held or on its way.
// Returns whether there were any kept files: the listing may have changed.
bool settle_left_files(run_state& run, folder& dir, const pass_paths& p);
