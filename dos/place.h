// Where a file is, as the host knows it: the same file can be written under many
// paths (relative or absolute, in other spellings, through links), so two paths are
// compared by what the host says they name, not by their text.
#pragma once

#include <cstdint>
#include <string>

#include "dos/folder.h"

struct host_id {
    bool found = false;  // whether the host has anything under the path
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
};

struct file_place {
    host_id dir;       // the directory that holds (or would hold) the file
    host_id file;      // the file itself, when it exists
    std::string name;  // its name in that directory, as written
};

// The place of a host path.
file_place place_of(const std::string& host_path);

// Whether two places name one file: the same file where it exists, or the same name
// (case ignored) in the same directory.
bool same_place(const file_place& a, const file_place& b);

// Whether the place lies in the directory that `dir` names.
bool lies_in(const file_place& p, const file_place& dir);

// Whether the folder is the directory that holds the place.
bool folder_holds(const folder& f, const file_place& p);
