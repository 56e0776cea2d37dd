// Code page 437, the character set of the DOS machines the listings were written on:
// the character each byte shows on the DOS screen.
#pragma once

#include <string>

// The character code page 437 shows for a byte: the graphics of 0x01 to 0x1F and
// 0x7F, the accented letters, box drawing and symbols of 0x80 to 0xFF. NUL shows as
// a blank, as on the DOS screen.
char32_t cp437_char(unsigned char byte);

// That character in UTF-8.
std::string cp437_utf8(unsigned char byte);
