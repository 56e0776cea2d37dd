#include "listing/name_field.h"

#include "dos/path.h"

std::string_view name_field(std::string_view line)
{
    // A loop rather than find_first_of, which looks each byte up in the set of two:
    // every line of a listing of 100,000 files passes here twice.
    size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t')
        ++end;
    return line.substr(0, end);
}

listing_line classify_line(std::string_view line)
{
    if (line.empty() || line[0] == ' ' || line[0] == '\t')
        return {line_kind::more, {}};
    auto first = static_cast<unsigned char>(line[0]);
    if (first == '@')
        return {line_kind::hide, {}};
    if (first == '-' || first < 32 || first >= 127)
        return {line_kind::comment, {}};
    std::string_view name = name_field(line);
    return {valid_dos_name(name) ? line_kind::named : line_kind::foreign, name};
}
