// A run from start to end: configuration, log, reference date, every directory.
#pragma once

// Returns the exit code: 0 after a complete run, 10 when the configuration file
// cannot be read, 13 when the log cannot be opened.
int run_driver(int argc, char** argv);
