#include "lists/lists.h"

#include <algorithm>
#include <cerrno>

#include "dos/clock.h"
#include "dos/files.h"
#include "dos/path.h"
#include "dos/screen_text.h"
#include "lists/calendar.h"
#include "listing/paths.h"

namespace {

bool has_extension(std::string_view path, std::string_view ext)
{
    return path.size() >= ext.size() && same_dos_name(path.substr(path.size() - ext.size()), ext);
}

file_list make_list(const char* keyword, const std::string& dos_path, std::string heading)
{
    file_list l;
    l.keyword = keyword;
    l.dos_path = dos_path;
    bool html = has_extension(dos_path, ".htm") || has_extension(dos_path, ".html");
    l.format = html ? &html_list : &text_list;
    l.pages.wanted = html;
    l.zipped = has_extension(dos_path, ".zip");
    l.heading = std::move(heading);
    return l;
}

// The list's file: the text or the page itself, or a ZIP archive of the text, whose
// bytes are counted as the text's.

int open_archive(const run_state& run, file_list& l)
{
    return zip_open(l.host, zip_entry_name(l.dos_path), run.started, l.archive);
}

int open_file(const run_state& run, file_list& l)
{
    if (!l.zipped)
        return whole_open(l.host, l.file);
    size_t slash = l.host.rfind('/');
    int err = scratch_open(slash == std::string::npos ? std::string() : l.host.substr(0, slash + 1), l.mirror);
    return err != 0 ? err : open_archive(run, l);
}

std::uint64_t written_of(const file_list& l)
{
    return l.zipped ? l.mirror.size : l.file.written;
}

int file_err(const file_list& l)
{
    return l.zipped ? l.mirror.err : l.file.out.err;
}

// The archive made anew from the mirror, where an area was taken back from it.
int rebuild_archive(const run_state& run, file_list& l)
{
    zip_drop(l.archive);
    if (int err = open_archive(run, l); err != 0)
        return err;
    constexpr size_t piece = 1024 * 1024;
    std::string text;
    for (std::uint64_t at = 0; at < l.mirror.size && l.archive.err == 0; at += text.size()) {
        if (int err = scratch_read(l.mirror, at, piece, text); err != 0 || text.empty())
            return err != 0 ? err : EIO;
        zip_write(l.archive, text);
    }
    return l.archive.err;
}

// Ends a ZIP list's text.
int finish_archive(const run_state& run, file_list& l)
{
    if (l.rebuild)
        return rebuild_archive(run, l);
    return l.archive.err;
}

// The directory of a web list's pages: the list's path without its extension.
std::string pages_path(const std::string& path)
{
    return path.substr(0, path.rfind('.'));
}

// The places a list writes: its file, and a web list's pages' directory.
std::vector<file_place> places_of(const file_list& l)
{
    std::vector<file_place> places = {l.place};
    if (l.pages.wanted)
        places.push_back(place_of(host_path(pages_path(l.dos_path))));
    return places;
}

// What of the run's own the list's files would replace, or empty when nothing.
std::string clash_of(const run_state& run, const file_lists& lists, const file_list& l)
{
    const run_settings& s = run.cfg.settings;
    std::vector<file_place> places = places_of(l);
    for (const file_place& place : places) {
        if (same_place(place, place_of(host_path(s.logfile))))
            return "the log";
        if (same_place(place, place_of(host_path(s.cfgfile))))
            return "the configuration file";
        if (s.max && same_place(place, place_of(host_path(s.max_dir))))
            return "the Maximus files configuration";
        for (const file_list& other : lists.lists) {
            for (const file_place& theirs : places_of(other)) {
                if (same_place(place, theirs))
                    return std::string("the ") + other.keyword + " list";
            }
        }
    }
    for (const dir_entry& entry : run.cfg.dirs) {
        pass_paths p;
        std::string why;
        if (!paths_of(entry, s, p, why))
            continue;
        file_place list_dir = place_of(host_path(p.list_dir));
        if (places.size() > 1 && (same_place(places[1], place_of(host_path(entry.cfg_dir))) ||
                                  same_place(places[1], list_dir)))
            return (entry.cfg_dir.empty() ? std::string(".") : entry.cfg_dir) + " with its pages";
        if (!lies_in(l.place, list_dir))
            continue;
        for (const std::string& name : {p.temp, p.listfile, p.newname}) {
            if (same_dos_name(l.place.name, name))
                return p.list_dir + name;
        }
    }
    return {};
}

const std::string& title_of(const dir_entry& entry)
{
    return entry.title.empty() ? entry.cfg_dir : entry.title;
}

// The links of a list to the others the run writes beside it, by name alone: of the
// lists configured, those in the same directory.
std::vector<list_link> links_beside(const file_list& l, const std::vector<file_list>& all)
{
    std::string host = host_path(l.dos_path);
    file_place dir = place_of(host.substr(0, host.rfind('/') + 1) + ".");
    std::vector<list_link> links;
    for (const file_list& other : all) {
        file_place place = place_of(host_path(other.dos_path));
        if (std::string_view(other.keyword) == l.keyword || !lies_in(place, dir))
            continue;
        const char* form = other.zipped ? " (ZIP)" : other.format == &text_list ? " (text)" : "";
        links.push_back({href_of(place.name), other.heading + form, other.keyword});
    }
    return links;
}

// Of the links, those to lists the run writes.
std::vector<list_link> links_written(const file_lists& lists, const file_list& l)
{
    std::vector<list_link> links;
    for (const list_link& link : l.links) {
        for (const file_list& other : lists.lists) {
            if (std::string_view(other.keyword) == link.keyword && other.err == 0)
                links.push_back(link);
        }
    }
    return links;
}

// Room for the table of contents of every area the list may show, with the longest
// counts there are, and for the links to the other lists: it is written into it once
// the counts are known.
void leave_contents_room(const run_state& run, const file_lists& lists, file_list& l)
{
    std::vector<toc_area> most;
    for (size_t i = 0; i < run.cfg.dirs.size(); ++i) {
        const dir_entry& entry = run.cfg.dirs[i];
        if (!entry.hidden && (l.master || !entry.no_new))
            most.push_back({"#" + lists.anchors[i], title_of(entry), {~0ull, ~0ull, ~0ull, ~0ull}, i});
    }
    std::string room;
    l.format->contents(room, most, l.links, l.marks);
    l.contents_at = written_of(l) + l.pending.size();
    if (room.empty())
        return;  // the form has none
    l.contents_room = room.size() + 2;
    l.pending += filled_room({}, l.contents_room);
}

void open_list(run_state& run, file_lists& lists, file_list l)
{
    l.host = host_path(l.dos_path);
    l.place = place_of(l.host);
    std::string clash = clash_of(run, lists, l);
    if (!clash.empty()) {
        log_line(run.log, "! %s %s would replace %s: the list is not written.\n", {l.keyword, l.dos_path, clash});
        return;
    }
    run.own_files.push_back(l.place);
    l.err = open_file(run, l);
    if (l.err == 0 && l.pages.wanted)
        open_pages(l, l.host, run.cfg.dirs);
    // Another run writing the list's pages writes the list.
    if (l.err == 0 && l.pages.err == EWOULDBLOCK)
        l.err = EWOULDBLOCK;
    size_t size_room;
    l.format->begin(l.pending, head_of(lists, l, false), size_room);
    l.size_at = size_room == no_room ? 0 : written_of(l) + size_room;
    leave_contents_room(run, lists, l);
    lists.lists.push_back(std::move(l));
}

// "Made YYYY-MM-DD HH:MM", in local time.
std::string made_text(std::time_t when)
{
    dos_datetime t = dos_local_time(when);
    std::string text = "Made ";
    append_ymd(text, t.year * 10000 + t.month * 100 + t.day);
    std::string time = " 00:00";
    put_two_digits(&time[1], t.hour);
    put_two_digits(&time[4], t.minute);
    return text + time;
}

// An area's anchor on the page, from its path, so that it stays when areas are added
// or moved: the letters (in lower case) and digits, each other run of bytes a '-'.
std::string anchor_of(const std::string& path)
{
    std::string anchor;
    for (char c : path) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c >= 'A' && c <= 'Z')
            anchor += static_cast<char>(c - 'A' + 'a');
        else if (letter)
            anchor += c;
        else if (!anchor.empty() && anchor.back() != '-')
            anchor += '-';
    }
    while (!anchor.empty() && anchor.back() == '-')
        anchor.pop_back();
    return "area-" + (anchor.empty() ? std::string("here") : anchor);
}

