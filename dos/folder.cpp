#include "dos/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "dos/clock.h"
#include "dos/files.h"
#include "dos/path.h"
#include "dos/prefetch.h"

namespace {

constexpr size_t no_entry = static_cast<size_t>(-1);

// How many names ahead the memory of a lookup is asked for (see dos/prefetch.h).
constexpr size_t ahead = 16;

// The slot of the index that holds `name`'s entry, or the empty slot where it would go.
size_t probe(const folder& f, std::string_view name)
{
    size_t mask = f.index.size() - 1;
    for (size_t i = dos_name_hash(name) & mask;; i = (i + 1) & mask) {
        std::uint32_t slot = f.index[i];
        if (slot == 0 || same_dos_name(f.names[slot - 1], name))
            return i;
    }
}

// Makes the index `slot_count` slots, each name in the slot its hash leads to.
void rebuild_index(folder& f, size_t slot_count)
{
    std::vector<std::uint32_t> old(slot_count, 0);
    old.swap(f.index);
    for (std::uint32_t slot : old) {
        if (slot != 0)
            f.index[probe(f, f.names[slot - 1])] = slot;
    }
}

// The place of the entry that stands for `name`, or no_entry.
size_t lookup(const folder& f, std::string_view name)
{
    if (f.index.empty())
        return no_entry;
    std::uint32_t slot = f.index[probe(f, name)];
    return slot == 0 || f.entries[slot - 1].shadowed ? no_entry : slot - 1;
}

bool exists_exactly(const folder& f, std::string_view name)
{
    if (!host_can_name(name))
        return false;
    struct stat st;
    return ::fstatat(f.dir_fd.fd, std::string(name).c_str(), &st, 0) == 0;
}

// Before the folder is read: the name as written, in upper case or in lower case.
std::string host_name_unread(const folder& f, std::string_view name)
{
    std::string lower(name);
    for (char& c : lower)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    for (const std::string& spelling : {std::string(name), dos_upper(name), lower}) {
        if (exists_exactly(f, spelling))
            return spelling;
    }
    return {};
}

// The host spelling that an operation on `name` works on, or empty when none exists;
// `e` is the place of the entry that stands for the name, or no_entry.
std::string host_name_of(const folder& f, std::string_view name, size_t e)
{
    if (!f.read)
        return host_name_unread(f, name);
    if (e != no_entry && (f.names[e] == name || !f.entries[e].respelled))
        return std::string(f.names[e]);
    // Only another spelling listed with it, or a file not listed at all, can exist
    // under exactly this spelling; asking the host for every name would double the
    // lookups of a pass that deletes many files.
    if (exists_exactly(f, name))
        return std::string(name);
    return e != no_entry ? std::string(f.names[e]) : std::string();
}

std::string host_name_of(const folder& f, std::string_view name)
{
    return host_name_of(f, name, lookup(f, name));
}

// The mode of the file `host`, which the entry `e` (or no_entry) stands for: as the
// search found it, or as the host tells it now.
int mode_of(const folder& f, size_t e, const std::string& host, mode_t& mode)
{
    if (e != no_entry && f.names[e] == host && f.entries[e].found_mode != 0) {
        mode = f.entries[e].found_mode;
        return 0;
    }
    struct stat st;
    if (::fstatat(f.dir_fd.fd, host.c_str(), &st, 0) != 0)
        return errno;
    mode = st.st_mode;
    return 0;
}

// Whether the file `host` (empty when there is none), which the entry `e` (or
// no_entry) stands for, may be deleted: 0, or why not. A file without owner write
// permission is read-only, as under DOS, whoever runs the program.
int removable(const folder& f, size_t e, const std::string& host)
{
    if (host.empty())
        return ENOENT;
    mode_t mode = 0;
    if (int err = mode_of(f, e, host, mode); err != 0)
        return err;
    if (S_ISDIR(mode))
        return EISDIR;
    return (mode & S_IWUSR) ? 0 : EACCES;
}

// Enters the entry `i` in the index. Where the host listed another spelling of its
// name, the spelling exactly in upper case stands for both, else the first listed.
void index_entry(folder& f, size_t i)
{
    if (2 * (f.indexed + 1) > f.index.size())
        rebuild_index(f, std::max<size_t>(16, 2 * f.index.size()));
    std::string_view name = f.names[i];
    std::uint32_t& slot = f.index[probe(f, name)];
    if (slot == 0 || f.entries[slot - 1].shadowed) {
        f.indexed += slot == 0;
        slot = static_cast<std::uint32_t>(i + 1);
        return;
    }
    size_t other = slot - 1;
    f.entries[i].respelled = f.entries[other].respelled = true;
    if (std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        f.entries[other].shadowed = true;
        slot = static_cast<std::uint32_t>(i + 1);
    } else {
        f.entries[i].shadowed = true;
    }
}

// The file `host`, which is gone, leaves the index, if `e`, the entry that stands
// for its name (or no_entry), has that spelling.
void forget(folder& f, size_t e, const std::string& host)
{
    if (e != no_entry && f.names[e] == host)
        f.entries[e].shadowed = true;
}

// Adds an entry of the name as the host spells it; false when the folder cannot
// hold more names.
bool add_entry(folder& f, std::string_view host)
{
    // Half of what a name list holds: a table of both this folder's names and its
    // listing's then always has room for them.
    if (!add_name(f.names, host, name_list_most / 2))
        return false;
    f.entries.push_back({});
    return true;
}

int rename_no_replace(int dir_fd, const std::string& from, const std::string& to)
{
    if (::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace flag: a hard link fails on an existing name.
    if (::linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) != 0)
        return errno;
    if (::unlinkat(dir_fd, from.c_str(), 0) != 0)
        return errno;
    return 0;
}

// What the search keeps of the folder's entry `i` until it returns it; false when it
// is no regular file. Kept small: an area may hold 100,000 files.
bool take_found(const folder& f, size_t i, found_file& out)
{
    const folder_entry& e = f.entries[i];
    struct stat st;
    if (::fstatat(f.dir_fd.fd, name_c_str(f.names, i), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return false;
    e.found_mode = st.st_mode;
    out.entry = static_cast<std::uint32_t>(i);
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.mtime_sec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    out.mtime_nsec = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
    return true;
}

// Byte order of the upper-case names, without making them.
bool upper_less(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(ascii_upper(x)) < static_cast<unsigned char>(ascii_upper(y));
    });
}

}  // namespace

