/*
 * Turns counts and byte totals into the short texts that logs and lists show. Everything rests on
 * format_number, which writes bare digits into a caller's buffer; format_grouped adds commas to
 * them, and the string builders add a noun and, for bytes, a rounded unit. The buffer writers end
 * nothing with a null character, so the returned length is the only sign of where the text stops.
 * No state is kept between calls.
 */
#include "lists/format.h"

#include <algorithm>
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
    // Zero takes the plural too: "0 files", "1 file".
    if (n != 1)
        text += 's';
    return text;
}

// "121 KiB", "1.5 MiB": the bytes in the largest unit they reach, to the nearest whole
// unit, or tenth below ten; empty below 1 KiB. A value that rounds to 1024 of a unit
// is one of the next.
std::string in_unit(std::uint64_t bytes)
{
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024)
        return {};
    double value = static_cast<double>(bytes) / 1024;
    size_t u = 0;
    // The limit is 1023.5 because that already rounds to 1024: it becomes 0.9995 of the next unit,
    // shown as "1.0". The second test keeps u inside the table.
    while (value >= 1023.5 && u + 1 < std::size(units)) {
        value /= 1024;
        ++u;
    }
    // From 9.95 on, tenths would round to 10.0, so whole units take over: 9.94 gives "9.9", 9.95
    // gives "10".
    if (value >= 9.95)
        return std::to_string(std::llround(value)) + " " + units[u];
    long long tenths = std::llround(value * 10);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + units[u];
}

}  // namespace

std::string shown_files(std::uint64_t n)
{
    return counted(n, "file", true);
}

std::string shown_bytes(std::uint64_t n)
{
    std::string text = counted(n, "byte", true);
    std::string unit = in_unit(n);
    return unit.empty() ? text : text + " (" + unit + ")";
}

std::string shown_areas(std::uint64_t n)
{
    return counted(n, "area", true);
}

std::string shown_new(std::uint64_t n)
{
    char digits[grouped_chars];
    return std::string(digits, format_grouped(digits, n)) + " new";
}

std::string count_text(const list_counts& c, bool with_areas)
{
    std::string text = counted(c.files, "file", false) + ", " + counted(c.bytes, "byte", false);
    return with_areas ? text + " in " + counted(c.areas, "area", false) : text;
}

std::string shown_count_text(const list_counts& c, bool with_areas)
{
    std::string text = shown_files(c.files) + ", " + shown_bytes(c.bytes);
    return with_areas ? text + " in " + shown_areas(c.areas) : text;
}

size_t format_number(char* digits, std::uint64_t n)
{
    // The largest 64-bit value has exactly 20 digits, so the conversion cannot run out of room.
    return static_cast<size_t>(std::to_chars(digits, digits + 20, n).ptr - digits);
}

size_t format_grouped(char* text, std::uint64_t n)
{
    char digits[20];
    size_t k = format_number(digits, n);
    size_t out = 0;
    for (size_t i = 0; i < k; ++i) {
        // A comma goes where the digits left are a multiple of three: for 1234567, before i = 1
        // (six left) and i = 4 (three left).
        if (i > 0 && (k - i) % 3 == 0)
            text[out++] = ',';
        text[out++] = digits[i];
    }
    return out;
}

size_t grouped_size(std::uint64_t n)
{
    char digits[20];
    size_t k = format_number(digits, n);
    // Zero still has one digit, so k - 1 cannot wrap; seven digits give 7 + 2 = 9.
    return k + (k - 1) / 3;
}

size_t format_size_unit(char* text, std::uint64_t bytes)
{
    static const char units[] = "KMGTPE";
    double value = static_cast<double>(bytes) / 1024;
    size_t u = 0;
    while (value >= 1023.5 && u + 1 < sizeof units - 1) {
        value /= 1024;
        ++u;
    }
    // Three digits where they fit in four characters: 1.23, 12.3, 123; 1000 to 1023 whole.
    int decimals = value < 9.995 ? 2 : value < 99.95 ? 1 : 0;
    long long scaled = std::llround(value * (decimals == 2 ? 100 : decimals == 1 ? 10 : 1));
    long long whole = decimals == 2 ? scaled / 100 : decimals == 1 ? scaled / 10 : scaled;
    size_t n = format_number(text, static_cast<std::uint64_t>(whole));
    if (decimals > 0) {
        text[n++] = '.';
        long long part = decimals == 2 ? scaled % 100 : scaled % 10;
        // The hundredths keep their leading zero: 1.05 scales to 105, whole 1, part 5, written
        // "1.05".
        if (decimals == 2)
            text[n++] = static_cast<char>('0' + part / 10);
        text[n++] = static_cast<char>('0' + part % 10);
    }
    text[n++] = units[u];
    return n;
}

std::string size_room_text(size_t widest)
{
    // No narrower than the column's heading, "Size".
    size_t n = std::clamp<size_t>(widest, 4, 99);
    // Always two digits, as the room left in the page is fixed: 7 gives "07".
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}
