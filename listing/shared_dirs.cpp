#include "listing/shared_dirs.h"

#include "dos/path.h"
#include "dos/place.h"
#include "listing/paths.h"

namespace {

// Where an area is: its directory, and once another area over that directory asks,
// its three listing files. `known` is false where the directory is not there or no
// listing can be worked, which the pass says.
struct area_place {
    bool known = false;
    file_place dir;
    bool placed = false;  // `files` and `listing` are filled in
    file_place files[3];  // the listing, the temporary and the new listing
    pass_paths p;         // their paths, as the log names them, where known
};

area_place place_of_area(const dir_entry& entry, const run_settings& s)
{
    area_place a;
    std::string why;
    a.dir = place_of(host_path(entry.cfg_dir));
    a.known = a.dir.file.found && paths_of(entry, s, a.p, why);
    return a;
}

// The listing files' places, looked up only for areas over one directory: a name not
// there in its exact spelling is looked for through the whole directory.
void place_files(area_place& a)
{
    if (a.placed)
        return;
    for (int f = 0; f < 3; ++f)
        a.files[f] = place_of(host_path(listing_file(a.p, f)));
    a.placed = true;
}

// Which of the listing and the new listing of `a` is also one of these of `other`
// (0 or 2), or -1 for none: the later area's new listing would replace the other's
// listing or new listing, or be replaced by its new listing. The temporary listing
// is one each pass makes and puts away in turn.
int meeting_file(const area_place& other, const area_place& a)
{
    for (int mine : {0, 2}) {
        for (int theirs : {0, 2}) {
            if ((mine == 2 || theirs == 2) && same_place(a.files[mine], other.files[theirs]))
                return mine;
        }
    }
    return -1;
}

// How an area stands to the areas kept so far over its directory: `over_dir` is the
// first of them, `same` the one with its listing, `meets` one whose listing files
// meet its own (with `which` its file that meets); each kept.size() where there is none.
struct kept_over_dir {
    size_t over_dir, same, meets;
    int which = -1;
};

kept_over_dir find_kept(std::vector<area_place>& kept, area_place& a)
{
    kept_over_dir got{kept.size(), kept.size(), kept.size()};
    for (size_t k = 0; k < kept.size() && a.known; ++k) {
        if (!kept[k].known || !same_place(kept[k].dir, a.dir))
            continue;
        if (got.over_dir == kept.size())
            got.over_dir = k;
        place_files(kept[k]);
        place_files(a);
        if (same_place(kept[k].files[0], a.files[0])) {
            got.same = k;
            return got;
        }
        got.which = meeting_file(kept[k], a);
        if (got.which >= 0) {
            got.meets = k;
            return got;
        }
    }
    return got;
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
        kept_over_dir k = find_kept(places, a);
        if (k.same < dirs.size()) {
            log_line(run.log, "! Area %s is configured again as %s: it is worked and listed once, as %s.\n",
                     {dirs[k.same].cfg_dir, entry.cfg_dir, dirs[k.same].cfg_dir});
            dirs[k.same].hidden = dirs[k.same].hidden || entry.hidden;
            continue;
        }
        if (k.meets < dirs.size()) {
            log_line(run.log, "! %s is a listing file of the area of %s too, so the area is left as it was.\n",
                     {listing_file(a.p, k.which), places[k.meets].p.filename});
            continue;
        }
        if (k.over_dir < dirs.size()) {
            entry.owns_files = false;
            entry.cfg_day.clear();
            if (s.verbose)
                log_line(run.log,
                         "~ Area %s of %s shares its directory with the area of %s, which adopts and ages its "
                         "files: this one is kept for its duplicates and missing lines only.\n",
                         {entry.cfg_dir, a.p.filename, places[k.over_dir].p.filename});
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