// Each area's anchor; of two areas whose paths give one, the later gets "-2" and so on.
std::vector<std::string> anchors_of(const std::vector<dir_entry>& dirs)
{
    std::vector<std::string> anchors;
    for (const dir_entry& entry : dirs) {
        std::string anchor = anchor_of(entry.cfg_dir);
        std::string tried = anchor;
        for (int n = 2; std::find(anchors.begin(), anchors.end(), tried) != anchors.end(); ++n)
            tried = anchor + "-" + std::to_string(n);
        anchors.push_back(tried);
    }
    return anchors;
}

// The board's text at the top or the bottom of the lists: a CP437 text file, or UTF-8,
// read as a DOS text file, tabs expanded. One that cannot be read the log names, and
// the lists go without it.
void read_board_text(run_state& run, const char* keyword, const std::string& path, board_text& text)
{
    if (path.empty())
        return;
    text_in in;
    int err = text_open_read(host_path(path), in);
    std::string line;
    bool ended;
    utf8_scan scan;
    for (size_t n = 0; err == 0 && text_read_line(in, line, ended); ++n) {
        if (n > 0)
            text.lines += '\n';
        expand_tabs(text.lines, line);
        scan_utf8(scan, line);
    }
    if (err == 0)
        err = in.err;
    text.utf8 = shown_as_utf8(scan);
    if (err != 0) {
        text = board_text{};
        log_line(run.log, "! %s %s: %s. The lists are written without it.\n", {keyword, path, dos_error_text(err)});
    }
}

