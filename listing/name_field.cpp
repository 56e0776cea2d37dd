#include "listing/name_field.h"

std::string_view name_field(std::string_view line)
{
    std::string_view head = line.substr(0, 12);
    return head.substr(0, head.find(' '));
}
