// The file areas of a Maximus files configuration, added to the directory table.
#pragma once

#include "config/run_state.h"

// Reads `max_dir` and adds the download directory of every complete area definition
// to the directory table, with its "%Days" age, its Desc title, its FileList listing,
// its Type (CD, NoNew) and whether its ACS is the staff's.
void import_max_areas(run_state& run);
