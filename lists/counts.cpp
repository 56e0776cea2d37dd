#include "lists/format.h"

#include <charconv>

namespace {

std::string counted(std::uint64_t n, const char* what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

std::string count_text(const list_counts& c, bool with_areas)
{
    std::string text = counted(c.files, "file") + ", " + counted(c.bytes, "byte");
    return with_areas ? text + " in " + counted(c.areas, "area") : text;
}

size_t format_number(char* digits, std::uint64_t n)
{
    return static_cast<size_t>(std::to_chars(digits, digits + 20, n).ptr - digits);
}
