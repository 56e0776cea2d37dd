#include "listing/paths.h"

#include "dos/path.h"
#include "dos/place.h"

namespace {

void fill_paths(pass_paths& p)
{
    p.temppath = p.list_dir + p.temp;
    p.filename = p.list_dir + p.listfile;
    p.newpath = p.list_dir + p.newname;
}

}  // namespace

bool paths_of(const dir_entry& entry, const run_settings& s, pass_paths& p, std::string& why)
{
    p = pass_paths{};
    if (entry.file_list.empty()) {
        p.list_dir = entry.cfg_dir;
        p.listfile = s.listfile;
        p.temp = temp_name;
        p.newname = s.newname;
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
    std::string stem = p.listfile.substr(0, p.listfile.rfind('.'));
    p.temp = stem + ".$$$";
    p.newname = s.write ? p.listfile : stem + ".NEW";
    if (same_dos_name(p.temp, p.listfile) || (!s.write && same_dos_name(p.newname, p.listfile))) {
        why = "its temporary or new listing would take its own name";
        return false;
    }
    fill_paths(p);
    return true;
}

const dir_entry* sharing_area(const run_config& cfg, const dir_entry& entry, const pass_paths& p)
{
    // Only a FileList line can give two directories one listing.
    file_place listing, dir;
    bool placed = false;
    for (const dir_entry& other : cfg.dirs) {
        if (&other == &entry || (entry.file_list.empty() && other.file_list.empty()))
            continue;
        pass_paths q;
        std::string why;
        if (!paths_of(other, cfg.settings, q, why))
            continue;
        if (!placed) {
            listing = place_of(host_path(p.filename));
            dir = place_of(host_path(entry.cfg_dir));
            placed = true;
        }
        if (same_place(listing, place_of(host_path(q.filename))) &&
            !same_place(dir, place_of(host_path(other.cfg_dir))))
            return &other;
    }
    return nullptr;
}

bool writes_listing(const pass_paths& p)
{
    return same_dos_name(p.newname, p.listfile);
}
