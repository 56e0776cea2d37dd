#include "config/maximus.h"

#include <string_view>
#include <vector>

#include "config/areas_toml.h"
#include "config/max_area.h"
#include "config/values.h"
#include "dos/files.h"
#include "dos/path.h"
#include "dos/text_file.h"

namespace {

// A division of a FILEAREA.CTL: FileDivisionBegin name acs display-file description,
// up to its FileDivisionEnd. Divisions nest; an area in one is in all that hold it.
struct ctl_division {
    std::string name;
    std::string acs;
    long line = 0;
};

// Where the reading of a FILEAREA.CTL stands.
struct ctl_reader {
    explicit ctl_reader(run_state& r) : run(r) {}

    run_state& run;
    long line_no = 0;
    bool in_area = false;  // a begin line, or a line of an area's keyword, has opened an area
    long area_line = 0;    // where the open area began
    max_area area;
    std::vector<ctl_division> divisions;  // those the line stands in, the outermost first
};

// Tabs become blanks, and blanks at both ends go: keywords can be indented either
// way, and blanks and tabs after a value are no part of it.
std::string normalized(const std::string& line)
{
    std::string t = line;
    for (char& c : t) {
        if (c == '\t')
            c = ' ';
    }
    return trimmed(t);
}

// A line of the keyword as a word of its own: the keyword, then a blank or the line's
// end (Desc, not Description).
bool is_word(std::string_view line, std::string_view word)
{
    return keyword_matches(line, word, word.size()) && (line.size() == word.size() || line[word.size()] == ' ');
}

// Whether the line's first words are these, case ignored, with any blanks between
// them: End  FileArea ends an area as End FileArea does.
bool words_are(const std::vector<std::string_view>& words, std::string_view first, std::string_view second)
{
    return words.size() >= 2 && same_dos_name(words[0], first) && same_dos_name(words[1], second);
}

void say(ctl_reader& r, const std::string& text)
{
    say_area(r.run, r.area, r.line_no, text);
}

// The open area ends without its end line: it is not added, for what it holds may
// be only part of it.
void drop_open_area(ctl_reader& r, const std::string& before)
{
    if (!r.in_area)
        return;
    say_area(r.run, r.area, r.area_line, "no end line before " + before + ", so the area is not added.");
    r.in_area = false;
}

void open_area(ctl_reader& r, const std::string& name)
{
    r.area = max_area{};
    r.area.name = name;
    r.area_line = r.line_no;
    r.in_area = true;
}

// What makes an area of these divisions, with this ACS, the staff's; empty for none.
std::string staff_of(const std::vector<ctl_division>& divisions, const std::string& acs)
{
    if (for_the_staff(acs))
        return "ACS " + acs;
    for (const ctl_division& d : divisions) {
        if (for_the_staff(d.acs))
            return "ACS " + d.acs + " of division " + d.name;
    }
    return {};
}

// The end line adds the area to the table, when it named a path. False once the
// table is full.
bool end_area(ctl_reader& r)
{
    if (!r.in_area) {
        log_line(r.run.log, "! Maximus files configuration, line %d: an end line outside any area ignored.\n",
                 {r.line_no});
        return true;
    }
    r.in_area = false;
    if (r.area.path.empty()) {
        say(r, "no Download line, so the area is not added.");
        return true;
    }
    r.area.staff_by = staff_of(r.divisions, r.area.acs);
    return add_max_area(r.run, r.area, r.area_line);
}

void begin_division(ctl_reader& r, const std::vector<std::string_view>& words)
{
    ctl_division d;
    d.name = words.size() > 1 ? std::string(words[1]) : std::string();
    d.line = r.line_no;
    drop_open_area(r, "division " + d.name + " begins at line " + std::to_string(r.line_no));
    if (words.size() > 2)
        d.acs = std::string(words[2]);
    else
        log_line(r.run.log, "! Maximus division %s, line %d: no ACS, so it keeps none of its areas from callers.\n",
                 {d.name, r.line_no});
    r.divisions.push_back(d);
}

void end_division(ctl_reader& r)
{
    drop_open_area(r, "the FileDivisionEnd of line " + std::to_string(r.line_no));
    if (r.divisions.empty()) {
        log_line(r.run.log, "! Maximus files configuration, line %d: FileDivisionEnd outside any division ignored.\n",
                 {r.line_no});
        return;
    }
    r.divisions.pop_back();
}

// The %Days line: the age field, five characters from the first blank. A number cut
// short to them would be another, smaller age; a word that is no number ages nothing.
void take_days(ctl_reader& r, const std::string& line)
{
    std::vector<std::string_view> words = words_of(line);
    if (words.size() < 2) {
        say(r, "%Days without a number ignored.");
        return;
    }
    std::string_view number = words[1];
    std::string_view digits = number.substr(number[0] == '+' || number[0] == '-' ? 1 : 0);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        say(r, "%Days " + std::string(number) + " is no number, so the area is never aged.");
        r.area.age = "     ";
        return;
    }
    age_fit fit = fit_of_age(line);
    if (fit == age_fit::too_large) {
        say(r, "%Days age longer than its five characters, so the area is never aged: " + line);
        r.area.age = "     ";
        return;
    }
    if (fit == age_fit::runs_past)
        say(r, "%Days age runs past its five characters, read as " + std::to_string(read_int(*take_age(line))) +
                   ": " + line);
    r.area.age = *take_age(line);
}

