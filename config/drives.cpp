/*
 * Turns configured paths that begin with a DOS drive letter into paths of this host. DRIVE lines
 * fill a table of letters and directories while the configuration is read; one pass afterwards
 * rewrites the stored paths in place, so a DRIVE line may stand below the paths it serves. A path
 * whose drive has no entry switches off its setting or drops its area, with a line held for the
 * log; the log file's own path just stays as given.
 */
#include "config/drives.h"

#include <algorithm>

#include "config/values.h"
#include "dos/path.h"

namespace {

const drive_map* drive_named(const run_config& cfg, char letter)
{
    for (const drive_map& d : cfg.drives) {
        if (d.letter == letter)
            return &d;
    }
    return nullptr;
}

// Maps `path` in place; false, with a line for the log, where its drive is not mapped.
bool map_or_say(run_config& cfg, std::string& path, const char* keyword, const char* consequence)
{
    if (auto mapped = mapped_path(cfg, path)) {
        path = *mapped;
        return true;
    }
    cfg.held.push_back(std::string("! ") + keyword + " " + path + ": " + unmapped_text(path) + ", so " +
                       consequence + ".");
    return false;
}

}  // namespace

void take_drive_line(const std::string& line, run_config& cfg)
{
    std::vector<std::string_view> words = words_of(line);
    char letter = words.size() >= 3 && words[1].size() == 2 ? drive_of(words[1]) : 0;
    // The directory is a path of this host: a drive letter there would be mapped by nothing.
    if (letter == 0 || drive_of(words.back()) != 0 || line.back() == ' ') {
        cfg.held.push_back("! DRIVE line without a drive letter and a directory of this host ignored: " + line);
        return;
    }
    std::string dir(words.back());
    // One entry for each letter: a later DRIVE line for the same letter replaces the directory.
    for (drive_map& d : cfg.drives) {
        if (d.letter == letter) {
            d.dir = dir;
            return;
        }
    }
    cfg.drives.push_back({letter, dir});
}

char drive_of(std::string_view path)
{
    if (path.size() < 2 || path[1] != ':')
        return 0;
    char letter = ascii_upper(path[0]);
    return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

std::optional<std::string> mapped_path(const run_config& cfg, std::string_view path)
{
    char letter = drive_of(path);
    if (letter == 0)
        return std::string(path);
    const drive_map* d = drive_named(cfg, letter);
    if (d == nullptr)
        return std::nullopt;
    // With C: mapped to /dos, C:\UP\NEW and C:UP/NEW both give /dos/UP/NEW, and C: alone gives
    // /dos. The checks below leave exactly one slash at the joint, also where the directory is
    // given as /dos/.
    std::string rest(path.substr(2));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    std::string mapped = d->dir;
    if (rest.empty())
        return mapped;
    bool separated = !mapped.empty() && (mapped.back() == '/' || mapped.back() == '\\');
    if (separated && rest.front() == '/')
        rest.erase(0, 1);
    else if (!separated && rest.front() != '/')
        mapped += '/';
    return mapped + rest;
}

std::string unmapped_text(std::string_view path)
{
    std::string drive{ascii_upper(path[0]), ':'};
    return "no DRIVE line maps its drive " + drive + " (a line DRIVE " + drive +
           " followed by the drive's directory on this host would)";
}

void map_config_drives(run_config& cfg)
{
    run_settings& s = cfg.settings;
    if (auto log = mapped_path(cfg, s.logfile))
        s.logfile = *log;
    if (s.max && !map_or_say(cfg, s.max_dir, "MAX", "its areas are not read"))
        s.max = false;
    if (!s.allfiles.empty() && !map_or_say(cfg, s.allfiles, "ALLFILES", "the list is not written"))
        s.allfiles.clear();
    if (!s.newfiles.empty() && !map_or_say(cfg, s.newfiles, "NEWFILES", "the list is not written")) {
        s.newfiles.clear();
        s.newfiles_days = 0;
    }
    if (!s.header.empty() && !map_or_say(cfg, s.header, "HEADER", "the lists are written without it"))
        s.header.clear();
    if (!s.footer.empty() && !map_or_say(cfg, s.footer, "FOOTER", "the lists are written without it"))
        s.footer.clear();
    std::vector<std::string> hide;
    for (std::string& path : cfg.hide) {
        if (map_or_say(cfg, path, "HIDE", "it hides nothing"))
            hide.push_back(path);
    }
    // Hidden paths and area paths go through the same mapping, so the two can still be compared
    // afterwards.
    cfg.hide = std::move(hide);
    std::vector<dir_entry> dirs;
    for (dir_entry& e : cfg.dirs) {
        if (map_or_say(cfg, e.cfg_dir, "DIR", "the area is left out"))
            dirs.push_back(e);
    }
    cfg.dirs = std::move(dirs);
}
