// The directory scan: the area's files, and ageing of the old ones.
#pragma once

#include <string_view>

#include "config/settings.h"
#include "dos/folder.h"
#include "listing/tables.h"
#include "config/run_state.h"

// Fills the directory list with the folder's plain files, less the program's own and
// the ignored ones, and reports each file older than the entry's age limit; with
// KILLOLD it deletes it, and a deleted file leaves the list. The run's own files (the
// file lists, and the listings FileList lines keep apart with the files beside them)
// are none of the area's. The files are entered in the listing's name table.
void scan_dir(run_state& run, const run_settings& s, const dir_entry& entry, folder& dir, listing_table& table,
              dir_list& dl);

// Whether the scan and the adoption pass pass over a file of this name.
bool is_ignored(const run_config& cfg, std::string_view name);
