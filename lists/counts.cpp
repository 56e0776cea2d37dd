#include "lists/format.h"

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

std::size_t header_lines(const area_summary& s)
{
    return s.listing_read ? s.header : 0;
}
