// The configuration file: keyword lines that fill the settings, the directory table
// and the ignore list.
#pragma once

#include <string>

#include "config/settings.h"

// Reads the configuration file into `cfg`, echoing its lines to the console until a
// QUIET line. Returns false, after saying so on the console, when it cannot be opened
// or read to its end.
bool read_config(const std::string& cfgfile, run_config& cfg);

// Interprets one configuration line (without its line end).
void apply_config_line(const std::string& line, run_config& cfg);
