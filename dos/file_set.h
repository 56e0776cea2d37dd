// A directory of files that readers only ever see whole: the set is made in a
// temporary directory beside its target, named as a whole file's temporary file is
// (the target's base name between a dot and ".$$$"), forced to the disk, and swapped
// with the directory at the target in one step. The name is the same in every run,
// so that a run killed while it writes leaves one directory, which the next run takes
// over: the files in it are removed.
//
// Only files the set's own could have made are ever removed: a name test tells them,
// and a directory at either name that holds anything else is not the set's.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "dos/background_sync.h"
#include "dos/fd.h"
#include "dos/text_file.h"

using set_name_test = bool (*)(std::string_view name);

// A file of the set kept in memory until its directory is made.
struct held_file {
    std::string name;
    std::string bytes;
};

// A file of the set being forced to the disk, closed once it is there.
struct forced_file {
    unique_fd fd;
    background_sync sync;  // after `fd`: it ends before the file is closed
};

struct file_set {
    std::string target;  // host path of the directory
    std::string temp;    // host path of the temporary directory beside it
    set_name_test ours = nullptr;
    // The directory at the temporary name and the one at the target (none while there
    // is none), each locked (flock) for as long as the set is open: before the set is
    // put in place the new one and the old one, after it the old one and the new one.
    unique_fd at_temp;
    unique_fd at_target;
    bool swapped = false;  // put in place by a swap with a directory at the target
    std::deque<forced_file> forcing;  // in the order they were finished
    // Whether files are forced to the disk as they are put: a set that may yet be
    // dropped is not, and its files so far are named here until it is. Before that, its
    // first files are held in memory, and the temporary directory is made only for more.
    bool forced = false;
    std::vector<std::string> unforced;
    std::vector<held_file> held;
    size_t held_bytes = 0;
    int err = 0;  // the first error of forcing a file
};

// Opens the set: takes over the temporary directory a killed run left, and locks it,
// and the directory at the target where there is one; a new temporary directory is
// made once the set is to be forced or holds more than a few MiB. Returns 0 or
// the host's error number: EWOULDBLOCK where another run holds either; ENOTEMPTY where
// either holds anything but regular files whose names pass `ours`; ELOOP for a
// symbolic link at either name, ENOTDIR for another file there. A new set's directory
// gets the permission bits of the one it replaces.
int set_open(const std::string& target, set_name_test ours, file_set& s);

// Puts the file `name` holding `bytes` in the set's temporary directory. Where the set it
// replaces holds a file of that name with those same bytes, that file is linked in,
// as it stands on the disk; otherwise the file is written, and, once the set is to be
// forced, forced to the disk in the background while the program goes on. Returns 0 or
// the host's error number.
int set_put(file_set& s, const std::string& name, std::string_view bytes);

// The set is to be put in place: its files written so far, and those put from now on,
// are forced to the disk in the background. A set that is dropped never is. Returns 0
// or the host's error number.
int set_force(file_set& s);

// Removes the file `name` from the set.
void set_remove(file_set& s, const std::string& name);

// Puts the set in place: waits until its files are on the disk, forces its directory
// there, and swaps the temporary directory with the one at the target
// (renameat2(RENAME_EXCHANGE)), or renames it to the target where there is none. The
// old set is then at the temporary name, for set_clear to remove. On a file system that
// cannot swap, the old set is removed first and the new one renamed. Returns 0 or the
// host's error number, the new set then at the temporary name.
int set_commit(file_set& s);

// Takes a commit back where what goes with the set could not be put in place: the new
// set to the temporary name again, the old one to the target. Returns 0 or the host's
// error number.
int set_undo(file_set& s);

// Removes the directory at the temporary name and the set's files in it (the new set
// where it was not put in place, the old one where it was), and unlocks both.
void set_clear(file_set& s);

// Removes the directory at the target and the set's files in it: where the set is to
// be no more. Then set_clear.
void set_remove_target(file_set& s);
