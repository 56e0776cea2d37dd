/*
 * Turns an area gathered from a Maximus configuration into a row of the directory table. The
 * reader fills a max_area word by word, judges its ACS and division with for_the_staff, and only
 * then hands it to add_max_area, because the row's hidden flag rests on staff_by alone. Both paths
 * are mapped before the row is made, so a refused area leaves the table untouched.
 */
#include "config/max_area.h"

#include <algorithm>
#include <iterator>

#include "config/drives.h"
#include "config/values.h"
#include "dos/path.h"

bool for_the_staff(std::string_view acs)
{
    constexpr std::string_view staff_levels[] = {"Sysop", "AsstSysop", "Clerk", "Hidden"};
    // Without a slash, find gives npos and substr keeps the whole value; Sysop/1234 is cut to
    // Sysop.
    std::string_view level = acs.substr(0, acs.find('/'));
    return std::any_of(std::begin(staff_levels), std::end(staff_levels),
                       [level](std::string_view staff) { return same_dos_name(level, staff); });
}

bool take_type_word(std::string_view word, max_area& area)
{
    // The flags are only ever set here, so the order of the words on a line, or a repeated one,
    // makes no difference.
    if (same_dos_name(word, "CD")) {
        area.cd = true;
        area.no_new = true;
    } else if (same_dos_name(word, "NoNew")) {
        area.no_new = true;
    } else if (!same_dos_name(word, "Slow") && !same_dos_name(word, "Staged")) {
        return false;
    }
    return true;
}

void say_area(run_state& run, const max_area& area, long line, const std::string& text)
{
    std::string name = area.name.empty() ? std::string("without a name") : area.name;
    log_line(run.log, "! Maximus area %s, line %d: %s\n", {name, line, text});
}

bool add_max_area(run_state& run, const max_area& area, long line)
{
    std::vector<dir_entry>& dirs = run.cfg.dirs;
    if (dirs.size() >= max_dirs) {
        log_line(run.log, "! Maximum number of directories has been exceeded.\n");
        return false;
    }
    auto path = mapped_path(run.cfg, area.path);
    auto file_list = mapped_path(run.cfg, area.file_list);
    // Only the first unmapped path is reported. The result is still true, since false would end
    // the reading of the whole file.
    for (const auto* p : {&path, &file_list}) {
        if (!p->has_value()) {
            const std::string& unmapped = p == &path ? area.path : area.file_list;
            say_area(run, area, line, unmapped + ": " + unmapped_text(unmapped) + ", so the area is not added.");
            return true;
        }
    }
    add_dir_entry(dirs, *path, area.age);
    dir_entry& entry = dirs.back();
    entry.title = area.title;
    entry.file_list = *file_list;
    entry.listing = "FILES.BBS";
    entry.cd = area.cd;
    entry.no_new = area.no_new;
    entry.hidden = !area.staff_by.empty();
    if (!run.cfg.settings.verbose)
        return true;
    // The age field is text; its default of five blanks is read as 0 days.
    log_line(run.log, "~ Area %s added for %d days from Maximus file area.\n",
             {entry.cfg_dir, read_int(entry.cfg_day)});
    if (entry.hidden)
        log_line(run.log, "~ Area %s is for the staff (%s): it is left out of the file lists.\n",
                 {entry.cfg_dir, area.staff_by});
    if (entry.cd)
        log_line(run.log, "~ Area %s is on a CD-ROM: nothing is written or deleted in it.\n", {entry.cfg_dir});
    if (!entry.file_list.empty())
        log_line(run.log, "~ Area %s keeps its listing in %s.\n", {entry.cfg_dir, entry.file_list});
    return true;
}
