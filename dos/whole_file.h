// A text file that readers only ever see whole: it is written under a temporary name
// beside its target and renamed over the target once complete, so that the target
// holds either its previous contents or all of the new ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/background_sync.h"
#include "dos/text_file.h"

struct whole_file {
    text_out out;
    std::string target;  // host path
    std::string temp;    // host path of the temporary file, empty while there is none
    std::uint64_t written = 0;  // bytes written
    std::uint64_t started = 0;  // of them, those written when the last forcing to the disk began
    bool forced = false;        // all of them are on the disk
    background_sync forcing;    // after `out`: it ends before the file is closed
};

// Opens the temporary file beside the host path `target`: the target's base name
// between a dot and ".$$$", a dot name no directory search of this program returns.
// The name is the same in every run, so that a run killed while writing leaves one
// file, which the next run takes over: it is truncated and written anew. The file is
// locked (flock) until it is put in place or removed, and the lock goes with the
// process however it ends; EWOULDBLOCK when another run holds it, writing the same
// target now; EBUSY when other runs keep replacing the file at the name while this
// one tries to take it. A symbolic link at that name is not followed (ELOOP), and a
// file there that is no regular file, or has another name too, is not taken
// (EEXIST). A target that exists keeps its permission bits; a read-only target (no
// owner write permission) is not replaced (EACCES), as under DOS. Returns 0 or the
// host's error number.
int whole_open(const std::string& target, whole_file& f);

// The temporary name of the host path `target`: its base name between a dot and
// ".$$$", beside it.
std::string whole_temp_path(const std::string& target);

// Writes bytes as they are (text whose line ends are CR LF already). What has been
// written is forced to the disk in the background while the rest is made, so that
// little is left to wait for when the file is put in place.
void whole_write(whole_file& f, std::string_view bytes);

// Writes bytes over what was written from byte `at` on, leaving the end where it is:
// a part whose content is known only at the end, such as a table of contents, is
// written into room left for it. Returns 0 or the host's error number.
int whole_write_at(whole_file& f, std::uint64_t at, std::string_view bytes);

// Takes back what was written from byte `at` on; what is written next follows byte
// at - 1. An error is kept, as for a write.
void whole_rewind(whole_file& f, std::uint64_t at);

// Begins forcing what has been written to the disk in the background, unless a
// forcing is under way; does not wait for it.
void whole_start(whole_file& f);

// Writes out what is buffered and forces the file to the disk, so that putting it in
// place is only its rename. Returns 0 or the host's error number.
int whole_force(whole_file& f);

// Puts the file in place: writes out what is buffered, forces it to the disk, renames
// it over the target and closes it, the lock held until the rename is done. On any
// failure, including an earlier write error, the temporary file is removed and the
// target left as it was. Returns 0 or the host's error number.
int whole_commit(whole_file& f);

// Removes the temporary file, leaving the target as it was. It is removed before it
// is closed, while it is locked: a run that takes the name's file after the lock is
// gone has its own file there, which no removal of this one takes away.
void whole_drop(whole_file& f);
