// Fuzzes the directory pass over one area: the input's first byte picks the switches,
// the rest is the area's listing. The area holds two recent files, an old one and the
// new listing of an earlier run.
#include <algorithm>
#include <vector>

#include "dos/clock.h"
#include "dos/screen_text.h"
#include "fuzz_run.h"
#include "listing/pass.h"
#include "lists/format.h"
#include "scratch.h"

namespace {

const char* const area_files[] = {"A.ZIP", "B.ZIP", "OLD.ZIP"};

// Whether anything but Ctrl-Zs follows the first Ctrl-Z: the text is cut short, and
// the area is left as it was rather than lose what follows.
bool cut_short(const std::string& bytes)
{
    size_t z = bytes.find('\x1a');
    return z != std::string::npos && bytes.find_first_not_of('\x1a', z) != std::string::npos;
}

const std::string bom = "\xEF\xBB\xBF";

bool starts_with_bom(const std::string& bytes)
{
    return bytes.compare(0, bom.size(), bom) == 0;
}

// Whether a text ends its lines in CR: where its text before the first LF holds a CR
// that a byte other than a CR follows there, one of them with no LF after, two with one.
bool cr_line_ends(const std::string& text)
{
    size_t lf = text.find('\n');
    std::string first = text.substr(0, lf);
    int lone = 0;
    for (size_t i = 0; i + 1 < first.size(); ++i)
        lone += first[i] == '\r' && first[i + 1] != '\r';
    return lone >= (lf == std::string::npos ? 1 : 2);
}

// The listing's lines as a DOS text file holds them: up to the first Ctrl-Z, a
// byte-order mark at the start left out, split at the line ends; a last line without
// one is a line too. Every CR is dropped, or where the lines end in CR, a CR, an LF
// and a CR LF each end a line.
std::vector<std::string> text_lines(const std::string& bytes)
{
    std::string text = bytes.substr(0, bytes.find('\x1a'));
    if (starts_with_bom(text))
        text.erase(0, bom.size());
    bool cr_ends = cr_line_ends(text);
    std::vector<std::string> lines;
    std::string cur;
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && !cr_ends)
            continue;
        if (c == '\n' || c == '\r') {
            lines.push_back(cur);
            cur.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            cur += c;
            open = true;
        }
    }
    if (open)
        lines.push_back(cur);
    return lines;
}

// The lines of a new listing, made from `listing`. A line that began with the bytes of
// a byte-order mark within the old listing is a comment line; where the lines above it
// were dropped, it begins the new listing, and the mark is read as the file's. It is
// the line it was.
std::vector<std::string> new_lines(const std::string& written, const std::string& listing)
{
    std::vector<std::string> lines = text_lines(written);
    if (!starts_with_bom(listing) && starts_with_bom(written) && !lines.empty())
        lines[0] = bom + lines[0];
    return lines;
}

// The entry ADOPT writes for a file of the area, at the default indent of 14.
bool is_adopted_entry(const std::string& line)
{
    for (const std::string f : area_files) {
        if (line == f + std::string(14 - f.size(), ' ') + "Description missing")
            return true;
    }
    return false;
}

// Every line written is a line of the old listing, in its order, or an adopted entry
// of a file of the area after them; without MISSING and NODUPE every old line is kept.
// A byte-order mark that began the old listing begins the new one.
void check_new_listing(const std::string& written, const std::string& listing, bool keeps_all)
{
    std::vector<std::string> old = text_lines(listing);
    std::vector<std::string> lines = new_lines(written, listing);
    std::string as_dos_text = starts_with_bom(listing) ? bom : std::string();
    for (const std::string& l : lines)
        as_dos_text += l + "\r\n";
    if (written != as_dos_text)
        fuzz_fail("every line written ends in CR LF, no other CR is written, and a byte-order mark stays first");
    size_t next_old = 0, i = 0;
    for (; i < lines.size(); ++i) {
        size_t k = next_old;
        while (k < old.size() && old[k] != lines[i])
            ++k;
        if (k == old.size())
            break;
        if (keeps_all && k != next_old)
            fuzz_fail("without MISSING and NODUPE every line is kept");
        next_old = k + 1;
    }
    if (keeps_all && next_old != old.size())
        fuzz_fail("without MISSING and NODUPE every line is kept");
    for (; i < lines.size(); ++i) {
        if (!is_adopted_entry(lines[i]))
            fuzz_fail("the new listing holds only old lines and adopted entries");
    }
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return s;
}

std::string_view without_leading_blanks(std::string_view s)
{
    size_t from = s.find_first_not_of(" \t");
    return from == std::string_view::npos ? std::string_view() : s.substr(from);
}

// The name, the description, each continuation line; a comment's name is empty.
using shown_entry = std::vector<std::string>;

bool begins_comment(unsigned char c)
{
    return c == '-' || c < 32 || c >= 127;
}

