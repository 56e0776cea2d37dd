// The bytes of the listings as a web page shows them: code page 437, the character
// set of the DOS machines the listings were written on, in UTF-8, escaped for HTML.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The character code page 437 shows for a byte: the graphics of 0x01 to 0x1F and
// 0x7F, the accented letters, box drawing and symbols of 0x80 to 0xFF. NUL shows as
// a blank, as on the DOS screen.
char32_t cp437_char(unsigned char byte);

// Appends the bytes as HTML text: each character in UTF-8, and &, <, >, " and ' as
// character references, so that no byte of a listing can make markup.
void append_html(std::string& out, std::string_view bytes);

// Appends the lines of a text, joined by "\n", as append_html does, with `between`
// between them.
void append_html_lines(std::string& out, std::string_view text, std::string_view between);
