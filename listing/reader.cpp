#include "listing/reader.h"

#include <algorithm>
#include <cerrno>

#include "dos/screen_text.h"
#include "listing/name_field.h"

int read_listing(text_in& fp_in, listing_table& table)
{
    // Sized once for most listings, whose entries take 100 bytes and more each with
    // their continuation lines; the table grows where they take less.
    auto n = static_cast<size_t>(std::min<std::uint64_t>(fp_in.size / 128, name_list_most / 16));
    reserve_names(table.names, n);
    reserve_name_list(table.files, n, 12 * n);
    table.dup_removed.reserve(n);
    std::string spill;
    std::string_view line;
    bool ended;
    int err = 0;
    utf8_scan text;
    while (err == 0 && text_read_view(fp_in, spill, line, ended)) {
        scan_utf8(text, line);
        listing_line l = classify_line(line);
        if (l.kind != line_kind::named)
            continue;
        std::string_view name = l.name;
        // Half of what a name list holds: a table of both the listing's names and its
        // folder's then always has room for them.
        if (!add_name(table.files, name, name_list_most / 2)) {
            err = EFBIG;
            break;
        }
        table.dup_removed.push_back(false);
    }
    table.utf8 = shown_as_utf8(text);
    enter_names(table.names, table.files, table.use, [](name_use& use, size_t) { ++use.lines; });
    return err != 0 ? err : fp_in.err;
}
