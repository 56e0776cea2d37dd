// The work done for one directory of the table.
#pragma once

#include "config/run_state.h"
#include "config/settings.h"
#include "listing/deferred.h"
#include "listing/summary.h"

// Reads the directory's listing, checks it for duplicates, scans and ages the
// directory, writes the new listing to the temporary file and puts it in place of the
// target. Every failure is reported; a directory that cannot be worked is left as it was.
// With a summary, what the file lists need of the area is noted in it, as
// listing/summary.h says. What must wait for another program is left in `later`, for
// the end of the run (listing/deferred.h).
void process_dir(run_state& run, const dir_entry& entry, area_summary* sum, deferred_work& later);
