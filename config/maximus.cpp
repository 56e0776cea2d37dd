#include "config/maximus.h"

#include <algorithm>

#include "config/values.h"
#include "dos/path.h"
#include "dos/files.h"
#include "dos/text_file.h"

namespace {

// The area being read: committed by its end line, and only when it named a path.
struct pending_area {
    std::string path;
    std::string age = "     ";
    std::string title;  // from the Desc line
};

// Tabs become blanks and leading blanks go, so keywords can be indented either way.
std::string normalized(std::string line)
{
    std::replace(line.begin(), line.end(), '\t', ' ');
    line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                                     : line.find_first_not_of(' '));
    return line;
}

// A Desc line: the word Desc and the area's title after it.
bool is_desc(const std::string& line)
{
    return keyword_matches(line, "Desc", 4) && (line.size() == 4 || line[4] == ' ');
}

std::string trimmed(std::string_view text)
{
    size_t from = text.find_first_not_of(' ');
    if (from == std::string_view::npos)
        return {};
    return std::string(text.substr(from, text.find_last_not_of(' ') + 1 - from));
}

bool ends_area(const std::string& line)
{
    return keyword_matches(line, "End Area", 8) || keyword_matches(line, "End FileArea", 12);
}

void take_line(run_state& run, const std::string& line, pending_area& area)
{
    if (keyword_matches(line, "Download", 8)) {
        auto path = take_value(line);
        if (path && !path->empty()) {
            area.path = *path;
            area.age = "     ";
        }
    } else if (keyword_matches(line, "%Day", 4)) {
        auto age = take_age(line);
        age_fit fit = fit_of_age(line);
        if (fit == age_fit::too_large) {
            // Cut short to its five characters it would be another, smaller age.
            log_line(run.log, "! %%Days age longer than its five characters, the area is never aged: %s\n", {line});
            area.age = "     ";
        } else if (age && age->find_first_not_of(' ') != std::string::npos) {
            if (fit == age_fit::runs_past)
                log_line(run.log, "! %%Days age runs past its five characters, read as %d: %s\n",
                         {read_int(*age), line});
            area.age = *age;
        }
    } else if (is_desc(line)) {
        area.title = trimmed(std::string_view(line).substr(4));
    } else if (ends_area(line)) {
        if (!area.path.empty()) {
            std::vector<dir_entry>& dirs = run.cfg.dirs;
            add_dir_entry(dirs, area.path, area.age);
            dirs.back().title = area.title;
            if (run.cfg.settings.verbose)
                log_line(run.log, "~ Area %s added for %d days from Maximus file area.\n",
                         {dirs.back().cfg_dir, read_int(dirs.back().cfg_day)});
        }
        area = pending_area{};
    }
}

}  // namespace

void import_max_areas(run_state& run)
{
    const run_settings& s = run.cfg.settings;
    log_line(run.log, "~ Maximus mode on.\n");
    log_line(run.log, "~ Maximus configuration path %s.\n", {s.max_dir});
    text_in fp_max;
    if (text_open_read(host_path(s.max_dir), fp_max) != 0) {
        log_line(run.log, "! Unable to open Maximus files configuration...\n");
        return;
    }
    if (!s.quiet)
        console_line("Reading Maximus files configuration...\n");

    pending_area area;
    std::string line;
    bool ended;
    while (text_read_line(fp_max, line, ended)) {
        // A full table takes no more areas: the rest of the file is not read.
        if (run.cfg.dirs.size() >= max_dirs) {
            log_line(run.log, "! Maximum number of directories has been exceeded.\n");
            return;
        }
        take_line(run, normalized(line), area);
    }
    if (fp_max.err != 0)
        log_line(run.log, "! Unable to read Maximus files configuration: %s\n",
                 {dos_error_text(fp_max.err)});
}
