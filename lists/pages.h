// A web list of more than `one_page_files` files is an index at the list's path and a
// page per area (an area of more than `area_page_files` in pages of that many, each
// linking to the one before and after), in a directory beside the index named after
// it (ALLFILES.HTM gives ALLFILES/): a phone's browser opens any of them. Each page's
// name comes from its area's path alone, a DOS name of eight characters and .HTM, so
// that adding or removing other areas renames none of them.
//
// The pages are written while the passes run, into the directory's temporary
// namesake (dos/file_set.h), beside the list's one page, which is dropped once the
// list outgrows it; a page that an earlier run wrote with the same bytes is kept as it
// is, linked into the new set. So that an area's pages stay the same from run to run
// while the area does, they do not say when they were made: the index does. After the last pass the list is either one page, and the
// directory of an earlier run's pages goes, or an index, and the directory is put in
// place by one swap right before the index by its rename.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "dos/file_set.h"

constexpr std::uint64_t one_page_files = 5000;
constexpr std::uint64_t area_page_files = 2000;

// The page of an area being written, whole: a page holds a few thousand files at most.
struct area_page {
    std::string text;
    std::uint64_t number = 0;   // in its area, from 1
    std::uint64_t files = 0;
    size_t widest = 0;           // the widest size on it, in characters
    size_t size_at = 0;          // the room for the width of the size column
    size_t links_at = 0;         // the room for the links at the top
    size_t links_room = 0;
};

struct area_pages {
    bool wanted = false;  // the list is a web page, which may outgrow one page
    int err = 0;          // the first error that stops the pages: the list cannot outgrow its page
    file_set set;
    std::string dir;    // the directory's name, as the index links the pages
    std::string index;  // the index's name, as the pages link it
    std::vector<std::string> stems;  // the first five characters of each area's page names, by its place in the table
    area_page page;     // the area's page being written
    bool open = false;  // `page` is open
};

struct file_lists;
struct file_list;

// Each area's page names' first five characters, from its path: of two areas whose
// paths give the same, the later gets the next that no area has.
std::vector<std::string> page_stems(const std::vector<dir_entry>& dirs);

// Page `number` (from 1) of the area whose names begin with `stem`.
std::string page_name(std::string_view stem, std::uint64_t number);

// Opens the directory of the pages beside the list at host path `host`, named
// `dos_path`.
void open_pages(file_list& l, const std::string& host, const std::vector<dir_entry>& dirs);

// Whether the list writes its areas' pages.
bool writes_pages(const file_list& l);

// The text of the area's page that the next part of the area is to be appended to:
// its first page is begun where none is, and a file's row (`size` characters its size
// takes) goes on the next page where this one is full.
std::string& page_text(file_lists& lists, file_list& l, bool file_row, size_t size);

// Ends the area's last page.
void end_area_pages(file_lists& lists, file_list& l);

// Takes back every page of the area.
void take_back_pages(file_lists& lists, file_list& l);

// The link from the index to the area's first page.
std::string first_page_href(const file_list& l, std::size_t area);

// Percent-encodes a name for a link: all but letters, digits and - . _ ~.
std::string href_of(std::string_view name);
