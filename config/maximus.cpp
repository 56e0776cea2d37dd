#include "config/maximus.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "config/values.h"
#include "dos/path.h"
#include "dos/files.h"
#include "dos/text_file.h"

namespace {

// The area being read: committed by its end line, and only when it named a path.
struct pending_area {
    std::string path;
    std::string age = "     ";
    std::string title;      // from the Desc line
    std::string file_list;  // from the FileList line: the area's listing, as written
    std::string acs;        // the first word of the ACS line's value
    bool cd = false;
    bool no_new = false;
};

// Tabs become blanks and leading blanks go, so keywords can be indented either way.
std::string normalized(std::string line)
{
    std::replace(line.begin(), line.end(), '\t', ' ');
    line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                                     : line.find_first_not_of(' '));
    return line;
}

// A line of the keyword as a word of its own: the keyword, then a blank or the line's
// end (Desc, not Description).
bool is_word(const std::string& line, std::string_view word)
{
    return keyword_matches(line, word, word.size()) && (line.size() == word.size() || line[word.size()] == ' ');
}

// The words of a text, separated by blanks.
std::vector<std::string_view> words_of(std::string_view text)
{
    std::vector<std::string_view> words;
    for (size_t from = text.find_first_not_of(' '); from != std::string_view::npos;
         from = text.find_first_not_of(' ', from)) {
        size_t to = std::min(text.find(' ', from), text.size());
        words.push_back(text.substr(from, to - from));
        from = to;
    }
    return words;
}

bool ends_area(const std::string& line)
{
    return keyword_matches(line, "End Area", 8) || keyword_matches(line, "End FileArea", 12);
}

// A Type line: CD stands for Slow, Staged and NoNew, on a CD-ROM; Slow and Staged
// change nothing here. Words that are none of these are ignored, and said once for
// the line.
void take_type(run_state& run, const std::string& line, pending_area& area)
{
    bool unknown = false;
    for (std::string_view word : words_of(std::string_view(line).substr(4))) {
        if (same_dos_name(word, "CD")) {
            area.cd = true;
            area.no_new = true;
        } else if (same_dos_name(word, "NoNew")) {
            area.no_new = true;
        } else if (!same_dos_name(word, "Slow") && !same_dos_name(word, "Staged")) {
            unknown = true;
        }
    }
    if (unknown)
        log_line(run.log, "! Unknown area type ignored: %s\n", {line});
}

// Whether an ACS value's first word names a level of the staff: callers never see
// such an area, so it stays out of the lists they read. Keys may follow the level
// after a slash (Sysop/1234).
bool for_the_staff(std::string_view acs)
{
    constexpr std::string_view staff_levels[] = {"Sysop", "AsstSysop", "Clerk", "Hidden"};
    std::string_view level = acs.substr(0, acs.find('/'));
    return std::any_of(std::begin(staff_levels), std::end(staff_levels),
                       [level](std::string_view staff) { return same_dos_name(level, staff); });
}

// The end line adds the area to the table, when it named a path.
void commit_area(run_state& run, const pending_area& area)
{
    if (area.path.empty())
        return;
    std::vector<dir_entry>& dirs = run.cfg.dirs;
    add_dir_entry(dirs, area.path, area.age);
    dir_entry& entry = dirs.back();
    entry.title = area.title;
    entry.file_list = area.file_list;
    entry.cd = area.cd;
    entry.no_new = area.no_new;
    entry.hidden = for_the_staff(area.acs);
    if (!run.cfg.settings.verbose)
        return;
    log_line(run.log, "~ Area %s added for %d days from Maximus file area.\n",
             {entry.cfg_dir, read_int(entry.cfg_day)});
    if (entry.hidden)
        log_line(run.log, "~ Area %s is for the staff (ACS %s): it is left out of the file lists.\n",
                 {entry.cfg_dir, area.acs});
    if (entry.cd)
        log_line(run.log, "~ Area %s is on a CD-ROM: nothing is written or deleted in it.\n", {entry.cfg_dir});
    if (!entry.file_list.empty())
        log_line(run.log, "~ Area %s keeps its listing in %s.\n", {entry.cfg_dir, entry.file_list});
}

void take_line(run_state& run, const std::string& line, pending_area& area)
{
    if (keyword_matches(line, "Download", 8)) {
        auto path = take_value(line);
        if (path && !path->empty()) {
            area.path = *path;
            area.age = "     ";
        }
    } else if (keyword_matches(line, "FileList", 8)) {
        auto path = take_value(line);
        if (path && !path->empty())
            area.file_list = *path;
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
    } else if (is_word(line, "Desc")) {
        area.title = trimmed(std::string_view(line).substr(4));
    } else if (is_word(line, "Type")) {
        take_type(run, line, area);
    } else if (is_word(line, "ACS")) {
        std::vector<std::string_view> words = words_of(std::string_view(line).substr(3));
        if (!words.empty())
            area.acs = std::string(words.front());
    } else if (ends_area(line)) {
        commit_area(run, area);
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