// Hands what the list's formats wrote to its file.
constexpr size_t pending_limit = 256 * 1024;

void write_pending(file_list& l)
{
    if (!l.zipped) {
        whole_write(l.file, l.pending);
    } else {
        scratch_write(l.mirror, l.pending);
        if (!l.rebuild)
            zip_write(l.archive, l.pending);
    }
    l.pending.clear();
    if (l.err == 0)
        l.err = file_err(l);
}

// What the formats wrote goes to the file in pieces.
void write_some(file_list& l)
{
    if (l.pending.size() >= pending_limit)
        write_pending(l);
}

// Whether the list takes a file of this date: the new-files list only a new one.
bool takes(const file_list& l, const file_facts& facts)
{
    return l.master || facts.ymd >= l.first_day;
}

// The writer's side: the jobs, on its own thread.

// Appends what `format` writes of the area to the list's one page and to its area's
// page, each where the list writes it, formatting it once: a file's row, whose size
// takes `size` characters, or another part.
template <typename F>
void emit(file_lists& lists, file_list& l, bool file_row, size_t size, F format)
{
    if (file_row)
        l.widest = std::max(l.widest, size);
    if (!writes_pages(l)) {
        format(l.pending);
        write_some(l);
        return;
    }
    if (!l.one_page) {
        format(page_text(lists, l, file_row, size));
        return;
    }
    lists.row.clear();
    format(lists.row);
    l.pending += lists.row;
    write_some(l);
    page_text(lists, l, file_row, size) += lists.row;
}

void write_heading(file_lists& lists, file_list& l)
{
    // The first page is opened, and headed so, with the first part of the area put on it.
    if (l.one_page)
        l.format->area_begin(l.pending, lists.anchors[lists.area_index], lists.area_title, lists.area_header,
                             lists.area_header_lines, lists.area_utf8);
    l.area_open = true;
}

// The area's part as it stands before anything of it is written.
void clear_area_part(file_list& l)
{
    l.area_open = false;
    l.area = list_counts{};
    l.held_comments.clear();
    l.comments_stale = false;
}

void begin_area_part(file_lists& lists, const job_batch& b, const list_job& job)
{
    lists.area_index = job.area_index;
    lists.area_title = first_text(b, job);
    lists.area_header = more_text(b, job);
    lists.area_header_lines = job.header_lines;
    lists.area_new = !job.no_new;
    lists.area_utf8 = job.utf8;
    for (file_list& l : lists.lists) {
        l.area_at = written_of(l) + l.pending.size();
        l.area_skipped = !l.master && job.no_new;
        clear_area_part(l);
    }
}

// Whether the list writes the area's part: it is not left out, and nothing stopped it.
bool writes_area(const file_list& l)
{
    return l.err == 0 && !l.area_skipped;
}

// A list whose files outgrow one page is made of its area's pages from the next one
// on, where it can be.
void count_file(file_list& l)
{
    if (l.one_page && writes_pages(l) && l.total.files + l.area.files >= one_page_files) {
        l.one_page = false;
        l.pages.err = set_force(l.pages.set);
    }
}