int folder_open(std::string_view dos_dir, folder& f)
{
    f = folder{};
    if (!host_can_name(dos_dir))
        return EINVAL;
    f.host_dir = host_path(dos_dir);
    int fd = ::open(f.host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    f.dir_fd = unique_fd(fd);
    return fd_lock(fd);
}

bool folder_is(const folder& f, std::string_view dos_dir)
{
    struct stat there, here;
    return host_can_name(dos_dir) && ::stat(host_path(dos_dir).c_str(), &there) == 0 &&
           ::fstat(f.dir_fd.fd, &here) == 0 && there.st_dev == here.st_dev && there.st_ino == here.st_ino;
}

int folder_read(folder& f)
{
    f.names = name_list{};
    f.entries.clear();
    f.index.clear();
    f.indexed = 0;
    f.read = true;
    int listing_fd = ::dup(f.dir_fd.fd);
    if (listing_fd < 0)
        return errno;
    DIR* d = ::fdopendir(listing_fd);
    if (d == nullptr) {
        int err = errno;
        ::close(listing_fd);
        return err;
    }
    ::rewinddir(d);  // the copy of the descriptor shares the offset an earlier read left
    errno = 0;
    int err = 0;
    while (const dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..")
            continue;
        if (!add_entry(f, n)) {
            err = EOVERFLOW;
            break;
        }
    }
    if (err == 0)
        err = errno;
    ::closedir(d);
    // Indexed once all are read, in an index of the right size: growing it entry by
    // entry would enter every name again at each doubling.
    size_t slot_count = 16;
    while (slot_count < 2 * f.entries.size())
        slot_count *= 2;
    rebuild_index(f, slot_count);
    for (size_t i = 0; i < f.entries.size(); ++i) {
        if (i + ahead < f.entries.size())
            prefetch(&f.index[dos_name_hash(f.names[i + ahead]) & (slot_count - 1)]);
        index_entry(f, i);
    }
    return err;
}

std::string folder_host_name(const folder& f, std::string_view name)
{
    return host_name_of(f, name);
}

std::string folder_path(const folder& f, std::string_view name)
{
    std::string host = host_name_of(f, name);
    return f.host_dir + "/" + (host.empty() ? std::string(name) : host);
}

bool folder_has(const folder& f, std::string_view name)
{
    return !host_name_of(f, name).empty();
}

bool folder_has_file(const folder& f, std::string_view name)
{
    std::string host = host_name_of(f, name);
    struct stat st;
    return !host.empty() && ::fstatat(f.dir_fd.fd, host.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

void folder_add(folder& f, std::string_view name)
{
    if (lookup(f, name) == no_entry && add_entry(f, name))
        index_entry(f, f.entries.size() - 1);
}

void folder_forget_names(folder& f)
{
    f.names = name_list{};
    f.entries = std::vector<folder_entry>{};
    f.index = std::vector<std::uint32_t>{};
    f.indexed = 0;
    f.read = false;
}

std::vector<std::string> folder_names_from(const folder& f, std::string_view prefix)
{
    std::vector<std::string> found;
    for (size_t i = 0; i < f.entries.size(); ++i) {
        std::string_view name = f.names[i];
        if (!f.entries[i].shadowed && name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
            found.emplace_back(name);
    }
    return found;
}

int folder_remove(folder& f, std::string_view name)
{
    // One lookup serves the whole deletion: a pass may delete thousands of files.
    size_t e = lookup(f, name);
    std::string host = host_name_of(f, name, e);
    if (int err = removable(f, e, host); err != 0)
        return err;
    if (::unlinkat(f.dir_fd.fd, host.c_str(), 0) != 0)
        return errno;
    forget(f, e, host);
    return 0;
}

int folder_removable(const folder& f, std::string_view name)
{
    size_t e = lookup(f, name);
    return removable(f, e, host_name_of(f, name, e));
}

int folder_rename(folder& f, std::string_view from, std::string_view to)
{
    std::string from_host = host_name_of(f, from);
    if (from_host.empty())
        return ENOENT;
    struct stat st;
    if (::fstatat(f.dir_fd.fd, from_host.c_str(), &st, 0) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EISDIR;  // only files are renamed here
    if (!host_can_name(to))
        return EINVAL;
    if (folder_has(f, to))
        return EEXIST;
    int err = rename_no_replace(f.dir_fd.fd, from_host, std::string(to));
    if (err != 0)
        return err;
    forget(f, lookup(f, from_host), from_host);
    folder_add(f, to);
    return 0;
}

int folder_replace(folder& f, std::string_view from, std::string_view to, int& remove_err)
{
    size_t e = lookup(f, to);
    std::string to_host = host_name_of(f, to, e);
    remove_err = removable(f, e, to_host);
    if (remove_err == ENOENT)
        return folder_rename(f, from, to);
    if (remove_err != 0)
        return EEXIST;
    std::string from_host = host_name_of(f, from);
    if (from_host.empty())
        return ENOENT;
    if (::renameat(f.dir_fd.fd, from_host.c_str(), f.dir_fd.fd, to_host.c_str()) != 0)
        return errno;
    forget(f, lookup(f, from_host), from_host);
    return 0;
}

int folder_open_file(const folder& f, std::string_view name, unique_fd& fd)
{
    // Not held up by a pipe of that name, which is no file of the area.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // Before the folder is read, the name as written is the first spelling looked for:
    // opened at once, it needs no look first.
    int r = !f.read && host_can_name(name) ? ::openat(f.dir_fd.fd, std::string(name).c_str(), flags) : -1;
    if (r < 0) {
        std::string host = host_name_of(f, name);
        if (host.empty())
            return ENOENT;
        r = ::openat(f.dir_fd.fd, host.c_str(), flags);
    }
    if (r < 0)
        return errno;
    fd = unique_fd(r);
    struct stat st;
    if (::fstat(r, &st) != 0)
        return errno;
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ? 0 : EINVAL;
}

int folder_open_text(const folder& f, std::string_view name, text_in& in)
{
    unique_fd fd;
    int err = folder_open_file(f, name, fd);
    return err != 0 ? err : text_read_fd(std::move(fd), in);
}

bool folder_is_link(const folder& f, std::string_view name)
{
    std::string host = host_name_of(f, name);
    struct stat st;
    return !host.empty() && ::fstatat(f.dir_fd.fd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(st.st_mode);
}

int folder_writable(const folder& f)
{
    struct statvfs vfs;
    if (::fstatvfs(f.dir_fd.fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
        return EROFS;
    struct stat st;
    if (::fstat(f.dir_fd.fd, &st) != 0)
        return errno;
    return (st.st_mode & S_IWUSR) ? 0 : EACCES;
}

int folder_link(const folder& f, std::string_view from, std::string_view to)
{
    std::string from_host = host_name_of(f, from);
    if (from_host.empty())
        return ENOENT;
    if (!host_can_name(to))
        return EINVAL;
    return ::linkat(f.dir_fd.fd, from_host.c_str(), f.dir_fd.fd, std::string(to).c_str(), 0) == 0 ? 0 : errno;
}

int folder_exchange(const folder& f, std::string_view a, std::string_view b)
{
    std::string a_host = host_name_of(f, a), b_host = host_name_of(f, b);
    if (a_host.empty() || b_host.empty())
        return ENOENT;
    if (::renameat2(f.dir_fd.fd, a_host.c_str(), f.dir_fd.fd, b_host.c_str(), RENAME_EXCHANGE) != 0)
        return errno == ENOSYS ? EINVAL : errno;
    return 0;
}

int folder_file_id(const folder& f, std::string_view name, dev_t& dev, ino_t& ino)
{
    std::string host = host_name_of(f, name);
    struct stat st;
    if (host.empty())
        return ENOENT;
    if (::fstatat(f.dir_fd.fd, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    dev = st.st_dev;
    ino = st.st_ino;
    return 0;
}

int folder_sync(const folder& f)
{
    return ::fsync(f.dir_fd.fd) == 0 ? 0 : errno;
}

size_t folder_unseen(const folder& f, size_t most, std::vector<std::string>& names)
{
    std::vector<std::string> all;
    for (size_t i = 0; i < f.entries.size(); ++i) {
        std::string_view name = f.names[i];
        struct stat st;
        if (f.entries[i].shadowed || name[0] == '.' || valid_dos_name(name))
            continue;
        if (::fstatat(f.dir_fd.fd, name_c_str(f.names, i), &st, 0) == 0 && S_ISREG(st.st_mode))
            all.emplace_back(name);
    }
    std::sort(all.begin(), all.end());
    names.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(most, all.size())));
    return all.size();
}

int find_next(const folder& f, dir_search& s, find_t& found)
{
    if (s.next >= s.files.size())
        return ENOENT;
    // The names lie in the folder's order, the search goes by date: the name a few
    // files ahead is asked for now, and where it lies a few more ahead.
    if (s.next + 2 * ahead < s.files.size())
        prefetch(&f.names.ends[s.files[s.next + 2 * ahead].entry]);
    if (s.next + ahead < s.files.size()) {
        prefetch(f.names[s.files[s.next + ahead].entry].data());
        prefetch(&f.entries[s.files[s.next + ahead].entry]);
    }
    const found_file& file = s.files[s.next++];
    const folder_entry& e = f.entries[file.entry];
    std::string_view name = f.names[file.entry];
    dos_datetime when = dos_local_time(static_cast<std::time_t>(file.mtime_sec));
    found.name = dos_upper(name);
    found.host_name.assign(name);
    found.wr_date = pack_date(when);
    found.wr_time = pack_time(when);
    found.size = static_cast<std::uint32_t>(file.size);
    found.full_size = file.size;
    found.wr_ymd = when.year * 10000 + when.month * 100 + when.day;
    found.attrib = attr_archive | ((e.found_mode & S_IWUSR) ? 0 : attr_read_only);
    return 0;
}

int find_first(const folder& f, dir_search& s, find_t& found)
{
    s = dir_search{};
    s.files.reserve(f.entries.size());
    found_file one;
    for (size_t i = 0; i < f.entries.size(); ++i) {
        if (!f.entries[i].shadowed && valid_dos_name(f.names[i]) && take_found(f, i, one))
            s.files.push_back(one);
    }
    std::sort(s.files.begin(), s.files.end(), [&f](const found_file& a, const found_file& b) {
        if (a.mtime_sec != b.mtime_sec)
            return a.mtime_sec < b.mtime_sec;
        if (a.mtime_nsec != b.mtime_nsec)
            return a.mtime_nsec < b.mtime_nsec;
        return upper_less(f.names[a.entry], f.names[b.entry]);
    });
    return find_next(f, s, found);
}
