// The first read of a listing and its duplicate check.
#pragma once

#include "dos/text_file.h"
#include "listing/tables.h"
#include "config/run_state.h"

// Reads the listing to its end into the table, which is empty. Returns 0 or the read error.
int read_listing(text_in& fp_in, listing_table& table);

// Reports lines that name the same file (ignoring case), one message per pair of
// them; with NODUPE it reports and marks every such line but the last instead.
void find_dupes(run_state& run, const run_settings& s, listing_table& table);
