// An archive's own description (FILE_ID.DIZ, DESC.SDI) made into a listing entry's
// description.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How many lines of a description the listing keeps.
constexpr std::size_t max_diz_lines = 10;

// The text that follows an adopted file's name and its padding: the description's
// first line, then each further line on a line of its own that begins with `indent`
// blanks (at least one, so it never reads as a file name). Each line loses its
// trailing blanks; empty lines at the start and the end go, and so do ANSI escape
// sequences, control characters and everything after a Ctrl-Z. Code-page-437 bytes
// are kept. Every line ends in "\n". Empty when no text is left.
std::string format_diz(std::string_view raw, int indent);
