// A file area whose listing a run with MISSING and ADOPT changes, for the tests that
// fault a run or keep it company and then check what it left.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "scratch.h"

// The date of every file of a sample area: young enough for any age the tests give.
extern const std::time_t recent;

// Of `n` listed files every third is gone, and one file is not listed yet. Kept lines
// carry `description`.
struct sample_area {
    std::string rel;  // the area's directory, from the run's directory
    std::string old_listing;
    std::string new_listing;         // what a whole run with MISSING and ADOPT writes
    std::vector<std::string> files;  // the files that must stay, each holding its name
};

sample_area make_area(const temp_dir& t, const std::string& rel, int n, const std::string& description);

// Checks that every file of the area is still there, unchanged.
void expect_files_stay(const temp_dir& t, const sample_area& a);
