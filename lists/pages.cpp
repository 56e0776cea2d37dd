#include "lists/pages.h"

#include <algorithm>
#include <unordered_set>

#include "dos/path.h"
#include "lists/lists.h"

namespace {

constexpr char digits36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr size_t stem_chars = 5;    // 36^5, some 60 million: areas seldom share one
constexpr size_t number_chars = 3;  // 36^3 pages of an area: 93 million files
constexpr std::uint64_t stem_count = 36ull * 36 * 36 * 36 * 36;
constexpr std::uint64_t most_pages = 36ull * 36 * 36;  // the last takes the files past them

std::string base36(std::uint64_t n, size_t width)
{
    std::string text(width, '0');
    for (size_t i = width; i-- > 0; n /= 36)
        text[i] = digits36[n % 36];
    return text;
}

// Whether a name is one of the pages' own: all that the directory of the pages may
// hold.
bool is_page_name(std::string_view name)
{
    constexpr size_t chars = stem_chars + number_chars;
    return name.size() == chars + 4 && name.substr(chars) == ".HTM" &&
           name.substr(0, chars).find_first_not_of(digits36) == std::string_view::npos;
}

// A path's hash, its case and its kind of separator ignored.
std::uint64_t path_hash(std::string_view path)
{
    std::string dos(path);
    std::replace(dos.begin(), dos.end(), '/', '\\');
    return dos_name_hash(dos);
}

// The room at the top of a page for its links, and its size: a line at most.
size_t links_room(const file_list& l)
{
    return html_page_links_room(l.pages.index, l.heading, stem_chars + number_chars + 4) + 2;
}

// Begins page `number` of the area being written: the list's head, room for the links
// and the area's heading, with its header on the first page.
void open_page(file_lists& lists, file_list& l, std::uint64_t number)
{
    area_page& page = l.pages.page;
    page = area_page{};
    page.number = number;
    size_t size_room;
    l.format->begin(page.text, head_of(lists, l, true), size_room);
    page.size_at = size_room;
    page.links_at = page.text.size();
    page.links_room = links_room(l);
    page.text += filled_room({}, page.links_room);
    bool first = number == 1;
    l.format->area_begin(page.text, lists.anchors[lists.area_index], lists.area_title,
                         first ? lists.area_header : std::string(), first ? lists.area_header_lines : 0,
                         lists.area_utf8);
    l.pages.open = true;
}

// Ends the page being written, the area's last or not, and puts it in the set: its
// links at the top and the bottom, and the width of its size column.
void close_page(file_lists& lists, file_list& l, bool last)
{
    area_pages& p = l.pages;
    area_page& page = p.page;
    const std::string& stem = p.stems[lists.area_index];
    std::string previous = page.number > 1 ? page_name(stem, page.number - 1) : std::string();
    std::string next = last ? std::string() : page_name(stem, page.number + 1);
    std::string links;
    html_page_links(links, {p.index, l.heading, previous, next, page.number});
    if (!last)
        html_page_break(page.text);
    page.text += links;
    html_page_end(page.text);
    page.text.replace(page.links_at, page.links_room, filled_room(links, page.links_room));
    page.text.replace(page.size_at, size_room_digits, size_room_text(page.widest));
    if (p.err == 0)
        p.err = set_put(p.set, page_name(stem, page.number), page.text);
    page.text.clear();
    p.open = false;
}

}  // namespace

std::vector<std::string> page_stems(const std::vector<dir_entry>& dirs)
{
    std::vector<std::string> stems;
    std::unordered_set<std::string> taken;
    for (const dir_entry& entry : dirs) {
        std::uint64_t n = path_hash(entry.cfg_dir) % stem_count;
        while (taken.count(base36(n, stem_chars)) != 0)
            n = (n + 1) % stem_count;
        stems.push_back(base36(n, stem_chars));
        taken.insert(stems.back());
    }
    return stems;
}

std::string page_name(std::string_view stem, std::uint64_t number)
{
    return std::string(stem) + base36(number - 1, number_chars) + ".HTM";
}

void open_pages(file_list& l, const std::string& host, const std::vector<dir_entry>& dirs)
{
    area_pages& p = l.pages;
    p.wanted = true;
    size_t base = host.rfind('/') + 1;  // npos + 1 is 0
    size_t dot = host.rfind('.');
    p.dir = href_of(host.substr(base, dot - base)) + "/";
    p.index = "../" + href_of(host.substr(base));
    p.stems = page_stems(dirs);
    p.err = set_open(host.substr(0, dot), is_page_name, p.set);
}

bool writes_pages(const file_list& l)
{
    return l.pages.wanted && l.pages.err == 0;
}

std::string& page_text(file_lists& lists, file_list& l, bool file_row, size_t size)
{
    area_pages& p = l.pages;
    if (!p.open) {
        open_page(lists, l, 1);
    } else if (file_row && p.page.files == area_page_files && p.page.number < most_pages) {
        std::uint64_t number = p.page.number;
        close_page(lists, l, false);
        open_page(lists, l, number + 1);
    }
    if (file_row) {
        ++p.page.files;
        p.page.widest = std::max(p.page.widest, size);
    }
    return p.page.text;
}

void end_area_pages(file_lists& lists, file_list& l)
{
    if (l.pages.open)
        close_page(lists, l, true);
}

void take_back_pages(file_lists& lists, file_list& l)
{
    area_pages& p = l.pages;
    if (!p.open)
        return;
    // The pages put in the set before this one.
    for (std::uint64_t n = 1; n < p.page.number; ++n)
        set_remove(p.set, page_name(p.stems[lists.area_index], n));
    p.page = area_page{};
    p.open = false;
}

std::string first_page_href(const file_list& l, std::size_t area)
{
    return l.pages.dir + page_name(l.pages.stems[area], 1);
}

std::string href_of(std::string_view name)
{
    std::string href;
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            href += c;
        } else {
            href += '%';
            href += digits36[b >> 4];
            href += digits36[b & 15];
        }
    }
    return href;
}