// Words of a Type line that are no type are ignored, and said once for the line.
void take_types(ctl_reader& r, const std::string& line)
{
    std::vector<std::string_view> words = words_of(std::string_view(line).substr(4));
    if (words.empty())
        say(r, "Type without a word ignored.");
    bool unknown = false;
    for (std::string_view word : words)
        unknown = !take_type_word(word, r.area) || unknown;
    if (unknown)
        say(r, "unknown area type ignored: " + line);
}

// A path value: the text after the last blank. False, said, where there is none.
bool take_path(ctl_reader& r, const std::string& line, const char* keyword, std::string& field)
{
    auto path = take_value(line);
    if (!path || path->empty()) {
        say(r, std::string(keyword) + " without a path ignored.");
        return false;
    }
    field = *path;
    return true;
}

// A line of an area's keyword: the lines of the file that the import reads within an
// area. Any other line is ignored.
void take_area_line(ctl_reader& r, const std::string& line)
{
    if (keyword_matches(line, "Download", 8)) {
        if (take_path(r, line, "Download", r.area.path))
            r.area.age = "     ";
    } else if (keyword_matches(line, "FileList", 8)) {
        take_path(r, line, "FileList", r.area.file_list);
    } else if (keyword_matches(line, "%Day", 4)) {
        take_days(r, line);
    } else if (is_word(line, "Desc")) {
        r.area.title = trimmed(std::string_view(line).substr(4));
        if (r.area.title.empty())
            say(r, "Desc without a text ignored.");
    } else if (is_word(line, "Type")) {
        take_types(r, line);
    } else if (is_word(line, "ACS")) {
        std::vector<std::string_view> words = words_of(std::string_view(line).substr(3));
        if (words.empty())
            say(r, "ACS without a level ignored.");
        else
            r.area.acs = std::string(words.front());
    }
}

bool is_area_line(const std::string& line)
{
    return keyword_matches(line, "Download", 8) || keyword_matches(line, "FileList", 8) ||
           keyword_matches(line, "%Day", 4) || is_word(line, "Desc") || is_word(line, "Type") ||
           is_word(line, "ACS");
}

// One line of the file; false once the table is full.
bool take_line(ctl_reader& r, const std::string& line)
{
    std::vector<std::string_view> words = words_of(line);
    if (words.empty())
        return true;
    if (words_are(words, "End", "Area") || words_are(words, "End", "FileArea"))
        return end_area(r);
    if (same_dos_name(words[0], "FileArea") || same_dos_name(words[0], "Area")) {
        drop_open_area(r, "the next area begins at line " + std::to_string(r.line_no));
        open_area(r, trimmed(std::string_view(line).substr(words[0].size())));
    } else if (same_dos_name(words[0], "FileDivisionBegin")) {
        begin_division(r, words);
    } else if (same_dos_name(words[0], "FileDivisionEnd")) {
        end_division(r);
    } else if (is_area_line(line)) {
        // An area without a begin line begins at its first line.
        if (!r.in_area)
            open_area(r, "");
        take_area_line(r, line);
    }
    return true;
}

void read_ctl_areas(run_state& run, text_in& fp_max)
{
    ctl_reader r(run);
    std::string line;
    bool ended;
    while (text_read_line(fp_max, line, ended)) {
        ++r.line_no;
        if (!take_line(r, normalized(line)))
            return;
    }
    drop_open_area(r, "the file ends");
    for (const ctl_division& d : r.divisions)
        log_line(run.log, "! Maximus division %s, line %d: no FileDivisionEnd before the file ends.\n",
                 {d.name, d.line});
}

// An areas.toml is today's form of the file; any other name is a FILEAREA.CTL.
bool is_toml(const std::string& path)
{
    constexpr std::string_view toml = ".toml";
    return path.size() >= toml.size() && same_dos_name(std::string_view(path).substr(path.size() - toml.size()), toml);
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
    if (is_toml(s.max_dir))
        read_toml_areas(run, fp_max);
    else
        read_ctl_areas(run, fp_max);
    if (fp_max.err != 0)
        log_line(run.log, "! Unable to read Maximus files configuration: %s\n", {dos_error_text(fp_max.err)});
}
