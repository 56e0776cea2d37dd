#include "config/config_file.h"

#include "config/drives.h"
#include "config/values.h"
#include "dos/console.h"
#include "dos/files.h"
#include "dos/path.h"
#include "dos/text_file.h"

namespace {

// A line without a blank has no value and changes nothing.
bool set_value(const std::string& line, std::string& field)
{
    auto value = take_value(line);
    if (value)
        field = *value;
    return value.has_value();
}

// A file name must be a DOS name, the only kind the directory scan returns: a listing
// named otherwise (FILE ./FILES.BBS) would still be opened, but the scan would see it
// as a file of the area and age, delete and adopt it; an ignore name would protect
// nothing. False, with a message for the log, when the line gives no such name.
bool take_file_name(const std::string& line, const char* keyword, run_config& cfg, std::string& name)
{
    auto value = take_value(line);
    if (value && valid_dos_name(*value)) {
        name = *value;
        return true;
    }
    cfg.held.push_back(std::string("! ") + keyword + " line without a DOS file name ignored: " + line);
    return false;
}

// A path value: a line without one is said in the log and changes nothing.
std::optional<std::string> take_path(const std::string& line, const char* keyword, run_config& cfg)
{
    auto path = take_value(line);
    if (path && !path->empty())
        return path;
    cfg.held.push_back(std::string("! ") + keyword + " line without a path ignored: " + line);
    return std::nullopt;
}

void do_quiet(const std::string&, run_config& cfg) { cfg.settings.quiet = true; }
void do_log(const std::string& line, run_config& cfg) { set_value(line, cfg.settings.logfile); }
void do_file(const std::string& line, run_config& cfg) { take_file_name(line, "FILE", cfg, cfg.settings.listfile); }
void do_killold(const std::string&, run_config& cfg) { cfg.settings.killold = true; }
void do_adopt(const std::string&, run_config& cfg) { cfg.settings.adopt = true; }
void do_nodupe(const std::string&, run_config& cfg) { cfg.settings.dupe = true; }
void do_verbose(const std::string&, run_config& cfg) { cfg.settings.verbose = true; }
void do_newlog(const std::string&, run_config& cfg) { cfg.settings.newlog = true; }
void do_missing(const std::string&, run_config& cfg) { cfg.settings.miss = true; }
void do_diz(const std::string&, run_config& cfg) { cfg.settings.diz = true; }

// The target becomes the listing named at this point of the file.
void do_write(const std::string&, run_config& cfg)
{
    cfg.settings.newname = cfg.settings.listfile;
    cfg.settings.write = true;
}

// The indent is read from three characters; a longer number is read cut short, as
// INDENT 120 gives 12, which only moves the descriptions of adopted entries.
void do_indent(const std::string& line, run_config& cfg)
{
    size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return;
    cfg.settings.indent = read_int(std::string_view(line).substr(blank, 3));
    if (!number_fits(line, blank, 3))
        cfg.held.push_back("! INDENT value longer than three characters, read as " +
                           std::to_string(cfg.settings.indent) + ": " + line);
}

void do_max(const std::string& line, run_config& cfg)
{
    if (set_value(line, cfg.settings.max_dir))
        cfg.settings.max = true;
}

// A DIR line without a path would name the root directory; it adds nothing.
void do_dir(const std::string& line, run_config& cfg)
{
    if (cfg.dirs.size() >= max_dirs) {
        // Once: a line for each area left out would bury the log.
        if (!cfg.table_full)
            cfg.held.push_back("! Maximum number of directories has been exceeded.");
        cfg.table_full = true;
        return;
    }
    auto path = take_path(line, "DIR", cfg);
    if (!path)
        return;
    // An age too large for its field would be cut to another, smaller one (DIR
    // 99999999999 would age out files older than 9999 days): such an area is not aged.
    // An age that extra blanks push past the field is read as the field gives it
    // (DIR and four blanks and 30 gives 3), and the log says so.
    age_fit fit = fit_of_age(line);
    if (fit == age_fit::too_large) {
        cfg.held.push_back("! DIR age longer than its five characters, the area is never aged: " + line);
        add_dir_entry(cfg.dirs, *path, "");
    } else {
        if (fit == age_fit::runs_past)
            cfg.held.push_back("! DIR age runs past its five characters, read as " +
                               std::to_string(read_int(*take_age(line))) + ": " + line);
        add_dir_entry(cfg.dirs, *path, *take_age(line));
    }
    cfg.dirs.back().title = take_title(line);
}

// BBSNAME text: the board's name, the whole text after the first blank, trimmed.
void do_bbsname(const std::string& line, run_config& cfg)
{
    size_t blank = line.find(' ');
    cfg.settings.bbsname = blank == std::string::npos ? std::string() : trimmed(std::string_view(line).substr(blank));
}

// ALLFILES path: the master list.
void do_allfiles(const std::string& line, run_config& cfg)
{
    if (auto path = take_path(line, "ALLFILES", cfg))
        cfg.settings.allfiles = *path;
}

// NEWFILES days path: the new-files list. The number of days stands right after the
// first blank, a word of its own; the path is the value, after the last blank.
void do_newfiles(const std::string& line, run_config& cfg)
{
    constexpr size_t max_digits = 5;
    size_t from = line.find(' ');
    size_t to = from == std::string::npos ? from : line.find(' ', from + 1);
    std::string_view days = from == std::string::npos ? std::string_view()
                                                      : std::string_view(line).substr(from + 1, to - from - 1);
    if (days.empty() || days.find_first_not_of("0123456789") != std::string_view::npos) {
        cfg.held.push_back("! NEWFILES line without a number of days ignored: " + line);
        return;
    }
    if (days.size() > max_digits) {
        cfg.held.push_back("! NEWFILES number of days longer than five digits ignored: " + line);
        return;
    }
    auto path = take_value(line);
    if (to == std::string::npos || path->empty()) {
        cfg.held.push_back("! NEWFILES line without a path ignored: " + line);
        return;
    }
    cfg.settings.newfiles = *path;
    cfg.settings.newfiles_days = read_int(days);
}

// LANG tag: the language of the lists' web pages, letters, digits and hyphens.
void do_lang(const std::string& line, run_config& cfg)
{
    auto tag = take_value(line);
    if (tag && !tag->empty() && tag->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") ==
                                    std::string::npos) {
        cfg.settings.lang = *tag;
        return;
    }
    cfg.settings.lang = "en";
    cfg.held.push_back("! LANG line without a tag of letters, digits and hyphens ignored, the pages say en: " + line);
}

// HEADER path and FOOTER path: the board's texts at the top and the bottom of the lists.
void do_header(const std::string& line, run_config& cfg)
{
    if (auto path = take_path(line, "HEADER", cfg))
        cfg.settings.header = *path;
}

void do_footer(const std::string& line, run_config& cfg)
{
    if (auto path = take_path(line, "FOOTER", cfg))
        cfg.settings.footer = *path;
}

// HIDE path: an area left out of both file lists, matched once the table is complete.
void do_hide(const std::string& line, run_config& cfg)
{
    if (auto path = take_path(line, "HIDE", cfg))
        cfg.hide.push_back(*path);
}

void do_ignore(const std::string& line, run_config& cfg)
{
    if (cfg.ign_file.size() >= max_ignores) {
        cfg.held.push_back("! Maximum number of IGNORES has been exceeded");
        return;
    }
    std::string name;
    if (take_file_name(line, "IGNORE", cfg, name))
        cfg.ign_file.push_back(name);
}

void do_drive(const std::string& line, run_config& cfg) { take_drive_line(line, cfg); }

struct keyword {
    const char* word;
    size_t n;  // how many of its letters are compared
    void (*apply)(const std::string& line, run_config& cfg);
};

// "%" lines are comments: no keyword can match a line that begins with one.
constexpr keyword keywords[] = {
    {"QUIET", 5, do_quiet},     {"LOG", 3, do_log},         {"FILE", 3, do_file},
    {"DIR", 3, do_dir},         {"KILLOLD", 7, do_killold}, {"ADOPT", 5, do_adopt},
    {"NODUPE", 6, do_nodupe},   {"WRITE", 5, do_write},     {"INDENT", 6, do_indent},
    {"VERBOSE", 7, do_verbose}, {"NEWLOG", 6, do_newlog},   {"MISSING", 7, do_missing},
    {"IGNORE", 6, do_ignore},   {"MAX", 3, do_max},         {"DIZ", 3, do_diz},
    {"ALLFILES", 8, do_allfiles}, {"NEWFILES", 8, do_newfiles}, {"HIDE", 4, do_hide},
    {"BBSNAME", 7, do_bbsname}, {"DRIVE", 5, do_drive},       {"LANG", 4, do_lang},
    {"HEADER", 6, do_header},   {"FOOTER", 6, do_footer},
};

}  // namespace

void apply_config_line(const std::string& line, run_config& cfg)
{
    for (const keyword& k : keywords) {
        if (keyword_matches(line, k.word, k.n))
            k.apply(line, cfg);
    }
}

bool read_config(const std::string& cfgfile, run_config& cfg)
{
    text_in in;
    if (int err = text_open_read(host_path(cfgfile), in); err != 0) {
        console_out("Unable to open configuration file...\n" + cfgfile + ": " + dos_error_text(err) + "\n");
        return false;
    }
    std::string line;
    bool ended;
    while (text_read_line(in, line, ended)) {
        if (!cfg.settings.quiet) {
            console_out(line);
            if (ended)
                console_out("\n");
        }
        apply_config_line(line, cfg);
    }
    if (in.err != 0) {
        console_out("Unable to read configuration file: " + dos_error_text(in.err) + "\n");
        return false;
    }
    map_config_drives(cfg);
    return true;
}