// An area is headed only once it has a file to show: the new-files list leaves out
// areas without one. Its comments go above the file.
void write_entry(file_lists& lists, const job_batch& b, const list_job& job)
{
    for (file_list& l : lists.lists) {
        if (!writes_area(l))
            continue;
        if (!takes(l, job.facts)) {
            l.comments_stale = true;
            continue;
        }
        if (!l.area_open)
            write_heading(lists, l);
        if (!l.held_comments.empty()) {
            emit(lists, l, false, 0, [&](std::string& out) { out += l.held_comments; });
            l.held_comments.clear();
        }
        count_file(l);
        new_mark mark = !l.marks ? new_mark::none : lists.area_new && job.facts.ymd >= l.mark_day ? new_mark::yes : new_mark::no;
        emit(lists, l, true, grouped_size(job.facts.size), [&](std::string& out) {
            l.format->file(out, first_text(b, job), job.facts, mark, more_text(b, job), lists.area_utf8);
        });
        ++l.area.files;
        l.area.bytes += job.facts.size;
        l.area.marked += mark == new_mark::yes;
    }
}

// The master list shows every comment where it stands. The new-files list shows those
// that head a file it shows: a section line or a block above a run of files left out
// is dropped once another comment follows.
void write_comment(file_lists& lists, const job_batch& b, const list_job& job)
{
    std::string_view lines = more_text(b, job);
    for (file_list& l : lists.lists) {
        if (!writes_area(l))
            continue;
        if (l.master) {
            if (!l.area_open)
                write_heading(lists, l);
            emit(lists, l, false, 0, [&](std::string& out) { l.format->comment(out, lines, lists.area_utf8); });
            continue;
        }
        if (l.comments_stale)
            l.held_comments.clear();
        l.comments_stale = false;
        l.format->comment(l.held_comments, lines, lists.area_utf8);
    }
}

void take_back_area(file_lists& lists, file_list& l)
{
    if (l.area_at >= written_of(l)) {
        l.pending.resize(static_cast<size_t>(l.area_at - written_of(l)));
    } else if (l.zipped) {
        l.pending.clear();
        scratch_truncate(l.mirror, l.area_at);
        l.rebuild = true;
    } else {
        l.pending.clear();
        whole_rewind(l.file, l.area_at);
        if (l.err == 0)
            l.err = l.file.out.err;
    }
    if (writes_pages(l))
        take_back_pages(lists, l);
    l.one_page = !writes_pages(l) || l.total.files <= one_page_files;
    clear_area_part(l);
}

void end_area_part(file_lists& lists)
{
    for (file_list& l : lists.lists) {
        if (!writes_area(l))
            continue;
        if (!l.area_open) {
            if (!l.master)
                continue;
            write_heading(lists, l);
        }
        emit(lists, l, false, 0, [&](std::string& out) { l.format->area_end(out, l.area); });
        if (writes_pages(l))
            end_area_pages(lists, l);
        l.contents.push_back({"#" + lists.anchors[lists.area_index], lists.area_title, l.area, lists.area_index});
        write_pending(l);
        l.total.files += l.area.files;
        l.total.bytes += l.area.bytes;
        l.total.marked += l.area.marked;
        ++l.total.areas;
    }
}

void do_jobs(file_lists& lists, const job_batch& b)
{
    for (const list_job& job : b.jobs) {
        switch (job.what) {
        case list_job::kind::area:
            begin_area_part(lists, b, job);
            break;
        case list_job::kind::entry:
            write_entry(lists, b, job);
            break;
        case list_job::kind::comment:
            write_comment(lists, b, job);
            break;
        case list_job::kind::take_back:
            for (file_list& l : lists.lists) {
                if (l.err == 0)
                    take_back_area(lists, l);
            }
            break;
        case list_job::kind::area_end:
            end_area_part(lists);
            break;
        }
    }
}

// The end of the lists, once the writer is done.

// The width of the size column, into the room left for it: the widest size's.
void write_size_width(file_list& l)
{
    if (l.size_at == 0)
        return;
    if (int err = whole_write_at(l.file, l.size_at, size_room_text(l.widest)); err != 0 && l.err == 0)
        l.err = err;
}