// What the file lists must show of the area, worked out from the listing that stands
// after the pass, its tabs expanded: each file there once, where the last line naming
// it stands, with that line's description and its continuation lines that are not
// blank; each section line (a comment line beginning with '-') and each block (a run
// of other comment lines) below the area's header (the comment lines and the lines
// that go with them above the first line that begins with a name, a '-' or an '@'),
// where it stands, with the lines that go with it as they stand; nothing below a line
// beginning with '@'. A line's byte-order mark is none of its text.
std::vector<shown_entry> expected_entries(const std::vector<std::string>& standing, const std::string& dir)
{
    std::vector<shown_entry> entries;
    std::vector<bool> hidden;
    std::vector<size_t> last(std::size(area_files), std::string::npos);
    bool open = false, comment = false, block = false, past_header = false, below_at = false;
    for (const std::string& marked : standing) {
        // A byte-order mark that begins a line is no part of its text.
        const std::string raw = starts_with_bom(marked) ? marked.substr(bom.size()) : marked;
        std::string line;
        expand_tabs(line, raw);
        if (line.empty() || line[0] == ' ') {
            std::string_view more = without_leading_blanks(line);
            if (open && !more.empty())
                entries.back().emplace_back(comment ? std::string_view(line) : more);
            continue;
        }
        bool is_comment = begins_comment(static_cast<unsigned char>(line[0])) && line[0] != '@';
        bool is_block = is_comment && line[0] != '-';
        if (!past_header && is_block)
            continue;  // the area's header
        past_header = true;
        if (is_block && open && block) {
            entries.back().push_back(line);
            continue;
        }
        open = block = false;
        if (line[0] == '@') {
            below_at = true;
            continue;
        }
        if (is_comment) {
            entries.push_back({"", line});
            hidden.push_back(below_at);
            open = comment = true;
            block = is_block;
            continue;
        }
        std::string_view name = std::string_view(line).substr(0, line.find(' '));
        for (size_t f = 0; f < std::size(area_files); ++f) {
            if (upper(std::string(name)) == area_files[f] && file_exists(dir + "/" + area_files[f])) {
                last[f] = entries.size();
                entries.push_back({area_files[f], std::string(without_leading_blanks(line.substr(name.size())))});
                hidden.push_back(below_at);
                open = true;
                comment = false;
            }
        }
    }
    std::vector<shown_entry> shown;
    for (size_t e = 0; e < entries.size(); ++e) {
        bool is_last = std::find(last.begin(), last.end(), e) != last.end();
        if (!hidden[e] && (entries[e][0].empty() || is_last))
            shown.push_back(entries[e]);
    }
    return shown;
}

std::vector<shown_entry> summary_entries(const area_summary& s)
{
    std::vector<shown_entry> shown;
    for (size_t e = 0; e < s.listing.entries.size(); ++e) {
        if (!entry_shown(s, e))
            continue;
        const summary_entry& entry = s.listing.entries[e];
        shown.push_back({entry.file == no_dir_file ? std::string() : std::string(s.names[entry.file])});
        each_line(span_text(s, entry.lines), [&](std::string_view line, bool) { shown.back().emplace_back(line); });
    }
    return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0)
        return 0;
    run_state run;
    fuzz_prepare(run);
    run_settings& s = run.cfg.settings;
    s.miss = data[0] & 1;
    s.dupe = data[0] & 2;
    s.adopt = data[0] & 4;
    s.killold = data[0] & 8;
    s.verbose = data[0] & 16;
    if (data[0] & 32) {
        s.write = true;
        s.newname = s.listfile;
    }
    run.cfg.ign_file = {temp_name, default_new_name, s.listfile};
    run.curdate = pack_date(dos_now());

    temp_dir t;
    std::string listing = fuzz_bytes(data + 1, size - 1);
    write_file(t / "FILES.BBS", listing);
    for (const char* f : area_files)
        write_file(t / f, f, std::string(f) == "OLD.ZIP" ? local_noon(2001, 1, 1) : 0);
    const std::string earlier = "the new listing of an earlier run\r\n";
    write_file(t / "FILES.NEW", earlier);
    area_summary summary;
    dir_entry area;
    area.cfg_dir = t.path + "/";
    area.cfg_day = " 30";
    deferred_work later;
    process_dir(run, area, &summary, later);
    finish_deferred(run, later);

    if (file_exists(t / "ZORVANE.$$$"))
        fuzz_fail("the temporary listing is put in place or removed");
    for (const std::string& name : names_in(t.path)) {
        if (name[0] == '.')
            fuzz_fail("no file is kept beside the listing once the run is over");
    }
    if (!file_exists(t / "A.ZIP") || !file_exists(t / "B.ZIP"))
        fuzz_fail("a recent file stays");
    bool left_alone = cut_short(listing);
    if ((!s.killold || left_alone) && !file_exists(t / "OLD.ZIP"))
        fuzz_fail("without KILLOLD, or in an area left alone, no file is deleted");
    if ((!s.write || left_alone) && read_file(t / "FILES.BBS") != listing)
        fuzz_fail("without WRITE, or in an area left alone, the listing stays as it was");
    if (left_alone) {
        if (read_file(t / "FILES.NEW") != earlier)
            fuzz_fail("an area left alone keeps its earlier new listing");
        return 0;
    }
    check_new_listing(read_file(t / (s.write ? "FILES.BBS" : "FILES.NEW")), listing, !s.miss && !s.dupe);
    if (summary.replaced != s.write)
        fuzz_fail("in WRITE mode, and only then, the new listing stands after the pass");
    if (summary_entries(summary) != expected_entries(new_lines(read_file(t / "FILES.BBS"), listing), t.path))
        fuzz_fail("the file lists show the listing that stands after the pass");
    return 0;
}
