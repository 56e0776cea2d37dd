// A ZIP archive of one text entry that readers only ever see whole: the archive is
// written through a whole_file, so it is made under the same temporary name beside
// its target, locked, forced to the disk while it is written, and put in place by one
// rename or removed. The entry is deflated as its bytes come, their total unknown
// until the end: its CRC and sizes follow its data (a data descriptor), as ZIP
// allows. The archive does without the Zip64 extensions, which unzippers of the
// PKZIP 2 era do not read; its entry and the archive itself are therefore kept under
// 4 GiB (EFBIG). The same bytes and time give the same archive: its owner fields hold
// 0 and its only time is the entry's (whose DOS date and time are local, as ZIP has
// them; the UTC time is kept beside them).
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "dos/whole_file.h"

struct archive;

struct archive_writer_free {
    void operator()(archive* a) const;
};

struct zip_file {
    whole_file file;  // the archive's bytes go here
    // What the archive writer has made and `file` has not yet taken: on the heap, where
    // the writer keeps its address, so that a zip_file may be moved while it is open.
    std::unique_ptr<std::string> packed;
    std::unique_ptr<archive, archive_writer_free> writer;  // after `packed`: freed before it
    std::uint64_t text = 0;  // bytes of the entry written
    int err = 0;             // the first error, kept until the archive is put in place or removed
};

// Opens the archive at the host path `target` (as whole_open does) with one entry
// `entry_name`, dated `when`. Returns 0 or the host's error number (whole_open's; EIO
// when the archive writer fails).
int zip_open(const std::string& target, const std::string& entry_name, std::time_t when, zip_file& z);

// Adds bytes of the entry, deflated as they come. An error is kept in `z.err`.
void zip_write(zip_file& z, std::string_view bytes);

// Begins forcing what has been written to the disk (as whole_start).
void zip_start(zip_file& z);

// Ends the entry and the archive and puts the file in place (as whole_commit); on any
// failure, an earlier one included, removes it. Returns 0 or an error number (EIO for
// a failure of the archive writer).
int zip_commit(zip_file& z);

// Removes the temporary archive, leaving the target as it was (as whole_drop).
void zip_drop(zip_file& z);

// The entry's name for a list path: its base name as written, with ".TXT" for its
// extension ("FILES\ALLFILES.ZIP" holds "ALLFILES.TXT").
std::string zip_entry_name(std::string_view dos_path);
