// What the soak tells at its end: its figures, every line lost and why, and the
// other faults counted by kind.
#pragma once

#include <cstdint>

#include "board.h"
#include "check.h"

// Prints the report; returns whether all is well.
bool report(const board& b, long seconds, std::uint64_t seed, size_t lines_per_area, const verdict& v);
