// The bytes of the listings as a web page shows them: each the character of code page
// 437 (dos/cp437.h) in UTF-8, escaped for HTML; in a listing kept in UTF-8, its
// characters as they are; the colours of ANSI escape sequences as a caller's terminal
// shows them.
#pragma once

#include <string>
#include <string_view>

// Appends the bytes as HTML text: each character in UTF-8, and &, <, >, " and ' as
// character references, so that no byte of a listing can make markup.
void append_html(std::string& out, std::string_view bytes);

// Appends the lines of a text, joined by "\n", as append_html does, with `between`
// between them.
void append_html_lines(std::string& out, std::string_view text, std::string_view between);

// Appends the lines of a listing's text as a caller's terminal shows them, with
// `between` between them: the bytes as append_html does, or, where `utf8`, each valid
// UTF-8 character as it is; an ANSI colour sequence (SGR) as a span of that colour to
// the next one or the line's end at most, any other ANSI sequence (a cursor move, an
// erase) left out.
void append_listing_text(std::string& out, std::string_view text, std::string_view between, bool utf8);

// Whether a listing's text holds an ANSI colour sequence: it is shown on the
// terminal's black, in its colours.
bool has_colour(std::string_view text);

// The columns a line of a listing's text takes on a terminal: one a byte, or one a
// character where `utf8`; none for an ANSI sequence.
size_t text_columns(std::string_view line, bool utf8);

// Whether a listing's text is drawn: it holds a character of the code page's boxes,
// blocks or shades.
bool is_drawing(std::string_view text, bool utf8);

// The words of a drawn text, for a reader who cannot see it: its characters but the
// drawing ones and the control ones, each run of blanks and of what is left out one
// blank, none at either end; its bytes as they are, to be shown as the text is.
std::string drawing_words(std::string_view text, bool utf8);
