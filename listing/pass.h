// The work done for one directory of the table.
#pragma once

#include "config/settings.h"
#include "listing/summary.h"
#include "config/run_state.h"

// Reads the directory's listing, checks it for duplicates, scans and ages the
// directory, writes the new listing to the temporary file and puts it in place of the
// target. Every failure is reported; a directory that cannot be worked is left as it was.
// With a summary, what the file lists need of the area is noted in it, as
// listing/summary.h says.
void process_dir(run_state& run, const dir_entry& entry, area_summary* sum);
