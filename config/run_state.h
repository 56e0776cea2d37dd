// A run's state: what the configuration says, the reference date and the log.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "config/settings.h"
#include "dos/place.h"
#include "log/log.h"

struct run_state {
    run_config cfg;
    std::uint16_t curdate = 0;  // the packed date files are aged against
    std::time_t started = 0;    // when the run began, for the file lists
    run_log log;
    std::vector<file_place> own_files;  // the file lists this run writes: no files of any area
};