// The table of contents and the links to the other lists, into the room left for them.
void write_contents(file_list& l, const std::vector<list_link>& links)
{
    std::string text;
    l.format->contents(text, l.contents, links, l.marks);
    // A ZIP list is the text form, which has no contents.
    if (l.zipped || text.size() + 2 > l.contents_room)
        return;
    if (int err = whole_write_at(l.file, l.contents_at, filled_room(text, l.contents_room)); err != 0 && l.err == 0)
        l.err = err;
}

// A web list that outgrew its page is an index of its areas' pages: the list's file
// is written anew.
void write_index(file_lists& lists, file_list& l, const std::vector<list_link>& links)
{
    whole_rewind(l.file, 0);
    l.pending.clear();
    size_t size_room;
    l.format->begin(l.pending, head_of(lists, l, false), size_room);
    for (toc_area& area : l.contents)
        area.href = first_page_href(l, area.area);
    l.format->contents(l.pending, l.contents, links, l.marks);
    l.format->end(l.pending, head_of(lists, l, false), l.total);
    write_pending(l);
}

// Ends the list's file and begins forcing it to the disk.
void end_list(run_state& run, file_lists& lists, file_list& l)
{
    std::vector<list_link> links = links_written(lists, l);
    if (!l.one_page) {
        write_index(lists, l, links);
    } else {
        l.format->end(l.pending, head_of(lists, l, false), l.total);
        write_pending(l);
        write_contents(l, links);
        write_size_width(l);
    }
    if (l.err != 0)
        return;
    if (!l.zipped)
        whole_start(l.file);
    else if ((l.err = finish_archive(run, l)) == 0)
        zip_start(l.archive);
}

// Puts the list's file in place; a list made of pages puts them in place first, and
// takes them back where its index cannot follow. A list that is one page removes the
// pages an earlier run made of it.
int commit_list(file_list& l)
{
    if (l.zipped)
        return zip_commit(l.archive);
    area_pages& p = l.pages;
    if (!l.one_page) {
        int err = p.err != 0 ? p.err : whole_force(l.file);
        if (err == 0)
            err = set_commit(p.set);
        if (err != 0) {
            whole_drop(l.file);
            return err;
        }
    }
    int err = whole_commit(l.file);
    if (err != 0 && !l.one_page)
        set_undo(p.set);
    if (err == 0 && l.one_page && writes_pages(l))
        set_remove_target(p.set);
    return err;
}

void drop_list(file_list& l)
{
    if (l.zipped)
        zip_drop(l.archive);
    else
        whole_drop(l.file);
}

// The passes' side: the jobs handed over.

// Hands over the area's beginning, once: `header` of the listing's lines above its
// first entry are shown.
void hand_area(file_lists& lists, std::size_t index, const dir_entry& entry, const area_summary& s, size_t header)
{
    if (lists.area_handed)
        return;
    lists.area_handed = true;
    list_job job;
    job.what = list_job::kind::area;
    job.header_lines = header;
    job.no_new = entry.no_new;
    job.utf8 = s.utf8;
    job.area_index = index;
    add_job(lists.writer, job, title_of(entry), span_text(s, s.listing.header));
}

void hand_entry(file_lists& lists, const file_facts& facts, std::string_view name, std::string_view lines)
{
    list_job job;
    job.what = list_job::kind::entry;
    job.facts = facts;
    add_job(lists.writer, job, name, lines);
}

void hand_comment(file_lists& lists, std::string_view lines)
{
    list_job job;
    job.what = list_job::kind::comment;
    add_job(lists.writer, job, {}, lines);
}

void hand_job(file_lists& lists, list_job::kind what)
{
    list_job job;
    job.what = what;
    add_job(lists.writer, job, {}, {});
}

}  // namespace

list_head head_of(const file_lists& lists, const file_list& l, bool area_page)
{
    list_head head;
    head.bbsname = lists.bbsname;
    head.made = lists.made;
    head.heading = l.heading;
    head.lang = lists.lang;
    head.master = l.master;
    head.marks = l.marks;
    head.new_since = l.new_since;
    head.header = &lists.header;
    head.footer = &lists.footer;
    if (area_page)
        head.area = lists.area_title;
    return head;
}

