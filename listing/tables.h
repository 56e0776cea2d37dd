// The tables of one directory pass: the listing's named lines and the directory's files.
#pragma once

#include <cstdint>
#include <vector>

#include "dos/name_list.h"

#include "listing/names.h"

// Only lines that name a file are entered; a line with an empty name field belongs
// to the named line above it. The names of the directory's files are entered in
// `names` too, once the scan has found them, and every named line and every file
// keeps the index of its entry: each name is hashed once in a pass, not once in
// every step that asks about it.
struct listing_table {
    name_list files;                 // name field of each named line, as written
    std::vector<bool> dup_removed;   // each named line's: the duplicate check removed it
    std::vector<std::uint32_t> use;  // the entry in `names` of each named line
    name_table names;
    // The listing is to be shown as UTF-8, not as code page 437: it is valid UTF-8 as a
    // whole and holds characters beyond ASCII, as a listing kept in a modern editor does.
    bool utf8 = false;
};

// What the file lists show of a file besides its name.
struct file_facts {
    std::uint64_t size = 0;
    std::int32_t ymd = 0;  // the local last-write date as year * 10000 + month * 100 + day
};

struct dir_list {
    // Files found and kept, in search order, as the directory spells them: adopted
    // entries and the lists name them so, for a BBS on a host whose names are
    // case-sensitive. Their DOS names, in upper case, are their entries in `names`.
    name_list dlist;
    std::vector<file_facts> facts;   // each file's size and date
    std::vector<std::uint32_t> use;  // each file's entry in the listing's `names`
};

// Whether the named line `i` survived the duplicate check.
inline bool kept_by_dupes(const listing_table& t, size_t i)
{
    return i >= t.files.size() || !t.dup_removed[i];
}
