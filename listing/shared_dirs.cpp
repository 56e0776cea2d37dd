#include "listing/shared_dirs.h"

#include "dos/path.h"
#include "dos/place.h"
#include "listing/paths.h"

namespace {

// Where an area is: its directory, and once another area over that directory asks,
// its three listing files. `known` is false where the directory is not there or no
// listing can be worked, which the pass says.
struct area_place {
    const dir_entry* entry = nullptr;
    bool known = false;
    file_place dir;
    bool placed = false;  // `files` and `listing` are filled in
    file_place files[3];  // the listing, the temporary and the new listing
    std::string listing;  // the listing's path, as the log names it
};

area_place place_of_area(const dir_entry& entry, const run_settings& s)
{
    area_place a;
    pass_paths p;
    std::string why;
    a.entry = &entry;
    a.dir = place_of(host_path(entry.cfg_dir));
    a.known = a.dir.file.found && paths_of(entry, s, p, why);
    return a;
}

// The listing files' places, looked up only for areas over one directory: a name not
// there in its exact spelling is looked for through the whole directory.
void place_files(area_place& a, const run_settings& s)
{
    if (a.placed)
        return;
    pass_paths p;
    std::string why;
    paths_of(*a.entry, s, p, why);
    for (int f = 0; f < 3; ++f)
        a.files[f] = place_of(host_path(listing_file(p, f)));
    a.listing = p.filename;
    a.placed = true;
}

// The first of the areas kept so far over the directory of `a`, and the one of them
// with its listing too; each kept.size() where there is none.
void find_kept(std::vector<area_place>& kept, area_place& a, const run_settings& s, size_t& over_dir, size_t& same)
{
    over_dir = same = kept.size();
    for (size_t k = 0; k < kept.size() && a.known; ++k) {
        if (!kept[k].known || !same_place(kept[k].dir, a.dir))
            continue;
        if (over_dir == kept.size())
            over_dir = k;
        place_files(kept[k], s);
        place_files(a, s);
        if (same_place(kept[k].files[0], a.files[0])) {
            same = k;
            return;
        }
    }
}

}  // namespace

void join_shared_directories(run_state& run)
{
    const run_settings& s = run.cfg.settings;
    std::vector<dir_entry> dirs;
    std::vector<area_place> places;  // of each kept area
    dirs.reserve(run.cfg.dirs.size());
    for (dir_entry& entry : run.cfg.dirs) {
        area_place a = place_of_area(entry, s);
        size_t over_dir, same;
        find_kept(places, a, s, over_dir, same);
        if (same < dirs.size()) {
            log_line(run.log, "! Area %s is configured again as %s: it is worked and listed once, as %s.\n",
                     {dirs[same].cfg_dir, entry.cfg_dir, dirs[same].cfg_dir});
            dirs[same].hidden = dirs[same].hidden || entry.hidden;
            continue;
        }
        if (over_dir < dirs.size()) {
            entry.owns_files = false;
            entry.cfg_day.clear();
            if (s.verbose)
                log_line(run.log,
                         "~ Area %s of %s shares its directory with the area of %s, which adopts and ages its "
                         "files: this one is kept for its duplicates and missing lines only.\n",
                         {entry.cfg_dir, a.listing, places[over_dir].listing});
        }
        dirs.push_back(entry);
        places.push_back(a);
    }
    // The listings of the areas over one directory are none of its files: the first
    // would adopt the others' listings.
    for (const area_place& a : places) {
        for (int f = 0; a.placed && f < 3; ++f)
            run.own_files.push_back(a.files[f]);
    }
    run.cfg.dirs = std::move(dirs);
}
