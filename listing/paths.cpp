/*
 * Works out, for each area, where its listing lies and what the temporary and new listings beside
 * it are called, then finds areas whose files collide. paths_of derives the names from one entry
 * and the settings. place_listings runs it over the whole table and stores the resulting places in
 * the run, and sharing_area compares those, so it finds nothing until place_listings has filled
 * them.
 */
#include "listing/paths.h"

#include <algorithm>

#include "dos/path.h"
#include "dos/place.h"

namespace {

// The joins add no separator, so list_dir must end in one or be empty. A listing cdrom1.bbs with
// the temporary name cdrom1.$$$ gets the prefix ".cdrom1.$$$.CDROM1.BBS.".
void fill_paths(pass_paths& p)
{
    p.temppath = p.list_dir + p.temp;
    p.filename = p.list_dir + p.listfile;
    p.newpath = p.list_dir + p.newname;
    p.kept_prefix = "." + p.temp + "." + dos_upper(p.listfile) + ".";
}

}  // namespace

bool paths_of(const dir_entry& entry, const run_settings& s, pass_paths& p, std::string& why)
{
    p = pass_paths{};
    if (entry.file_list.empty()) {
        p.list_dir = entry.cfg_dir;
        p.listfile = entry.listing.empty() ? s.listfile : entry.listing;
        p.temp = temp_name;
        // WRITE makes the listing the target: an area's own listing name is not bound
        // by the FILE name at the WRITE line.
        p.newname = s.write && !entry.listing.empty() ? entry.listing : s.newname;
        p.beside = default_new_name;
        fill_paths(p);
        return true;
    }
    size_t sep = entry.file_list.find_last_of("\\/");
    p.list_dir = sep == std::string::npos ? std::string() : entry.file_list.substr(0, sep + 1);
    p.listfile = entry.file_list.substr(p.list_dir.size());
    if (p.listfile.empty()) {
        why = "it names no file";
        return false;
    }
    // Without a dot, rfind gives npos and the whole name is the stem.
    std::string stem = p.listfile.substr(0, p.listfile.rfind('.'));
    p.temp = stem + ".$$$";
    p.beside = stem + ".NEW";
    p.newname = s.write ? p.listfile : p.beside;
    // CDROM1.$$$ is refused in either mode, CDROM1.NEW only without WRITE, where the new listing
    // is meant to be a separate file.
    if (same_dos_name(p.temp, p.listfile) || (!s.write && same_dos_name(p.newname, p.listfile))) {
        why = "its temporary or new listing would take its own name";
        return false;
    }
    fill_paths(p);
    return true;
}

void place_listings(run_state& run)
{
    const std::vector<dir_entry>& dirs = run.cfg.dirs;
    if (std::none_of(dirs.begin(), dirs.end(), [](const dir_entry& e) { return !e.file_list.empty(); }))
        return;
    // Entry i here belongs to dirs[i]; sharing_area relies on the two running in step.
    run.placed_areas.resize(dirs.size());
    for (size_t i = 0; i < dirs.size(); ++i) {
        pass_paths p;
        std::string why;
        area_places& a = run.placed_areas[i];
        a.dir = place_of(host_path(dirs[i].cfg_dir));
        // An area left alone for its FileList name still has its listing there.
        if (!paths_of(dirs[i], run.cfg.settings, p, why)) {
            a.files[0] = place_of(host_path(dirs[i].file_list));
            run.own_files.push_back(a.files[0]);
            continue;
        }
        for (int f = 0; f < 3; ++f) {
            a.files[f] = place_of(host_path(listing_file(p, f)));
            if (!dirs[i].file_list.empty())
                run.own_files.push_back(a.files[f]);
        }
        // Where a WRITE run cannot replace the listing, it writes this one.
        if (!dirs[i].file_list.empty())
            run.own_files.push_back(place_of(host_path(p.list_dir + p.beside)));
    }
}

const dir_entry* sharing_area(const run_state& run, const dir_entry& entry, int& which)
{
    const std::vector<dir_entry>& dirs = run.cfg.dirs;
    // The entry is found by its address, so it must be the table's own element; a copy would match
    // nothing and give nullptr.
    size_t i = 0;
    while (i < run.placed_areas.size() && &dirs[i] != &entry)
        ++i;
    if (i == run.placed_areas.size())
        return nullptr;
    const area_places& mine = run.placed_areas[i];
    for (size_t j = 0; j < run.placed_areas.size(); ++j) {
        const area_places& theirs = run.placed_areas[j];
        // An area configured twice shares its files with itself.
        if (j == i || same_place(mine.dir, theirs.dir))
            continue;
        // The caller's variable is the loop counter, so it means something only when an area is
        // returned.
        for (which = 0; which < 3; ++which) {
            for (const file_place& f : theirs.files) {
                if (same_place(mine.files[which], f))
                    return &dirs[j];
            }
        }
    }
    return nullptr;
}

const std::string& listing_file(const pass_paths& p, int which)
{
    return which == 0 ? p.filename : which == 1 ? p.temppath : p.newpath;
}

bool writes_listing(const pass_paths& p)
{
    // Judged by the names and not by the WRITE setting, so it follows a newname changed after
    // paths_of.
    return same_dos_name(p.newname, p.listfile);
}
