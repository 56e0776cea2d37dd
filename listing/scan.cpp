#include "listing/scan.h"

#include <algorithm>

#include "config/values.h"
#include "dos/files.h"
#include "dos/path.h"
#include "dos/place.h"

bool is_ignored(const run_config& cfg, std::string_view name)
{
    if (same_dos_name(name, cfg.settings.newname))
        return true;
    for (const std::string& ign : cfg.ign_file) {
        if (same_dos_name(name, ign))
            return true;
    }
    return false;
}

namespace {

// The names, upper case, of the run's own files that lie in this folder: whatever
// path they were configured by, they are no files of the area.
std::vector<std::string> own_names(const run_state& run, const folder& dir)
{
    std::vector<std::string> names;
    for (const file_place& p : run.own_files) {
        if (folder_holds(dir, p))
            names.push_back(dos_upper(p.name));
    }
    return names;
}

// The packed date before which a file is old, or 0 (nothing is older) when the
// entry is never aged. Every month counts 32 days, as the packed word holds them, and
// a year 12 such months: a limit that reaches back past 1 January lands in December
// of the year before, not in the months the word does not use. Day 0 of a month is a
// limit too, just before its day 1. A limit before 1980 ages nothing.
std::uint16_t age_limit(std::uint16_t curdate, int age)
{
    if (age <= 0)
        return 0;
    long year = curdate >> 9, month = (curdate >> 5) & 0x0f, day = curdate & 0x1f;
    long units = (year * 12 + month - 1) * 32 + day - age;
    if (units < 0)
        return 0;
    return static_cast<std::uint16_t>((units / 384) << 9 | ((units / 32) % 12 + 1) << 5 | units % 32);
}

// Reports an old file, and with KILLOLD deletes it; true when it did.
bool age_file(run_state& run, const run_settings& s, const dir_entry& entry, folder& dir, const find_t& f,
              std::uint16_t limit)
{
    std::string full = entry.cfg_dir + f.name;
    if (!s.killold) {
        log_line(run.log, "- No Kill: %s would have been deleted. filedate = %d limit = %d \n",
                 {full, f.wr_date, limit});
        return false;
    }
    log_line(run.log, "- Killing: %s filedate = %d limit = %d \n", {full, f.wr_date, limit});
    log_flush(run.log);
    if (folder_remove(dir, f.name) != 0) {
        log_line(run.log, "! Unable to kill %s\n", {f.name});
        return false;
    }
    return true;
}

}  // namespace

void scan_dir(run_state& run, const run_settings& s, const dir_entry& entry, folder& dir, listing_table& table,
              dir_list& dl)
{
    dl = dir_list{};
    // Room for every file of the folder: most of them are the area's.
    reserve_name_list(dl.dlist, dir.entries.size(), dir.names.bytes.size() - dir.entries.size());
    dl.facts.reserve(dir.entries.size());
    std::vector<std::string> own = own_names(run, dir);
    std::vector<std::string> passed;  // the ignored files the directory holds
    std::uint16_t limit = age_limit(run.curdate, read_int(entry.cfg_day));
    dir_search search;
    find_t f;
    for (int err = find_first(dir, search, f); err == 0; err = find_next(dir, search, f)) {
        if (is_ignored(run.cfg, f.name) || same_dos_name(f.name, entry.listing)) {
            passed.push_back(f.name);
            continue;
        }
        if (std::find(own.begin(), own.end(), f.name) != own.end())
            continue;
        if (limit > f.wr_date && age_file(run, s, entry, dir, f, limit))
            continue;
        add_name(dl.dlist, f.host_name);
        dl.facts.push_back({f.full_size, f.wr_ymd});
    }
    enter_names(table.names, dl.dlist, dl.use, [](name_use& use, size_t k) {
        use.present = true;
        use.dir_file = static_cast<std::uint32_t>(k);
    });
    // The run's own files are there once it ends, whether or not they are yet, and the
    // ignored files the directory holds are there: a listing line naming one is no line
    // of a missing file.
    for (const std::vector<std::string>* names : {&own, &passed}) {
        for (const std::string& name : *names)
            table.names.uses[enter_name(table.names, name)].present = true;
    }
}
