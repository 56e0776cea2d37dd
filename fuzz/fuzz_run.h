// What the fuzz targets share: a run with its log on /dev/null and its console
// silenced, and the way a broken rule is reported.
#pragma once

#include <string>
#include <string_view>

#include "config/run_state.h"

// Prepares `run` for a fuzz input: standard output goes to /dev/null, and so does the log.
void fuzz_prepare(run_state& run);

// Ends the process with the rule that the input broke; the fuzzer keeps the input.
[[noreturn]] void fuzz_fail(std::string_view rule);

// The text of an input, bytes as they are.
std::string fuzz_bytes(const unsigned char* data, size_t size);

// A directory entry as the configuration and the Maximus import store one: a path
// ending in a separator, and an age field of at most five characters.
bool well_formed(const dir_entry& e);

// Runs the Maximus import on the input as the file `name`: the input's first byte
// picks VERBOSE (bit 0) and a directory table that is nearly full (bit 1); the rest is
// the file. Checks what holds for every import: it only adds entries, up to 512 in
// all, each well formed. Returns the number of entries before the import.
size_t fuzz_import(run_state& run, const unsigned char* data, size_t size, const std::string& name);
