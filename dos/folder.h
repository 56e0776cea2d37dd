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
#include <vector>

#include "dos/fd.h"
#include "dos/name_list.h"
#include "dos/text_file.h"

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
    std::string host_name;   // as the directory spells it
    std::uint64_t full_size = 0;  // the whole size, for the file lists
    std::int32_t wr_ymd = 0;      // the local last-write date: year (0 to 9999) * 10000 + month * 100 + day
};

struct folder_entry {
    // The file's mode as the directory search last found it, or 0: deleting a file the
    // search has just returned then needs no second look at it.
    mutable mode_t found_mode = 0;
    bool shadowed = false;   // another spelling of the same name stands for it, or it was removed
    bool respelled = false;  // the host listed other spellings of the same name
};

struct folder {
    bool read = false;  // the names below are those of the directory, read once
    std::string host_dir;
    unique_fd dir_fd;
    name_list names;                    // each entry's name as the host spells it
    std::vector<folder_entry> entries;  // in the host's order
    // The case-blind index: a power of two of slots, at most half of them in use, each
    // 0 or the place of an entry plus 1. Each upper-case name has one slot at most,
    // which keeps the entry that stands for it; a removed name's entry is shadowed.
    std::vector<std::uint32_t> index;
    std::size_t indexed = 0;  // slots in use
};

// Opens the directory `dos_dir` (a path as configured, empty for the current
// directory), holding an exclusive lock on it for as long as the folder stays open:
// two runs must never work on one area at once. The host drops the lock when the
// process ends, however it ends, so a killed run blocks no later one. EWOULDBLOCK when
// another process holds the lock; the folder is then open all the same, unlocked, and
// may be read. A path holding a NUL byte names no directory (EINVAL). Returns 0 or the
// host's error number.
int folder_open(std::string_view dos_dir, folder& f);

// Whether `dos_dir` (as folder_open takes it) is the directory open in `f`.
bool folder_is(const folder& f, std::string_view dos_dir);

// Reads the names the directory holds now, replacing what an earlier read found.
// Before the first read, a name is looked up as written, in upper case and in lower
// case only. Returns 0 or the host's error number.
int folder_read(folder& f);

// The host path of `name` in the folder: the existing file it names, or the name as
// written when none exists.
std::string folder_path(const folder& f, std::string_view name);

// The host spelling of `name`: the existing file it names, or empty when none exists.
std::string folder_host_name(const folder& f, std::string_view name);

// Whether a file of that name exists in the folder in any spelling.
bool folder_has(const folder& f, std::string_view name);

// Whether `name` stands for a regular file of the folder, in any spelling.
bool folder_has_file(const folder& f, std::string_view name);

// Records a file this program has just created in the folder.
void folder_add(folder& f, std::string_view name);

// Forgets the names read, keeping the directory open and locked: work left for the end
// of the run keeps its lock without the memory of an area's names. Names are then looked
// up as written, in upper case and in lower case only.
void folder_forget_names(folder& f);

// The names the folder read that begin with `prefix`, as the host spells them.
std::vector<std::string> folder_names_from(const folder& f, std::string_view prefix);

// Deletes the file `name`. A file without owner write permission is read-only, as
// under DOS, and is not deleted (EACCES), whoever runs the program; a directory is
// not deleted either (EISDIR). Returns 0 or the host's error number.
int folder_remove(folder& f, std::string_view name);

// Whether the file `name` could be deleted: 0, or what folder_remove would give.
int folder_removable(const folder& f, std::string_view name);

// Renames the file `from` to `to`; fails with EEXIST when a file named `to` exists in
// any spelling, so it never replaces a file, and with EISDIR when `from` is no file. Returns 0 or the host's error number.
int folder_rename(folder& f, std::string_view from, std::string_view to);

// Puts the file `from` in place of `to` by one rename over it, so that the name `to`
// holds the old file or the new one at every moment, never neither. Only a file that
// folder_remove could delete is replaced: `remove_err` gets what deleting `to` would
// give (0, ENOENT when there is none, EACCES for a read-only file, EISDIR for a
// directory), and for any but 0 and ENOENT nothing is renamed (EEXIST). An existing
// file keeps its host spelling; when there is none, the rename never replaces a file
// that appears meanwhile (EEXIST). Returns 0 or the host's error number.
int folder_replace(folder& f, std::string_view from, std::string_view to, int& remove_err);

// Opens the file `name` of the folder for reading (ENOENT when there is none), never
// through a symbolic link (ELOOP); a pipe, device or socket is no file (EINVAL).
int folder_open_file(const folder& f, std::string_view name, unique_fd& fd);

// Opens the file `name` of the folder as folder_open_file does, to be read as text.
int folder_open_text(const folder& f, std::string_view name, text_in& in);

// Whether `name` is a symbolic link in the folder.
bool folder_is_link(const folder& f, std::string_view name);

// Whether the program may write in the folder: 0, EROFS for a directory on a
// read-only mount, or EACCES for one whose owner may not write it, which is read-only
// as under DOS, whoever runs the program.
int folder_writable(const folder& f);

// Gives the file `from` the further name `to`, a hard link; EEXIST when `to` exists.
// Returns 0 or the host's error number.
int folder_link(const folder& f, std::string_view from, std::string_view to);

// Swaps the files `a` and `b` of the folder in one step, each taking the other's name:
// both names hold a file at every moment. Returns 0 or the host's error number
// (EINVAL where the file system cannot swap).
int folder_exchange(const folder& f, std::string_view a, std::string_view b);

// The device and inode of the file `name`, a symbolic link itself where it is one.
// Returns 0 or the host's error number.
int folder_file_id(const folder& f, std::string_view name, dev_t& dev, ino_t& ino);

// Forces the directory's entries to the disk, so that a rename survives a power loss.
int folder_sync(const folder& f);

// The directory search for plain files: regular files with valid DOS names; not
// directories, devices, sockets, pipes, names beginning with a dot (hidden) or names
// DOS cannot hold. Each file is returned once, oldest last-write time first (to the
// precision the host keeps), equal times in byte order of the upper-case name: the
// order in which a DOS directory roughly keeps its files, the same on every host,
// where the host's own order is a hash order.
struct found_file {
    // The last-write time as the host keeps it, seconds and nanoseconds apart: counted in
    // nanoseconds alone it would overflow past the year 2262.
    std::int64_t mtime_sec;
    std::uint64_t size;
    std::uint32_t mtime_nsec;
    std::uint32_t entry;  // in folder::entries
};
// An area may hold 100,000 files, each kept so until the search returns it.
static_assert(sizeof(found_file) == 24, "a found file stays three words");

struct dir_search {
    std::vector<found_file> files;  // sorted when the search starts
    size_t next = 0;
};

// The regular files the search does not return because DOS cannot hold their names
// (hidden ones, beginning with a dot, aside): how many there are, and the first `most`
// of them in `names`, in byte order.
size_t folder_unseen(const folder& f, size_t most, std::vector<std::string>& names);

// Both return 0 and fill `found`, or ENOENT when there are no more files.
int find_first(const folder& f, dir_search& s, find_t& found);
int find_next(const folder& f, dir_search& s, find_t& found);
