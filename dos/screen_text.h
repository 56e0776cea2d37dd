// Text as a caller's screen shows it: tab stops every eight columns, the ANSI escape
// sequences a BBS sends to colour it, which take no column, and UTF-8, which a
// listing kept in a modern editor holds instead of code page 437.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length of the ANSI control sequence at the start of `text`: ESC, '[', parameter
// and intermediate bytes, and a final byte from '@' to '~'; 0 where none begins there.
std::size_t ansi_sequence(std::string_view text);

// The length of the UTF-8 character at the start of `text`, 1 to 4; 0 where no
// valid one begins there (a stray continuation byte, an overlong form, a surrogate,
// a code point past U+10FFFF, or one cut short).
std::size_t utf8_char(std::string_view text);

// What a text is as UTF-8: whether it is valid as a whole, and whether it holds a
// character beyond ASCII. Pieces of a text are scanned in turn; a character cannot
// straddle two of them, as none straddles the lines of a file.
struct utf8_scan {
    bool valid = true;
    bool beyond_ascii = false;
};
void scan_utf8(utf8_scan& s, std::string_view piece);

// Whether a text is shown as UTF-8: it is valid UTF-8 and holds characters beyond
// ASCII, which code page 437 would show as two or three of its own.
inline bool shown_as_utf8(const utf8_scan& s)
{
    return s.valid && s.beyond_ascii;
}

// Appends `line`, each tab replaced by the blanks up to the next column that is a
// multiple of eight, counted from the start of the line as a terminal counts them: an
// ANSI sequence takes no column, and in a line of valid UTF-8 a character takes one.
void expand_tabs(std::string& out, std::string_view line);
