// DOS paths on a POSIX host: either slash separates, names ignore ASCII case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The host path for a path as the configuration writes it. Each component that does
// not exist with exactly its spelling is looked up ignoring ASCII case; from the first
// component found in neither spelling on, the rest is used as written, so a file that
// is created gets the name as written. An empty path is the current directory.
std::string host_path(std::string_view dos_path);

// Whether a path can name a file of the host at all: a NUL byte would cut it short,
// so that it named another file.
bool host_can_name(std::string_view path);

// An ASCII letter in upper case; any other byte as it is.
inline char ascii_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// ASCII letters in upper case; every other byte as it is.
std::string dos_upper(std::string_view name);

// Equal ignoring ASCII case.
bool same_dos_name(std::string_view a, std::string_view b);

// A hash of the name that ignores ASCII case (FNV-1a of its upper case).
inline std::uint64_t dos_name_hash(std::string_view name)
{
    std::uint64_t h = 14695981039346656037u;
    for (char c : name)
        h = (h ^ static_cast<unsigned char>(ascii_upper(c))) * 1099511628211u;
    return h;
}

// 1 to 8 characters, optionally a dot and 1 to 3 more, no second dot, and none of
// the characters a DOS name cannot hold (blank " * + , / : ; < = > ? [ \ ] |).
bool valid_dos_name(std::string_view name);
