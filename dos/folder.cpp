#include "dos/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "dos/clock.h"
#include "dos/path.h"

namespace {

// The entry that stands for `name`, or nullptr.
const folder_entry* lookup(const folder& f, std::string_view name)
{
    auto it = f.by_upper.find(dos_upper(name));
    if (it == f.by_upper.end())
        return nullptr;
    return &f.entries[it->second];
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
// `e` is the entry that stands for the name, or nullptr.
std::string host_name_of(const folder& f, std::string_view name, const folder_entry* e)
{
    if (!f.read)
        return host_name_unread(f, name);
    if (e != nullptr && (e->host_name == name || !e->respelled))
        return e->host_name;
    // Only another spelling listed with it, or a file not listed at all, can exist
    // under exactly this spelling; asking the host for every name would double the
    // lookups of a pass that deletes many files.
    if (exists_exactly(f, name))
        return std::string(name);
    return e != nullptr ? e->host_name : std::string();
}

std::string host_name_of(const folder& f, std::string_view name)
{
    return host_name_of(f, name, lookup(f, name));
}

// The mode of the file `host`, which the entry `e` (or nullptr) stands for: as the
// search found it, or as the host tells it now.
int mode_of(const folder& f, const folder_entry* e, const std::string& host, mode_t& mode)
{
    if (e != nullptr && e->host_name == host && e->found_mode != 0) {
        mode = e->found_mode;
        return 0;
    }
    struct stat st;
    if (::fstatat(f.dir_fd.fd, host.c_str(), &st, 0) != 0)
        return errno;
    mode = st.st_mode;
    return 0;
}

// Whether the file `host` (empty when there is none), which the entry `e` (or
// nullptr) stands for, may be deleted: 0, or why not. A file without owner write
// permission is read-only, as under DOS, whoever runs the program.
int removable(const folder& f, const folder_entry* e, const std::string& host)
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

void index_entry(folder& f, size_t i)
{
    std::string up = dos_upper(f.entries[i].host_name);
    auto [it, fresh] = f.by_upper.emplace(up, i);
    if (fresh)
        return;
    f.entries[i].respelled = f.entries[it->second].respelled = true;
    if (f.entries[i].host_name == up) {
        f.entries[it->second].shadowed = true;
        it->second = i;
    } else {
        f.entries[i].shadowed = true;
    }
}

// Drops the file `host`, which is gone, from the index, if the index holds that
// spelling at `it`, its name's place.
void forget(folder& f, std::unordered_map<std::string, size_t>::iterator it, const std::string& host)
{
    if (it == f.by_upper.end() || f.entries[it->second].host_name != host)
        return;
    f.entries[it->second].shadowed = true;
    f.by_upper.erase(it);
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
    if (::fstatat(f.dir_fd.fd, e.host_name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return false;
    e.found_mode = st.st_mode;
    out.entry = static_cast<std::uint32_t>(i);
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.mtime_sec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    out.mtime_nsec = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
    return true;
}

// Byte order of the upper-case names, without making them.
bool upper_less(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(ascii_upper(x)) < static_cast<unsigned char>(ascii_upper(y));
    });
}

// Locks the directory open at `fd` against every other run; retried when a signal
// breaks the wait that LOCK_NB never makes.
int lock_dir(int fd)
{
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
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
    return lock_dir(fd);
}

bool folder_is(const folder& f, std::string_view dos_dir)
{
    struct stat there, here;
    return host_can_name(dos_dir) && ::stat(host_path(dos_dir).c_str(), &there) == 0 &&
           ::fstat(f.dir_fd.fd, &here) == 0 && there.st_dev == here.st_dev && there.st_ino == here.st_ino;
}

int folder_read(folder& f)
{
    f.entries.clear();
    f.by_upper.clear();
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
    while (const dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..")
            continue;
        f.entries.push_back({std::string(n)});
    }
    int err = errno;
    ::closedir(d);
    // Indexed once all are read, in a table of the right size: growing it entry by
    // entry rehashed every name many times over.
    f.by_upper.reserve(f.entries.size());
    for (size_t i = 0; i < f.entries.size(); ++i)
        index_entry(f, i);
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
    if (lookup(f, name) != nullptr)
        return;
    f.entries.push_back({std::string(name), false});
    index_entry(f, f.entries.size() - 1);
}

int folder_remove(folder& f, std::string_view name)
{
    // One lookup serves the whole deletion: a pass may delete thousands of files.
    auto it = f.by_upper.find(dos_upper(name));
    const folder_entry* e = it == f.by_upper.end() ? nullptr : &f.entries[it->second];
    std::string host = host_name_of(f, name, e);
    if (int err = removable(f, e, host); err != 0)
        return err;
    if (::unlinkat(f.dir_fd.fd, host.c_str(), 0) != 0)
        return errno;
    forget(f, it, host);
    return 0;
}

int folder_removable(const folder& f, std::string_view name)
{
    const folder_entry* e = lookup(f, name);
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
    forget(f, f.by_upper.find(dos_upper(from_host)), from_host);
    folder_add(f, to);
    return 0;
}

int folder_replace(folder& f, std::string_view from, std::string_view to, int& remove_err)
{
    auto it = f.by_upper.find(dos_upper(to));
    const folder_entry* e = it == f.by_upper.end() ? nullptr : &f.entries[it->second];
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
    forget(f, f.by_upper.find(dos_upper(from_host)), from_host);
    return 0;
}

int folder_open_file(const folder& f, std::string_view name, unique_fd& fd)
{
    std::string host = host_name_of(f, name);
    if (host.empty())
        return ENOENT;
    // Not held up by a pipe of that name, which is no file of the area.
    int r = ::openat(f.dir_fd.fd, host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
    for (const folder_entry& e : f.entries) {
        struct stat st;
        if (e.shadowed || e.host_name[0] == '.' || valid_dos_name(e.host_name))
            continue;
        if (::fstatat(f.dir_fd.fd, e.host_name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
            all.push_back(e.host_name);
    }
    std::sort(all.begin(), all.end());
    names.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(most, all.size())));
    return all.size();
}

int find_next(const folder& f, dir_search& s, find_t& found)
{
    if (s.next >= s.files.size())
        return ENOENT;
    const found_file& file = s.files[s.next++];
    const folder_entry& e = f.entries[file.entry];
    dos_datetime when = dos_local_time(static_cast<std::time_t>(file.mtime_sec));
    found.name = dos_upper(e.host_name);
    found.host_name = e.host_name;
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
        const folder_entry& e = f.entries[i];
        if (!e.shadowed && valid_dos_name(e.host_name) && take_found(f, i, one))
            s.files.push_back(one);
    }
    std::sort(s.files.begin(), s.files.end(), [&f](const found_file& a, const found_file& b) {
        if (a.mtime_sec != b.mtime_sec)
            return a.mtime_sec < b.mtime_sec;
        if (a.mtime_nsec != b.mtime_nsec)
            return a.mtime_nsec < b.mtime_nsec;
        return upper_less(f.entries[a.entry].host_name, f.entries[b.entry].host_name);
    });
    return find_next(f, s, found);
}
