/*
 * Compares the board on disk with the record kept of it and gathers the differences in one
 * verdict. check_board takes the areas in turn: the listing is split and indexed, the directory is
 * walked for files and totals, and the written entries are looked up in the index. These steps
 * mark lines as known, so check_names has to come last: it reports what is still unmarked. The
 * totals run on across the areas and are held against the file lists after the loop. The board
 * must not change meanwhile, so the actors and runs have to be over.
 */
#include "check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <unordered_map>

#include "scratch.h"

namespace fs = std::filesystem;

namespace {

// What the file lists must count: files, their bytes and the areas that show them.
struct totals {
    std::uint64_t files = 0, bytes = 0, areas = 0;
};

std::string in_quotes(const std::string& s)
{
    return "\"" + s + "\"";
}

// The file a listing line names, as the program reads it: its first word; a line
// that begins with a blank names none.
std::string name_of(const std::string& line)
{
    if (line.empty() || line[0] == ' ' || line[0] == '\t')
        return "";
    return line.substr(0, line.find_first_of(" \t"));
}

// The line ADOPT writes for a file the listing does not name.
bool is_placeholder(const std::string& line, const std::string& name)
{
    // The name itself is not compared, so the caller must pass a line that begins with it. For
    // A.ZIP the search starts at 5, and text must lie beyond that, which asks for at least one
    // space.
    size_t text = line.find_first_not_of(' ', name.size());
    return text != std::string::npos && text > name.size() &&
           line.compare(text, std::string::npos, "Description missing") == 0;
}

bool is_header(const std::string& line)
{
    size_t at = std::strlen(header_start);
    // Nine characters follow the start: four digits and the five of " ----". The size is tested
    // first to keep the later positions inside the line, and the first non-digit at exactly at + 4
    // rules out three digits as well as five.
    return line.size() == at + 9 && line.compare(0, at, header_start) == 0 &&
           line.find_first_not_of("0123456789", at) == at + 4 && line.compare(at + 4, 5, " ----") == 0;
}

std::string counted(std::uint64_t n, const std::string& what)
{
    return grouped(n) + " " + what + (n == 1 ? "" : "s");
}

// The total line's beginning: the bytes in a unit and the areas follow it.
std::string total_line(const totals& t)
{
    return "Total: " + counted(t.files, "file") + ", " + counted(t.bytes, "byte");
}

// The total line's end.
std::string areas_counted(const totals& t)
{
    return " in " + counted(t.areas, "area");
}

bool ends_with(const std::string& s, const std::string& end)
{
    // Without the size test the unsigned subtraction would wrap for a shorter S, and compare would
    // throw.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Why a line is not there, as far as the writer and the runs' logs tell.
std::string why_lost(const board& b, const entry& e, bool placeholder_instead)
{
    // The first cause that applies wins, so the writer's own note hides anything the logs say.
    if (!e.note.empty())
        return e.note;
    auto dropped = b.runs.dropped_missing.find(e.line);
    if (dropped != b.runs.dropped_missing.end())
        return dropped->second + " dropped it as missing, though its file was there";
    if (placeholder_instead && b.runs.dupes_removed.count(e.name) != 0)
        return "NODUPE dropped a line of " + e.name + " and kept the placeholder";
    return "no run's log says why (a run killed before its log was written out says nothing)";
}

// What is gathered about one area. check_board fills it by position, so the order of the members
// must match its initializer. The numbers in at and named are indexes into lines, and known runs
// parallel to it.
struct area_check {
    const board& b;
    size_t a;
    std::string where;  // A1\FILES.BBS
    std::vector<std::string> lines;
    std::unordered_map<std::string, std::vector<size_t>> at;     // each line's places
    std::unordered_map<std::string, std::vector<size_t>> named;  // the places of the lines naming each file
    std::vector<bool> known;                                     // the line is accounted for
    std::set<std::string> files;                                 // the area's files, as the soak made them
    std::set<std::string> told;                                  // files whose loss is said already
};

// A fault does not stop the reading: an unreadable listing leaves lines empty, so its header is
// reported too and the area's written entries count as lost unless deleted.
void read_listing(area_check& c, verdict& v)
{
    std::string bytes;
    if (int err = read_all(area_path(c.b, c.a, listing_name), bytes); err != 0)
        v.faults.push_back(c.where + " cannot be read: " + std::strerror(err));
    else if (bytes.empty())
        v.faults.push_back(c.where + " is empty");
    else if (!split_crlf(bytes, c.lines))
        v.faults.push_back(c.where + " is cut: it ends in " + in_quotes(shown(bytes)));
    c.known.assign(c.lines.size(), false);
    for (size_t i = 0; i < c.lines.size(); ++i) {
        const std::string& line = c.lines[i];
        if (line.find_first_of("\r\n") != std::string::npos)
            v.faults.push_back(c.where + " holds a line with a lone CR or LF: " + in_quotes(shown(line)));
        // Places are added in rising order, so the front of each list is the line's first place,
        // which check_entry relies on.
        c.at[line].push_back(i);
        std::string name = name_of(line);
        if (!name.empty())
            c.named[name].push_back(i);
    }
    // The test for empty comes first because lines[0] must exist. A good header is marked as
    // known, or check_names would report it as a line no one wrote.
    if (c.lines.empty() || !is_header(c.lines[0]))
        v.faults.push_back(c.where + " does not begin with its header line " +
                           in_quotes(std::string(header_start) + "NNNN ----"));
    else
        c.known[0] = true;
}

// The area's directory: the files of the area, and anything left behind.
void read_directory(area_check& c, const std::unordered_map<std::string, size_t>& by_name, verdict& v,
                    totals& all, totals& fresh)
{
    bool any_new = false;
    for (const std::string& name : names_in(c.b.root + "/" + c.b.areas[c.a].dir)) {
        if (name == listing_name || name == "FILES.NEW")
            continue;
        auto e = by_name.find(name);
        // A name belongs here only if the soak made it, for this area, and has not deleted it.
        // Others stay out of files and of the totals.
        if (e == by_name.end() || c.b.entries[e->second].area != c.a || c.b.entries[e->second].deleted) {
            v.faults.push_back("left behind in " + c.b.areas[c.a].dir + "\\: " + name);
            continue;
        }
        c.files.insert(name);
        struct stat st;
        std::uint64_t size = 0;
        if (::stat(area_path(c.b, c.a, name).c_str(), &st) == 0)
            size = static_cast<std::uint64_t>(st.st_size);
        ++all.files;
        all.bytes += size;
        if (c.b.entries[e->second].upload) {
            ++fresh.files;
            fresh.bytes += size;
            any_new = true;
        }
    }
    ++all.areas;
    // The bool adds 0 or 1: an area with five uploads counts once, one without uploads not at all.
    fresh.areas += any_new;
}

// Looks up one written entry by its exact line and sorts it into lost, cut, repeated, moved or in
// place. Lines marked as known here are not reported again by check_names.
void check_entry(area_check& c, const entry& e, verdict& v)
{
    auto places = c.at.find(e.line);
    size_t count = places == c.at.end() ? 0 : places->second.size();
    if (e.deleted) {
        // Its line is said below, as a line of a file that is not there; the line
        // below it goes with it.
        for (size_t i = 0; i < count && !e.more.empty(); ++i) {
            size_t below = places->second[i] + 1;
            if (below < c.lines.size() && c.lines[below] == e.more)
                c.known[below] = true;
        }
        return;
    }
    // An entry with a continuation counts as two lines, here and when lost or cut, so that losses
    // can be set against this total.
    v.lines += e.more.empty() ? 1 : 2;
    // Looked up without operator[], which would add an empty entry and make check_names take the
    // file for listed.
    std::vector<size_t> naming = c.named.count(e.name) ? c.named.at(e.name) : std::vector<size_t>{};
    if (count == 0) {
        // A line written in two pieces whose first piece stands alone was cut.
        bool cut = !e.first_piece.empty() && c.at.count(e.first_piece) != 0;
        (cut ? v.cut : v.lost) += e.more.empty() ? 1 : 2;
        std::string instead;
        bool placeholder = false;
        for (size_t i : naming) {
            instead += (instead.empty() ? "" : " and ") + in_quotes(c.lines[i]);
            placeholder = placeholder || is_placeholder(c.lines[i], e.name);
        }
        if (instead.empty())
            instead = "nothing names " + e.name;
        v.losses.push_back({c.where + " " + in_quotes(e.line) + (e.more.empty() ? "" : " and the line below it") +
                                "; instead: " + instead,
                            kind_of(e.by) + ": " + why_lost(c.b, e, placeholder)});
        // Keeps check_names from reporting the same file as not listed.
        c.told.insert(e.name);
        return;
    }
    // Several copies give one fault; all of them are then marked, so the spare ones are not
    // reported as lines no one wrote.
    if (count > 1)
        v.faults.push_back(c.where + " holds " + in_quotes(e.line) + " " + std::to_string(count) + " times");
    for (size_t i : places->second)
        c.known[i] = true;
    // Only the first copy is followed: if it stands at index 4, the continuation must be at 5.
    size_t below = places->second[0] + 1;
    if (!e.more.empty()) {
        if (below < c.lines.size() && c.lines[below] == e.more) {
            c.known[below] = true;
        } else {
            // Counted as moved whether the continuation stands elsewhere or is gone altogether.
            ++v.moved;
            v.losses.push_back({c.where + " " + in_quotes(e.more) + ", the line below " + in_quotes(e.line) +
                                    "; instead: " + (below < c.lines.size() ? in_quotes(c.lines[below]) : "the end"),
                                kind_of(e.by) + ": the line it carries on is there, but not this line below it"});
        }
    }
    // The entry's line was found and is the file's only one, yet NODUPE removed a line of that
    // file, so the removed one is taken to be the placeholder.
    if (e.upload && naming.size() == 1 && c.b.runs.dupes_removed.count(e.name) != 0)
        ++v.placeholders_dropped;
}

// Every file named once, every line naming a file that is there, every line one
// that someone wrote where it stands.
void check_names(area_check& c, const std::unordered_map<std::string, size_t>& by_name, verdict& v)
{
    for (const auto& [name, places] : c.named) {
        // Lines of a file that is gone are marked once reported, so the last loop does not repeat
        // them.
        if (c.files.count(name) == 0) {
            auto e = by_name.find(name);
            bool deleted = e != by_name.end() && c.b.entries[e->second].deleted;
            for (size_t i : places) {
                v.faults.push_back(c.where + " keeps a line of " + name + ", which is not in the area" +
                                   (deleted ? " (the soak deleted it)" : "") + ": " + in_quotes(c.lines[i]));
                c.known[i] = true;
            }
            continue;
        }
        if (places.size() > 1) {
            std::string all;
            for (size_t i : places)
                all += "\n    " + in_quotes(c.lines[i]);
            v.faults.push_back(c.where + " names " + name + " " + std::to_string(places.size()) + " times:" + all);
        }
        // A placeholder is not looked up by check_entry, so it is accepted here, for a file that
        // is there.
        for (size_t i : places)
            c.known[i] = c.known[i] || is_placeholder(c.lines[i], name);
    }
    for (const std::string& name : c.files) {
        if (c.named.count(name) == 0 && c.told.count(name) == 0)
            v.faults.push_back(c.where + " does not list " + name + ", which is in the area");
    }
    // This loop must stay last: it reports whatever no earlier step marked, empty and continuation
    // lines included.
    for (size_t i = 0; i < c.lines.size(); ++i) {
        if (!c.known[i])
            v.faults.push_back(c.where + " holds a line no one wrote there: " + in_quotes(c.lines[i]));
    }
}

void check_lists(const board& b, const totals& all, const totals& fresh, verdict& v)
{
    std::string dir = b.root + "/" + list_dir;
    for (const std::string& name : names_in(dir)) {
        // The extra pages are expected only above one_page_most uploads; with exactly that many,
        // new_pages counts as left behind.
        bool pages = name == new_pages && fresh.files > one_page_most;
        if (name != all_list && name != new_list && !pages)
            v.faults.push_back("left behind in " + std::string(list_dir) + "\\: " + name);
    }
    std::string text, page;
    read_all(dir + "/" + all_list, text);
    read_all(dir + "/" + new_list, page);
    // The master list's total, then what its marks mean; the page's total, then its end.
    std::string text_total = "\r\n" + total_line(all), page_total = "<p>" + total_line(fresh);
    std::string text_end = " or later.\r\n", page_end = areas_counted(fresh) + "</p>\r\n</body>\r\n</html>\r\n";
    // The last occurrence is taken and the count of areas must follow it; what stands between the
    // two is not compared.
    size_t at = text.rfind(text_total);
    if (at == std::string::npos || text.find(areas_counted(all) + "\r\n", at) == std::string::npos ||
        !ends_with(text, text_end))
        v.faults.push_back(std::string(list_dir) + "\\" + all_list + " does not end in " +
                           in_quotes(shown(text_total + "... " + areas_counted(all))) + " but in " + in_quotes(shown(text)));
    if (page.rfind(page_total) == std::string::npos || !ends_with(page, page_end))
        v.faults.push_back(std::string(list_dir) + "\\" + new_list + " does not end in " +
                           in_quotes(shown(page_total + "... " + page_end)) + " but in " + in_quotes(shown(page)));
}

}  // namespace

verdict check_board(const board& b)
{
    verdict v;
    std::unordered_map<std::string, size_t> by_name;
    // emplace keeps the first index of a repeated name, so names are expected to be unique across
    // the areas.
    for (size_t i = 0; i < b.entries.size(); ++i)
        by_name.emplace(b.entries[i].name, i);
    totals all, fresh;
    for (size_t a = 0; a < b.areas.size(); ++a) {
        area_check c{b, a, dos_name(b, a, listing_name), {}, {}, {}, {}, {}, {}};
        read_listing(c, v);
        read_directory(c, by_name, v, all, fresh);
        for (const entry& e : b.entries) {
            // An entry that was not written has no line to look for, but check_names still wants
            // its file listed if it is there.
            if (e.area == a && e.written)
                check_entry(c, e, v);
        }
        check_names(c, by_name, v);
    }
    check_lists(b, all, fresh, v);
    std::vector<std::string> made = made_file_names(b);
    for (const std::string& name : names_in(b.root)) {
        if (std::find(made.begin(), made.end(), name) == made.end())
            v.faults.push_back("left behind in the board's directory: " + name);
    }
    return v;
}
