#include "listing/name_field.h"

#include "dos/path.h"
#include "dos/text_file.h"

std::string_view name_field(std::string_view line)
{
    // A loop rather than find_first_of, which looks each byte up in the set of two:
    // every line of a listing of 100,000 files passes here twice.
    size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t')
        ++end;
    return line.substr(0, end);
}

std::string_view without_mark(std::string_view line)
{
    return line.substr(0, text_bom.size()) == text_bom ? line.substr(text_bom.size()) : line;
}

listing_line classify_line(std::string_view line)
{
    line = without_mark(line);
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

bool begins_named_line(std::string_view name)
{
    listing_line l = classify_line(name);
    return l.kind == line_kind::named && l.name.size() == name.size();
}
