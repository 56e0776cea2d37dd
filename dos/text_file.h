// DOS text files: reading drops every CR and ends at the first Ctrl-Z; writing turns
// every line end into CR LF. Every other byte passes unchanged, NUL and bytes above
// 127 included. Both sides are buffered.
//
// Two kinds of file that editors of other systems leave are read as what they mean: a
// UTF-8 byte-order mark at the start is no part of the first line, and a file whose
// lines end in a CR alone (the old Macintosh's line end) is read by them: a CR, an
// LF and a CR LF each end a line there. The start of the file decides, so that lines
// a BBS appends to such a file in CR LF do not change how it is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dos/digest.h"
#include "dos/fd.h"

// The error of a file whose text a Ctrl-Z ends before the end of the file: what
// follows it would be lost without a word. More Ctrl-Zs after the first, as a file
// transfer pads a file with, are no text.
constexpr int text_cut_short = -1;

struct text_in {
    unique_fd fd;
    std::unique_ptr<char[]> buf;  // not a string, which would zero its bytes for every read
    size_t pos = 0;
    size_t end = 0;     // the bytes of buf read and not cut off by Ctrl-Z
    bool done = false;  // nothing more to read: end of file, Ctrl-Z or an error
    int err = 0;        // the read error that ended the file, text_cut_short, or 0
    std::int64_t consumed = 0;  // the bytes read from the file, Ctrl-Zs and all
    std::int64_t chunk_at = 0;  // where in the file buf[0] lies
    std::int64_t line_at = 0;   // where in the file the line read last begins
    bool ctrl_z = false;        // a Ctrl-Z ended the text: nothing after it is text
    std::uint64_t size = 0;     // the file's size when it was opened
    bool digesting = false;     // whether `digest` is kept
    byte_digest digest;         // of the bytes read, as `consumed` counts them
    bool started = false;   // the first chunk has been read
    bool bom = false;       // the file begins with a UTF-8 byte-order mark
    bool cr_ends = false;   // a CR alone ends a line, as the first chunk shows
    bool after_cr = false;  // a CR ended the last line: an LF right after it belongs to it
};

// The UTF-8 byte-order mark.
constexpr std::string_view text_bom = "\xEF\xBB\xBF";

// Whether the file begins with a byte-order mark, which the lines read leave out: a
// copy of the file writes it first. Reads the first chunk if nothing has been read yet.
bool text_starts_with_bom(text_in& in);

// Opens a host path for reading. A directory cannot be opened (EISDIR); a path
// holding a NUL byte names no file (EINVAL). Returns 0 or the host's error number.
int text_open_read(const std::string& path, text_in& in);

// Reads from a file already open at `fd`, which it takes over. Returns 0 or the host's
// error number (EISDIR for a directory).
int text_read_fd(unique_fd fd, text_in& in);

// Reads the next line, whatever its length, without its line end; `ended` tells
// whether a line end followed it (a last line may have none), `in.line_at` where in
// the file it begins. Returns false at the end of the file; `in.err` then tells
// whether an error ended it.
bool text_read_line(text_in& in, std::string& line, bool& ended);

// Reads the next line as text_read_line does, but hands it out as a view that lasts
// until the next read: into the file's buffer when the line lies in it whole and holds
// no CR but the one before its line end, as nearly every line does, and into `spill`
// otherwise (and in a file of CR line ends). A pass over a listing then copies none of
// its lines.
bool text_read_view(text_in& in, std::string& spill, std::string_view& line, bool& ended);

struct text_out {
    unique_fd fd;
    std::string buf;
    int err = 0;  // the first write error, kept until the file is closed
    bool discard = false;  // written to nowhere: see text_open_discard
    bool synced = false;   // on the disk as it stands: nothing written since it was forced there
};

enum class open_mode { truncate, append };

// Opens a host path for writing, creating it if needed. An existing file without
// owner write permission is read-only and is not opened (EACCES), as under DOS; a
// path holding a NUL byte names no file (EINVAL).
// Returns 0 or the host's error number.
int text_open_write(const std::string& path, open_mode mode, text_out& out);

// Creates or empties the file `name` in the directory open at `dir_fd`, as
// text_open_write does, but never through a symbolic link (ELOOP), and never a pipe or
// a device (EINVAL): a file the program makes for itself in an area is its own.
int text_create_at(int dir_fd, const std::string& name, text_out& out);

// Makes `out` a file that takes every write and keeps nothing: the output of a pass
// over an area where nothing may be written.
void text_open_discard(text_out& out);

// Writes text, each "\n" as CR LF.
void text_write(text_out& out, std::string_view text);

// Writes a line that holds no line end, and a line end.
void text_write_line(text_out& out, std::string_view line);

// Reads what the file open at `fd` holds from `from` to its end into `bytes`. Returns 0
// or the host's error number.
int read_tail(int fd, std::int64_t from, std::string& bytes);

// Makes room on the disk for `n` bytes more at the end of the file, so that writing
// them does not find the disk full half-way: a line cut there would stay so. Returns 0,
// or the host's error number (ENOSPC where there is no room). A file system that cannot
// make room ahead is asked for none.
int text_reserve(text_out& out, std::int64_t n);

// Writes bytes as they are: text whose line ends are CR LF already.
void text_write_bytes(text_out& out, std::string_view bytes);

// Hands what is buffered to the host, which keeps it whatever becomes of the process;
// nothing is forced to the disk. Returns the first error.
int text_flush(text_out& out);

// Writes out what is buffered and forces it to the disk, where anything was written
// since it was last forced there. Returns the first error.
int text_sync(text_out& out);

// Writes out what is buffered and closes. Returns the first error of the file's life.
int text_close(text_out& out);
