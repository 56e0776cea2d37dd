// The second read of the listing, which writes the new listing, and the adoption of
// the files it does not name.
#pragma once

#include <cstdint>

#include "dos/folder.h"
#include "dos/text_file.h"
#include "listing/compose.h"
#include "listing/summary.h"
#include "listing/tables.h"
#include "config/run_state.h"

// What the copy found.
struct copy_result {
    int err = 0;  // the read error, or 0
    // Named lines other than the first read found in their places, or fewer of them:
    // the listing changed in between, and not only by lines added at its end.
    bool moved = false;
    std::uint64_t comments = 0;  // comment lines, kept where they stand
    std::uint64_t foreign = 0;   // lines whose first word is no DOS file name, kept as they stand
};

// Copies the listing's lines to the new listing: a line whose file is present is kept
// unless it is a removed duplicate; a line whose file is missing is reported, and
// dropped in MISSING mode. Comment lines and lines naming no DOS file are kept, and
// so are the lines that go with them; a continuation line goes with the line above.
// A line the first read did not find at its place is judged by no duplicate mark and
// not dropped as missing, and a file it names is marked `named_later`. What the copy
// keeps goes to `fp_out` or waits in `parts` (listing/compose.h). With a summary,
// every line read is noted in it.
copy_result copy_listing(run_state& run, const run_settings& s, listing_table& table, text_in& fp_in,
                         text_out& fp_out, listing_parts& parts, area_summary* sum);

// Finds every file the listing does not name, in the directory list's order: an entry
// for it to adopt (ADOPT), or a report; its log line waits for compose_listing. In DIZ
// mode an adopted archive's own description file describes it.
void adopt_files(run_state& run, const run_settings& s, const dir_entry& entry, const listing_table& table,
                 const dir_list& dl, const folder& dir, listing_parts& parts);
