// A read of the listing for the file lists alone, made when the pass could not tell
// from its own reads which lines the lists show.
#pragma once

#include "config/run_state.h"
#include "dos/folder.h"
#include "listing/paths.h"
#include "listing/summary.h"
#include "listing/tables.h"

// The copy found other named lines than the first read: the BBS changed the listing
// in between, and which lines are the last to name their files was not known as the
// copy read them. Reads the listing as it stands now, after the pass, into the
// summary, which keeps every entry of it. A listing that cannot be read shows no
// files, and the log says so.
void reread_for_lists(run_state& run, const folder& lf, const pass_paths& p, const listing_table& table,
                      area_summary& sum);
