#include "listing/compose.h"

#include <algorithm>

#include "dos/path.h"
#include "listing/name_field.h"

namespace {

// The bytes that end a line: an LF, and in a listing of CR line ends a CR too.
const char* line_ends(bool cr_ends)
{
    return cr_ends ? "\r\n" : "\n";
}

// The DOS names that the lines of `text` name, upper case.
std::vector<std::string> names_in(std::string_view text, bool cr_ends)
{
    std::vector<std::string> names;
    while (!text.empty()) {
        size_t end = text.find_first_of(line_ends(cr_ends));
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        listing_line l = classify_line(line);
        if (l.kind == line_kind::named)
            names.push_back(dos_upper(l.name));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return names;
}

// The lines of a listing of CR line ends as the new listing writes them: each line end
// CR LF, as the copy writes its lines.
std::string with_crlf(std::string_view lines)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (lines[i] == '\r' && (i + 1 == lines.size() || lines[i + 1] != '\n'))
            out += '\n';
    }
    return out;
}

// Where the last entry of `lines`, each ended by a line end, begins: at its last line
// that begins an entry, one that does not carry the line above it on.
size_t last_entry_start(std::string_view lines)
{
    size_t end = lines.size();
    while (end > 0) {
        size_t before = end >= 2 ? lines.rfind('\n', end - 2) : std::string_view::npos;
        size_t begin = before == std::string_view::npos ? 0 : before + 1;
        std::string_view line = lines.substr(begin, end - begin);
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (classify_line(line).kind != line_kind::more)
            return begin;
        end = begin;
    }
    return 0;
}

std::string without_cr(std::string_view text)
{
    std::string out;
    std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char c) { return c != '\r'; });
    return out;
}

void write_adoptions(run_state& run, const listing_parts& parts, const std::vector<std::string>& listed,
                     text_out& fp_out, area_summary* sum)
{
    for (const adoption& a : parts.adoptions) {
        // The BBS listed it since the copy: its line is in the listing.
        if (std::find(listed.begin(), listed.end(), a.name) != listed.end())
            continue;
        switch (a.what) {
        case adoption::kind::unnamable:
            log_line(run.log, "+ Not adopted, since a listing line cannot begin with its name: %s\n", {a.name});
            break;
        case adoption::kind::reported:
            log_line(run.log, "+ No Adoption: %s would have been adopted\n", {a.name});
            break;
        case adoption::kind::adopted:
            text_write(fp_out, a.written);
            if (sum != nullptr)
                note_adopted(*sum, a.file, a.written);
            log_line(run.log, "+ Adopted file: %s\n", {a.name});
            break;
        }
    }
}

}  // namespace

void compose_ahead(listing_parts& parts, text_out& fp_out)
{
    if (std::any_of(parts.adoptions.begin(), parts.adoptions.end(),
                    [](const adoption& a) { return a.what == adoption::kind::adopted; }))
        return;
    text_write_bytes(fp_out, parts.last_entry);
    text_write_bytes(fp_out, parts.below);
    parts.last_entry.clear();
    parts.below.clear();
}

void compose_listing(run_state& run, const listing_parts& parts, std::string_view added,
                     const writer_at_work& at_work, text_out& fp_out, area_summary* sum)
{
    size_t last_end = added.find_last_of(line_ends(parts.cr_ends));
    size_t whole = last_end == std::string_view::npos ? 0 : last_end + 1;
    std::string lines = parts.cr_ends ? with_crlf(added.substr(0, whole)) : std::string(added.substr(0, whole));
    std::string_view open = added.substr(whole);
    if (!at_work.keep_open && !open.empty()) {
        lines += without_cr(open) + "\r\n";
        open = {};
    }
    std::vector<std::string> listed = names_in(added, parts.cr_ends);
    if (parts.staff) {
        text_write_bytes(fp_out, parts.last_entry);
        write_adoptions(run, parts, listed, fp_out, sum);
        text_write_bytes(fp_out, parts.below);
        text_write_bytes(fp_out, lines);
    } else {
        // The lines the adopted entries follow: all of them, or those above the last
        // entry, which an open last line that begins an entry is of its own.
        std::string tail = parts.last_entry + lines;
        size_t at = tail.size();
        bool open_entry = !open.empty() && classify_line(without_cr(open)).kind != line_kind::more;
        if ((at_work.unwatched || !open.empty()) && !open_entry)
            at = last_entry_start(tail);
        text_write_bytes(fp_out, std::string_view(tail).substr(0, at));
        write_adoptions(run, parts, listed, fp_out, sum);
        text_write_bytes(fp_out, std::string_view(tail).substr(at));
    }
    text_write_bytes(fp_out, open);
}
