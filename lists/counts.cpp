/*
 * Turns counts into the phrases of the log and the lists, and numbers into digits. Both phrases
 * join the same counted pieces, bare for the log and grouped for the lists, which also give the
 * bytes in a larger unit. The number writers fill the caller's buffer, add no ending zero and
 * return the length.
 */
#include "lists/format.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace {

std::string counted(std::uint64_t n, const char* what, bool grouped)
{
    char digits[grouped_chars];
    size_t k = grouped ? format_grouped(digits, n) : format_number(digits, n);
    std::string text(digits, k);
    text += ' ';
    text += what;
    if (n != 1)
        text += 's';
    return text;
}

// "121 KiB", "1.5 MiB": the bytes in the largest unit they reach, to the nearest whole
// unit, or tenth below ten; empty below 1 KiB.
std::string in_unit(std::uint64_t bytes)
{
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024)
        return {};
    double value = static_cast<double>(bytes) / 1024;
    size_t u = 0;
    // The unit is chosen before rounding, so 1048575 bytes give "1024 KiB", not "1.0 MiB".
    while (value >= 1024 && u + 1 < std::size(units)) {
        value /= 1024;
        ++u;
    }
    // From 9.95 on, tenths would round to "10.0": 10188 bytes give "9.9 KiB", 10189 give "10 KiB".
    if (value >= 9.95)
        return std::to_string(std::llround(value)) + " " + units[u];
    long long tenths = std::llround(value * 10);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + units[u];
}

}  // namespace

std::string count_text(const list_counts& c, bool with_areas)
{
    std::string text = counted(c.files, "file", false) + ", " + counted(c.bytes, "byte", false);
    return with_areas ? text + " in " + counted(c.areas, "area", false) : text;
}

std::string shown_count_text(const list_counts& c, bool with_areas)
{
    std::string text = counted(c.files, "file", true) + ", " + counted(c.bytes, "byte", true);
    std::string unit = in_unit(c.bytes);
    if (!unit.empty())
        text += " (" + unit + ")";
    return with_areas ? text + " in " + counted(c.areas, "area", true) : text;
}

size_t format_number(char* digits, std::uint64_t n)
{
    // The largest 64-bit value has 20 digits, so the conversion always fits.
    return static_cast<size_t>(std::to_chars(digits, digits + 20, n).ptr - digits);
}

size_t format_grouped(char* text, std::uint64_t n)
{
    char digits[20];
    size_t k = format_number(digits, n);
    size_t out = 0;
    for (size_t i = 0; i < k; ++i) {
        // A comma goes where the digits left are a multiple of three: with 7 digits, before i = 1
        // and i = 4.
        if (i > 0 && (k - i) % 3 == 0)
            text[out++] = ',';
        text[out++] = digits[i];
    }
    return out;
}
