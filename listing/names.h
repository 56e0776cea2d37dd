// The names a directory pass meets, each entered once: those of the listing's lines
// and those of the directory's files, upper case.
//
// An open-addressing table over a vector rather than a node-based map: each name is
// looked up several times in a pass, and the table's slots, a few bytes each, mostly
// stay in the cache where a map's nodes are scattered over the heap.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "dos/name_list.h"

constexpr std::uint32_t no_dir_file = 0xffffffffu;

struct name_use {
    std::uint32_t lines = 0;   // listing lines that name the file
    std::uint32_t passed = 0;  // of them, those the duplicate check has gone past
    std::uint32_t dir_file = no_dir_file;  // its place in the directory list
    bool present = false;      // the directory list holds the file
    bool named_later = false;  // a line the first read did not find names it
};

struct name_table {
    name_list names;             // upper case, in the order they were first entered
    std::vector<name_use> uses;  // of each name
    // A power of two of slots, at most three quarters of them in use: 0 for an empty slot,
    // otherwise the high half of the name's hash and its index in `uses` plus 1.
    std::vector<std::uint64_t> slots;
};

// Makes room for n names, so that entering that many does not rebuild the table.
void reserve_names(name_table& t, size_t n);

// The index in t.uses of the name, in any case, entered now if it is new. The table
// holds the names of a listing and of a folder, each of which holds at most half of
// what a name list can: there is always room.
std::uint32_t enter_name(name_table& t, std::string_view name);

// Enters every name of `names`, in any case, in turn, as enter_name does: out[i] gets
// the index of names[i], and `mark` is called with its entry and i while the entry is
// at hand. In a large area the table is far larger than the cache, and a name's slot,
// its name and its entry may lie anywhere in it: their memory is asked for a few
// names ahead, so that the waits for it overlap.
void enter_names(name_table& t, const name_list& names, std::vector<std::uint32_t>& out,
                 const std::function<void(name_use&, size_t)>& mark);

// The entry of the name, in any case, or nullptr.
const name_use* find_name(const name_table& t, std::string_view name);
name_use* find_name(name_table& t, std::string_view name);

// The upper-case name of entry k.
inline std::string_view name_of(const name_table& t, std::uint32_t k)
{
    return t.names[k];
}
