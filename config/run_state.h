// A run's state: what the configuration says, the reference date and the log.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <vector>

#include "config/settings.h"
#include "dos/place.h"
#include "log/log.h"

struct area_places {
    file_place dir;
    file_place files[3];  // the listing, the temporary and the new listing (unknown: none)
};

struct run_state {
    run_config cfg;
    std::uint16_t curdate = 0;  // the packed date files are aged against
    std::time_t started = 0;    // when the run began, for the file lists
    run_log log;
    // Files of the run's own, none of any area: the file lists it writes, and the
    // listings that FileList lines keep apart with the files beside them.
    std::vector<file_place> own_files;
    // Where some area has a FileList line, each area's directory and listing files, by
    // its place in the table: no two areas may share a listing file.
    std::vector<area_places> placed_areas;
    // The owners of listings a WRITE run could not protect, so wrote beside: each said once.
    std::vector<uid_t> unprotected_owners;
};
