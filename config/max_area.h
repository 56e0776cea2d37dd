// An area of a Maximus files configuration on its way into the directory table, as
// either form of that file gives it: a FILEAREA.CTL or an areas.toml.
#pragma once

#include <string>
#include <string_view>

#include "config/run_state.h"

struct max_area {
    std::string name;        // as the file names it; empty where it gives none
    std::string path;        // the download directory, as written
    std::string age = "     ";
    std::string title;
    std::string file_list;   // the listing a FileList names, as written; empty for none
    std::string acs;         // the first word of the area's own ACS
    // What makes the area the staff's, as the log says it ("ACS Sysop", "ACS Clerk of
    // division Tools"); empty for an area of the callers.
    std::string staff_by;
    bool cd = false;
    bool no_new = false;
};

// Whether an ACS value's first word names a level of the staff: callers never see
// such an area, so it stays out of the lists they read. Keys may follow the level
// after a slash (Sysop/1234).
bool for_the_staff(std::string_view acs);

// Takes one word of an area's types: CD stands for Slow, Staged and NoNew, on a
// CD-ROM; Slow and Staged change nothing here. False for a word that is none of these.
bool take_type_word(std::string_view word, max_area& area);

// Says a problem of an area in the log: "! Maximus area NAME, line N: TEXT".
void say_area(run_state& run, const max_area& area, long line, const std::string& text);

// Adds the area to the table, its paths read through the DRIVE lines; where no DRIVE
// line maps a drive of them it is left out, with a line for the log (`line` is the
// line of the area that names the path). With VERBOSE the log says what the area is.
// False, said once, when the table is full: the reading of the file ends there.
bool add_max_area(run_state& run, const max_area& area, long line);
