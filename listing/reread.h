// A read of the listing for the file lists alone, made where the pass's own reads do
// not tell which lines the lists show.
#pragma once

#include "config/run_state.h"
#include "dos/folder.h"
#include "listing/paths.h"
#include "listing/summary.h"
#include "listing/tables.h"

// Restarts the summary, in the keeping mode (listing/summary.h), and reads into it the
// listing as it stands now: after a pass whose copy lost track of what the first read
// found, or in an area another run holds. A listing that cannot be read shows no
// files, and the log says so.
void reread_for_lists(run_state& run, const folder& lf, const pass_paths& p, const listing_table& table,
                      area_summary& sum);
