// The bytes of the listings as a web page shows them: each the character of code page
// 437 (dos/cp437.h) in UTF-8, escaped for HTML.
#pragma once

#include <string>
#include <string_view>

// Appends the bytes as HTML text: each character in UTF-8, and &, <, >, " and ' as
// character references, so that no byte of a listing can make markup.
void append_html(std::string& out, std::string_view bytes);

// Appends the lines of a text, joined by "\n", as append_html does, with `between`
// between them.
void append_html_lines(std::string& out, std::string_view text, std::string_view between);
