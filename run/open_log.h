#pragma once

#include "run/state.h"

// Opens the log (emptied with NEWLOG, appended to otherwise) and writes the start
// line, the mode lines and what reading the configuration found. Returns false,
// after saying so on the console, when the log cannot be opened.
bool open_log(run_state& run);