void open_lists(run_state& run, file_lists& lists)
{
    const run_settings& s = run.cfg.settings;
    if (s.allfiles.empty() && s.newfiles.empty())
        return;
    lists.bbsname = s.bbsname;
    lists.made = made_text(run.started);
    lists.lang = s.lang;
    lists.anchors = anchors_of(run.cfg.dirs);
    read_board_text(run, "HEADER", s.header, lists.header);
    read_board_text(run, "FOOTER", s.footer, lists.footer);
    std::int32_t first_day = days_before(ymd_of_packed(run.curdate), s.newfiles_days);
    std::string since;
    append_ymd(since, first_day);
    std::vector<file_list> all;
    if (!s.allfiles.empty()) {
        file_list l = make_list("ALLFILES", s.allfiles, "All files");
        l.marks = !s.newfiles.empty();
        l.mark_day = first_day;
        l.new_since = since;
        all.push_back(std::move(l));
    }
    if (!s.newfiles.empty()) {
        file_list l = make_list("NEWFILES", s.newfiles, "New files since " + since);
        l.master = false;
        l.first_day = first_day;
        all.push_back(std::move(l));
    }
    for (file_list& l : all)
        l.links = links_beside(l, all);
    for (file_list& l : all)
        open_list(run, lists, std::move(l));
    if (lists_wanted(lists))
        start_writer(lists.writer, [&lists](const job_batch& b) { do_jobs(lists, b); });
}

bool lists_wanted(const file_lists& lists)
{
    return !lists.lists.empty();
}

bool area_listed(const file_lists& lists, const dir_entry& entry)
{
    return lists_wanted(lists) && !entry.hidden;
}

void begin_area(file_lists& lists, std::size_t index, const dir_entry& entry, area_summary& s)
{
    if (!area_listed(lists, entry))
        return;
    lists.area_handed = false;
    lists.passing = index;
    // Told only of entries the lists show, once the listing's header is complete;
    // `s` outlives the pass.
    tell_entries(s, [&lists, index, &entry, &s](const file_facts* facts, std::string_view name, std::string_view lines) {
        hand_area(lists, index, entry, s, s.listing.header_count);
        if (facts == nullptr)
            hand_comment(lists, lines);
        else
            hand_entry(lists, *facts, name, lines);
    });
}

void add_area(file_lists& lists, const dir_entry& entry, const area_summary& s)
{
    if (!area_listed(lists, entry))
        return;
    // Without all_told the summary keeps every entry that stands (listing/summary.h):
    // what the writer has of the area is taken back.
    if (!all_told(s) && lists.area_handed) {
        hand_job(lists, list_job::kind::take_back);
        lists.area_handed = false;
    }
    hand_area(lists, lists.passing, entry, s, header_lines(s));
    for (size_t e = 0; e < s.listing.entries.size(); ++e) {
        if (entry_shown(s, e)) {
            const summary_entry& shown = s.listing.entries[e];
            if (shown.file == no_dir_file)
                hand_comment(lists, span_text(s, shown.lines));
            else
                hand_entry(lists, s.facts[shown.file], s.names[shown.file],
                           span_text(s, shown.lines));
        }
    }
    hand_job(lists, list_job::kind::area_end);
    hand_over(lists.writer);
}

void finish_lists(run_state& run, file_lists& lists)
{
    stop_writer(lists.writer);
    // Every list on its way to the disk before the first sync waits for one.
    for (file_list& l : lists.lists) {
        if (l.err == 0)
            end_list(run, lists, l);
    }
    for (file_list& l : lists.lists) {
        if (l.err == 0)
            l.err = commit_list(l);
        else
            drop_list(l);
        set_clear(l.pages.set);
        if (l.err == 0)
            log_line(run.log, "~ %s list written to %s: %s.\n", {l.keyword, l.dos_path, count_text(l.total, true)});
        else if (l.err == EWOULDBLOCK)
            log_line(run.log, "! Another run is writing the %s list %s. It is left to that run.\n",
                     {l.keyword, l.dos_path});
        else
            log_line(run.log, "! Unable to write the %s list %s: %s. %s is left as it was.\n",
                     {l.keyword, l.dos_path, dos_error_text(l.err), l.dos_path});
        if (l.pages.wanted && l.pages.err != 0 && l.pages.err != EWOULDBLOCK && l.err == 0 &&
            l.total.files > one_page_files)
            log_line(run.log, "! The pages of the %s list %s cannot be written to %s: %s. It is one page.\n",
                     {l.keyword, l.dos_path, pages_path(l.dos_path), dos_error_text(l.pages.err)});
    }
}
