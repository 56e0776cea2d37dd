// The master list of all files (ALLFILES) and the list of new files (NEWFILES), as
// text or as a web page. Each area's part is written as its pass ends, from what the
// pass left in its summary; each list is put in place whole after the last pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/place.h"
#include "dos/scratch_file.h"
#include "dos/whole_file.h"
#include "dos/zip_file.h"
#include "lists/format.h"
#include "lists/pages.h"
#include "lists/writer.h"
#include "listing/summary.h"
#include "config/run_state.h"

struct file_list {
    const char* keyword = "";  // ALLFILES or NEWFILES: how the log names the list
    std::string dos_path;      // as configured
    const list_format* format = nullptr;
    bool master = true;         // every file, or only those of first_day and later
    std::int32_t first_day = 0;
    std::string heading;
    // The master list marks the files the new-files list shows, where the run writes one:
    // those of mark_day and later, in the areas that list does not leave out.
    bool marks = false;
    std::int32_t mark_day = 0;
    std::string new_since;  // mark_day as YYYY-MM-DD
    file_place place;  // where the list's file is
    std::string host;  // the path on the host
    bool zipped = false;  // a ZIP archive of the text list, in `archive`; else the list is `file`
    whole_file file;
    // A ZIP list is deflated as it is written, and its text is kept in `mirror` too: an
    // area taken back from it (rarely) has the archive made anew from the mirror at the
    // end, since deflated bytes cannot be taken back.
    zip_file archive;
    scratch_file mirror;
    bool rebuild = false;
    int err = 0;  // the first error that stops the list, or 0
    list_counts total;
    std::string pending;  // written by the formats, not yet handed to the file

    // The table of contents is written last, into the room left for it after the
    // list's beginning: where that is, how many bytes, and the areas shown so far; the
    // width of the size column too, as wide as the widest size shown.
    std::uint64_t contents_at = 0;
    size_t contents_room = 0;
    std::vector<toc_area> contents;
    std::uint64_t size_at = 0;  // 0 where the form has no such room
    size_t widest = 0;
    std::vector<list_link> links;  // to the other list, where it lies beside this one

    // A web list: whether its one page holds every file so far, and the pages of its
    // areas, which it is made of once it outgrows that page.
    bool one_page = true;
    area_pages pages;

    // The area being written: where its part begins (bytes written and pending),
    // whether the list leaves it out, whether its title is written, and what it holds
    // so far.
    std::uint64_t area_at = 0;
    bool area_skipped = false;
    bool area_open = false;
    list_counts area;
    // The new-files list shows a comment only above a file it shows: the comments since
    // the last file, and whether a file it leaves out came after them.
    std::string held_comments;
    bool comments_stale = false;
};

struct file_lists {
    std::vector<file_list> lists;
    bool area_handed = false;  // the passes' side: the area's beginning is handed over
    std::size_t passing = 0;   // the passes' side: the area's place in the table

    std::string bbsname;               // heads every list, or empty
    std::string made;                  // "Made YYYY-MM-DD HH:MM", the run's start
    std::string lang;                  // the pages' language
    board_text header, footer;         // the board's own texts at the top and the bottom of every list
    std::vector<std::string> anchors;  // each area's anchor, by its place in the table

    // The area's beginning, written with its first file to show.
    std::size_t area_index = 0;
    bool area_new = true;  // the new-files list may show the area's files
    bool area_utf8 = false;  // its listing is shown as UTF-8
    std::string area_title;
    std::string area_header;
    size_t area_header_lines = 0;
    std::string row;  // a row, formatted once for a list's page and its area's page

    // The entries go to the writer's thread, which alone touches `lists` and the
    // area's heading above between open_lists and finish_lists. Last, so that the
    // thread is stopped before what it touches is destroyed.
    list_writer writer;
};

// The head of list `l`; of a page of the area being written where `area_page`.
list_head head_of(const file_lists& lists, const file_list& l, bool area_page);

// Begins the lists the configuration asks for, and makes their files the run's own,
// which no area holds. A list that would replace a file the run needs (the log, the
// configuration, the Maximus files configuration, an area's listing, new listing or
// temporary listing, or the other list), or whose pages' directory would be an
// area's, is not written, and the log says so. The board's header and footer are read
// (HEADER, FOOTER): one that cannot be, the log names, and the lists go without it.
void open_lists(run_state& run, file_lists& lists);

// Whether any list is written, so that the passes must leave summaries.
bool lists_wanted(const file_lists& lists);

// Whether the lists show the area: not one for the staff, nor one a HIDE line names.
bool area_listed(const file_lists& lists, const dir_entry& entry);

// Begins the part of the area at `index` in the table in every list, and has the pass's summary `s` hand each
// entry of the listing to the lists' writer as soon as it is known to stand there.
// `entry` and `lists` must outlive the pass.
void begin_area(file_lists& lists, std::size_t index, const dir_entry& entry, area_summary& s);

// Ends an area's part of every list, once its pass is over: what the pass did not
// hand over as it read the listing is handed over now. Where the summary did not tell
// the whole listing as it stands (no all_told, listing/summary.h), the area's part is
// taken back and handed over whole from the summary.
void add_area(file_lists& lists, const dir_entry& entry, const area_summary& s);

// Ends every list and puts it in place; a "~ " line names each list written, with its
// counts, and a "! " line each list that could not be, with the reason: a list that
// another run is writing at the same time is left to that run.
void finish_lists(run_state& run, file_lists& lists);
