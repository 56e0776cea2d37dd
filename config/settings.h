// Everything a run is told by its configuration: the settings, the directory table
// and the ignore list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct run_settings {
    std::string cfgfile = "ZORVANE.CFG";
    std::string logfile;
    std::string listfile = "FILES.BBS";
    std::string newname = "FILES.NEW";
    std::string max_dir = " ";
    bool quiet = false;
    bool verbose = false;
    bool newlog = false;
    bool write = false;
    bool adopt = false;
    bool killold = false;
    bool dupe = false;
    bool miss = false;
    bool max = false;
    bool diz = false;  // adopted archives are described by their own FILE_ID.DIZ
    int indent = 14;
    std::string bbsname;    // heads the file lists; empty for none
    std::string allfiles;   // the master list's path, or empty for none
    std::string newfiles;   // the new-files list's path, or empty for none
    int newfiles_days = 0;  // how many days before the reference date the new-files list reaches
    std::string lang = "en";  // the language of the lists' web pages
    std::string header;       // a text file of the board's at the top of the lists, or empty
    std::string footer;       // and one at the bottom
};

// One directory to maintain: its path, ending in a separator (or empty for the
// current directory), its age field, five characters read as a number when used, and
// the title that heads it in the file lists (empty: the path heads it).
struct dir_entry {
    std::string cfg_dir;
    std::string cfg_day;
    std::string title;
    // Where the area's listing is, as configured: empty for the listing file in cfg_dir.
    std::string file_list;
    // The name of that listing file: empty for the FILE name; FILES.BBS for a Maximus
    // area, whose listing Maximus reads under that name whatever FILE says.
    std::string listing;
    // Whether the area adopts and ages its directory's files: of several areas over one
    // directory, each with a listing of its own, only the first does.
    bool owns_files = true;
    bool cd = false;      // on a CD-ROM: nothing in cfg_dir is ever written or deleted
    bool no_new = false;  // left out of the new-files list
    bool hidden = false;  // for the staff, or named by a HIDE line: left out of both lists
};

constexpr std::size_t max_dirs = 512;
constexpr std::size_t max_ignores = 32;

// Slots 0 to 2 of the ignore list are the program's own files, filled once the
// configuration is read; IGNORE lines fill the slots after them.
constexpr std::size_t reserved_ignores = 3;
constexpr const char* temp_name = "ZORVANE.$$$";
constexpr const char* default_new_name = "FILES.NEW";

// A DRIVE line: the directory of this host that a DOS drive letter stands for.
struct drive_map {
    char letter;  // upper case
    std::string dir;
};

struct run_config {
    run_settings settings;
    std::vector<dir_entry> dirs;                                  // at most max_dirs, in order
    std::vector<std::string> ign_file{reserved_ignores, std::string()};  // at most max_ignores
    std::vector<std::string> hide;  // the HIDE lines' paths, as written
    std::vector<std::string> held;  // "! " lines found while reading (no line ends), for the log
    std::vector<drive_map> drives;  // one for each letter, the last DRIVE line's
    bool table_full = false;        // a DIR line found the table full, which is said once
};
