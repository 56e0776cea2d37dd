// The HIDE lines: areas kept out of both file lists.
#pragma once

#include "config/run_state.h"

// Marks every area of the table whose path is a HIDE line's path as hidden, case
// ignored and a trailing separator (\ or /) on either side too. Runs once the table is
// complete, the Maximus areas in it; a path that names no area is said in the log.
void apply_hides(run_state& run);
