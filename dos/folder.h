// One directory of a file area, read once: the names it holds, a case-blind index of
// them, and the directory search and file operations that work on names in it.
//
// DOS names ignore case, so each upper-case name stands for one file of the folder:
// the file spelled exactly in upper case if there is one, otherwise the first the host
// listed. Other spellings of the same name are shadowed: the search does not return
// them, and nothing done by name reaches them, except a lookup of their exact spelling.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/fd.h"

// DOS attribute bits.
constexpr std::uint8_t attr_read_only = 0x01;
constexpr std::uint8_t attr_archive = 0x20;

// What one step of the directory search returns.
struct find_t {
    std::uint8_t attrib = 0;
    std::uint16_t wr_time = 0;
    std::uint16_t wr_date = 0;
    std::uint32_t size = 0;  // the low 32 bits of a larger file's size
    std::string name;        // upper case
    std::uint64_t full_size = 0;  // the whole size, for the file lists
    std::int32_t wr_ymd = 0;      // the local last-write date as year * 10000 + month * 100 + day
};

struct folder_entry {
    std::string host_name;
    bool shadowed = false;  // another spelling of the same name stands for it, or it was removed
    bool respelled = false; // the host listed other spellings of the same name
    // The file's mode as the directory search last found it, or 0: deleting a file the
    // search has just returned then needs no second look at it.
    mutable mode_t found_mode = 0;
};

struct folder {
    std::string host_dir;
    unique_fd dir_fd;
    std::vector<folder_entry> entries;                   // in the host's order
    std::unordered_map<std::string, size_t> by_upper;    // upper-case name -> entry
};

// Reads the directory `dos_dir` (a path as configured, empty for the current directory).
// A path holding a NUL byte names no directory (EINVAL). Returns 0 or the host's error number.
int folder_open(std::string_view dos_dir, folder& f);

// The host path of `name` in the folder: the existing file it names, or the name as
// written when none exists.
std::string folder_path(const folder& f, std::string_view name);

// Whether a file of that name exists in the folder in any spelling.
bool folder_has(const folder& f, std::string_view name);

// Whether `name` stands for a regular file of the folder, in any spelling.
bool folder_has_file(const folder& f, std::string_view name);

// Records a file this program has just created in the folder.
void folder_add(folder& f, std::string_view name);

// Deletes the file `name`. A file without owner write permission is read-only, as
// under DOS, and is not deleted (EACCES), whoever runs the program; a directory is
// not deleted either (EISDIR). Returns 0 or the host's error number.
int folder_remove(folder& f, std::string_view name);

// Renames the file `from` to `to`; fails with EEXIST when a file named `to` exists in
// any spelling, so it never replaces a file, and with EISDIR when `from` is no file. Returns 0 or the host's error number.
int folder_rename(folder& f, std::string_view from, std::string_view to);

// The directory search for plain files: regular files with valid DOS names; not
// directories, devices, sockets, pipes, names beginning with a dot (hidden) or names
// DOS cannot hold. Each file is returned once, in the host's order.
struct dir_search {
    size_t next = 0;
};

// Both return 0 and fill `found`, or ENOENT when there are no more files.
int find_first(const folder& f, dir_search& s, find_t& found);
int find_next(const folder& f, dir_search& s, find_t& found);
