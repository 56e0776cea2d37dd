#include <algorithm>

#include "dos/archive_desc.h"
#include "listing/diz.h"
#include "listing/name_field.h"
#include "listing/rewrite.h"

namespace {

constexpr const char* placeholder = "Description missing\n";

// What follows an adopted file's name and padding: in DIZ mode the description the
// archive carries, else, or when it has none, the placeholder.
std::string description_of(run_state& run, const run_settings& s, const dir_entry& entry, const folder& dir,
                           const std::string& name)
{
    if (!s.diz)
        return placeholder;
    std::string raw;
    desc_outcome got = read_archive_desc(folder_path(dir, name), raw);
    // The search stopped short: the archive may well carry a description, which a
    // sysop can only give it by hand, so this is said whether VERBOSE is on or not.
    if (got.bounded) {
        log_line(run.log, "! No description taken from %s: %s.\n", {entry.cfg_dir + name, got.why});
        return placeholder;
    }
    if (got.why.empty()) {
        std::string text = format_diz(raw, s.indent);
        if (!text.empty())
            return text;
        got.why = "its description is empty";
    }
    if (s.verbose)
        log_line(run.log, "~ No description for %s: %s.\n", {name, got.why});
    return placeholder;
}

}  // namespace

void adopt_files(run_state& run, const run_settings& s, const dir_entry& entry, const listing_table& table,
                 const dir_list& dl, const folder& dir, listing_parts& parts)
{
    for (size_t k = 0; k < dl.dlist.size(); ++k) {
        // A file the BBS listed since the first read is listed.
        const name_use& use = table.names.uses[dl.use[k]];
        if (use.lines != 0 || use.named_later)
            continue;
        adoption a;
        a.file = static_cast<std::uint32_t>(k);
        a.name = name_of(table.names, dl.use[k]);
        // A line that begins with such a name is a comment to the BBS: adopted, the file
        // would stay unlisted and be adopted again on every run.
        if (!begins_named_line(a.name)) {
            a.what = adoption::kind::unnamable;
        } else if (!s.adopt) {
            a.what = adoption::kind::reported;
        } else {
            // At least one blank: a description run into the name would make the line
            // name another file, and the next run would adopt this one again.
            int pad = std::max(s.indent - static_cast<int>(a.name.size()), 1);
            // Named as the directory spells it, so that a BBS on a host whose names are
            // case-sensitive finds the file; the log keeps its DOS name.
            a.written = std::string(dl.dlist[k]) + std::string(static_cast<size_t>(pad), ' ') +
                        description_of(run, s, entry, dir, a.name);
        }
        parts.adoptions.push_back(std::move(a));
    }
}
