#include "config/areas_toml.h"

#include <optional>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "config/max_area.h"
#include "config/values.h"
#include "dos/files.h"

namespace {

struct toml_division {
    std::string key;
    std::string name;
    std::string acs;
    bool acs_known = true;  // false where the acs is no string: its areas are taken for the staff's
};

long line_of(const toml::node& n)
{
    return static_cast<long>(n.source().begin.line);
}

void say_file(run_state& run, long line, const std::string& text)
{
    log_line(run.log, "! Maximus files configuration, line %d: %s\n", {line, text});
}

// The file's lines, each ended by an LF: CR LF and CR line ends, a byte-order mark and
// a Ctrl-Z at the end are a DOS text file's, none of them TOML's. False where it
// cannot be read to its end.
bool read_text(text_in& in, std::string& text)
{
    std::string line;
    bool ended;
    while (text_read_line(in, line, ended)) {
        text += line;
        text += '\n';
    }
    return in.err == 0;
}

// The file's table; nothing, said with the line and column at fault, where it is no TOML.
std::optional<toml::table> parsed(run_state& run, const std::string& text)
{
    const std::string& path = run.cfg.settings.max_dir;
    try {
        return toml::parse(std::string_view(text), std::string_view(path));
    } catch (const toml::parse_error& e) {
        log_line(run.log, "! %s line %d, column %d: %s. No area of it is read.\n",
                 {path, static_cast<long>(e.source().begin.line), static_cast<long>(e.source().begin.column),
                  library_text(std::string(e.description()).c_str())});
        return std::nullopt;
    }
}

// Reads the string at `key` into `field`, which stays as it is where the table has no
// such key. False where the key holds another kind of value.
bool read_string(const toml::table& t, std::string_view key, std::string& field)
{
    const toml::node* n = t.get(key);
    if (n == nullptr)
        return true;
    if (const toml::value<std::string>* v = n->as_string()) {
        field = v->get();
        return true;
    }
    return false;
}

// The tables of the array at `key`, or nothing, said, where the key holds something else.
const toml::array* tables_at(run_state& run, const toml::table& root, std::string_view key)
{
    const toml::node* n = root.get(key);
    if (n == nullptr)
        return nullptr;
    const toml::array* a = n->as_array();
    if (a == nullptr || !a->is_array_of_tables()) {
        say_file(run, line_of(*n), std::string(key) + " is no array of tables, so it is not read.");
        return nullptr;
    }
    return a;
}

std::vector<toml_division> read_divisions(run_state& run, const toml::table& root)
{
    std::vector<toml_division> divisions;
    const toml::array* tables = tables_at(run, root, "division");
    if (tables == nullptr)
        return divisions;
    for (const toml::node& n : *tables) {
        const toml::table& t = *n.as_table();
        toml_division d;
        auto say = [&](const std::string& text) {
            log_line(run.log, "! Maximus division %s, line %d: %s\n", {d.name, line_of(t), text});
        };
        if (!read_string(t, "name", d.name))
            say("name is no string, ignored.");
        if (!read_string(t, "key", d.key) || d.key.empty()) {
            say("no key, so no area can lie in it.");
            continue;
        }
        d.acs_known = read_string(t, "acs", d.acs);
        if (!d.acs_known)
            say("acs is no string, so its areas are taken for the staff's.");
        divisions.push_back(d);
    }
    return divisions;
}

const toml_division* division_of(const std::vector<toml_division>& divisions, std::string_view key)
{
    for (const toml_division& d : divisions) {
        if (d.key == key)
            return &d;
    }
    return nullptr;
}

// What makes the area the staff's, where it lies in the division of `key`: the ACS of
// that division or of one that holds it (utils holds utils.dos). An ACS the file does
// not give as a string, and a division it does not define, are taken for the staff's.
std::string staff_of_divisions(run_state& run, const max_area& a, long line,
                               const std::vector<toml_division>& divisions, std::string key)
{
    if (!key.empty() && division_of(divisions, key) == nullptr) {
        say_area(run, a, line, "division " + key + " is no division of the file, so the area is taken for the staff's.");
        return "division " + key + ", which the file does not define";
    }
    while (!key.empty()) {
        const toml_division* d = division_of(divisions, key);
        if (d != nullptr && !d->acs_known)
            return "division " + d->name + ", whose acs is no string";
        if (d != nullptr && for_the_staff(d->acs))
            return "ACS " + d->acs + " of division " + d->name;
        size_t dot = key.rfind('.');
        key.erase(dot == std::string::npos ? 0 : dot);
    }
    return {};
}

// Reads a path of the area into `field`; false, said, where it is no string.
bool read_path(run_state& run, const toml::table& t, const char* key, const max_area& a, long line,
               std::string& field)
{
    if (read_string(t, key, field))
        return true;
    say_area(run, a, line, std::string(key) + " is no string, so the area is not added.");
    return false;
}

// The types: words of an array. False, said, where they are no array of strings.
bool read_types(run_state& run, const toml::table& t, max_area& a, long line)
{
    const toml::node* n = t.get("types");
    if (n == nullptr)
        return true;
    const toml::array* words = n->as_array();
    bool strings = words != nullptr;
    std::string unknown;
    for (size_t i = 0; strings && i < words->size(); ++i) {
        const toml::value<std::string>* word = words->get(i)->as_string();
        strings = word != nullptr;
        if (strings && !take_type_word(word->get(), a))
            unknown += (unknown.empty() ? "" : ", ") + word->get();
    }
    if (!strings) {
        say_area(run, a, line, "types is no array of words, so the area is not added.");
        return false;
    }
    if (!unknown.empty())
        say_area(run, a, line, "unknown area type ignored: " + unknown);
    return true;
}

// One [[area]] table; false once the table of areas is full.
bool read_area(run_state& run, const toml::table& t, const std::vector<toml_division>& divisions)
{
    max_area a;
    long line = line_of(t);
    if (!read_string(t, "name", a.name))
        say_area(run, a, line, "name is no string, ignored.");
    if (!read_path(run, t, "download", a, line, a.path) || !read_path(run, t, "filelist", a, line, a.file_list))
        return true;
    if (a.path.empty()) {
        say_area(run, a, line, "no download, so the area is not added.");
        return true;
    }
    if (!read_types(run, t, a, line))
        return true;
    std::string title;
    if (read_string(t, "description", title))
        a.title = trimmed(title);
    else
        say_area(run, a, line, "description is no string, ignored.");
    std::string division;
    if (!read_string(t, "acs", a.acs)) {
        say_area(run, a, line, "acs is no string, so the area is taken for the staff's.");
        a.staff_by = "an acs that is no string";
    } else if (!read_string(t, "division", division)) {
        say_area(run, a, line, "division is no string, so the area is taken for the staff's.");
        a.staff_by = "a division that is no string";
    } else if (for_the_staff(a.acs)) {
        a.staff_by = "ACS " + a.acs;
    } else {
        a.staff_by = staff_of_divisions(run, a, line, divisions, division);
    }
    return add_max_area(run, a, line);
}

}  // namespace

void read_toml_areas(run_state& run, text_in& fp_max)
{
    std::string text;
    if (!read_text(fp_max, text))
        return;
    std::optional<toml::table> root = parsed(run, text);
    if (!root)
        return;
    std::vector<toml_division> divisions = read_divisions(run, *root);
    const toml::array* areas = tables_at(run, *root, "area");
    if (areas == nullptr) {
        if (root->get("area") == nullptr)
            say_file(run, 1, "no [[area]] table, so no area is read.");
        return;
    }
    for (const toml::node& n : *areas) {
        if (!read_area(run, *n.as_table(), divisions))
            return;
    }
}
