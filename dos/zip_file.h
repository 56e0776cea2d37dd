// A ZIP archive of one text entry that readers only ever see whole: the archive is
// written through a whole_file, so it is made under the same temporary name beside
// its target, locked, forced to the disk while it is written, and put in place by one
// rename or removed.
//
// The entry is deflated as its bytes come, their total unknown until the end: its CRC
// and sizes follow its data (a data descriptor), as ZIP allows. A list of 100,000
// files is some 20 MB of text, which one thread deflates more slowly than a pass
// makes it; so the text is deflated in pieces of 256 KiB on several threads at once,
// each piece primed with the 32 KiB before it and ended on a byte boundary, the
// pieces' output one deflate stream. The archive does without the Zip64 extensions,
// which unzippers of the PKZIP 2 era do not read; its entry and the archive itself are
// therefore kept under 4 GiB (EFBIG). The same bytes and time give the same archive:
// it holds no owner and no time but the entry's, a DOS date and time in local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <future>
#include <string>
#include <string_view>

#include "dos/whole_file.h"

// A piece of the entry, deflated.
struct deflated_piece {
    bool ok = false;
    std::string data;
    std::uint32_t crc = 0;   // of the piece's text
    std::uint64_t size = 0;  // of the piece's text
};

// A piece handed to a deflater, which reads its text and primer where they stand.
struct piece_job {
    std::string text;
    std::string primer;  // the 32 KiB of text before it
    bool last = false;
    std::future<deflated_piece> done;
};

struct zip_file {
    whole_file file;  // the archive's bytes go here
    std::string name;
    std::uint16_t dos_time = 0, dos_date = 0;
    std::string piece;   // text not yet handed to a deflater
    std::string primer;  // the last 32 KiB handed over, which the next piece is primed with
    std::deque<piece_job> deflating;  // in the entry's order
    std::uint32_t crc = 0;         // of the text whose deflated pieces are written
    std::uint64_t text = 0;        // bytes of the entry written
    std::uint64_t deflated = 0;    // bytes of deflated data written
    int err = 0;  // the first error, kept until the archive is put in place or removed
};

// Opens the archive at the host path `target` (as whole_open does) with one entry
// `entry_name`, dated `when`. Returns 0 or the host's error number (whole_open's).
int zip_open(const std::string& target, const std::string& entry_name, std::time_t when, zip_file& z);

// Adds bytes of the entry, deflated as they come. An error is kept in `z.err`.
void zip_write(zip_file& z, std::string_view bytes);

// Begins forcing what has been written to the disk (as whole_start).
void zip_start(zip_file& z);

// Ends the entry and the archive and puts the file in place (as whole_commit); on any
// failure, an earlier one included, removes it. Returns 0 or an error number (EIO for
// a failure of the deflater).
int zip_commit(zip_file& z);

// Removes the temporary archive, leaving the target as it was (as whole_drop).
void zip_drop(zip_file& z);

// The entry's name for a list path, as DOS can hold it: of the path's base name
// without its extension, the characters a DOS name allows, in upper case, eight at
// most, with ".TXT" ("FILES\ALL.FILES.ZIP" holds "ALLFILES.TXT"; a base without such
// a character gives "FILES.TXT").
std::string zip_entry_name(std::string_view dos_path);
