// The value rules of a configuration line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

// The text after the line's last blank, or nothing when the line has no blank.
std::optional<std::string> take_value(std::string_view line);

// The five characters from the line's first blank on (fewer where the line ends
// sooner), or nothing when the line has no blank.
std::optional<std::string> take_age(std::string_view line);

// The title a DIR line gives its area: the text after the first blank, past the age's
// number (blanks, an optional sign and digits) and the blanks after it, up to the last
// blank, trailing blanks removed. Empty when there is none: DIR 30 FILES\UTIL.
std::string take_title(std::string_view line);

// The text without the blanks at both ends.
std::string trimmed(std::string_view text);

// The words of a text, separated by blanks.
std::vector<std::string_view> words_of(std::string_view text);

// Appends a directory to the table, adding a separator unless the path ends in one:
// a slash when the path holds a slash and no backslash, otherwise a backslash.
void add_dir_entry(std::vector<dir_entry>& dirs, std::string path, std::string age);

// A number read as the C library's string-to-integer conversion reads one: leading
// white space, an optional sign, then digits up to the first other character; no
// digits give 0. A value beyond the range of int is held at its limit.
int read_int(std::string_view text);

// Whether the number read from the `width` characters at `from` is the whole number
// that stands there: one that runs on past them is read as another, smaller one.
bool number_fits(std::string_view line, size_t from, size_t width);

// How the number at the line's first blank fits its five-character age field:
// whole; pushed past the field by extra blanks, so the field reads part of it; or
// longer than four digits, which no field holds: cut short it would be another,
// smaller age.
enum class age_fit { fits, runs_past, too_large };
age_fit fit_of_age(std::string_view line);

// Whether the line begins with the first n characters of the keyword, case ignored.
bool keyword_matches(std::string_view line, std::string_view keyword, size_t n);
