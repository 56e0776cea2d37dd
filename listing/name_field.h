#pragma once

#include <string_view>

// The file a listing line names: its first 12 characters, cut at the first blank.
// Empty for a line that begins with a blank and for an empty line.
std::string_view name_field(std::string_view line);
