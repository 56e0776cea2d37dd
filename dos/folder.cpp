#include "dos/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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

// The host spelling that an operation on `name` works on, or empty when none exists;
// `e` is the entry that stands for the name, or nullptr.
std::string host_name_of(const folder& f, std::string_view name, const folder_entry* e)
{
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

int fill(const folder& f, const folder_entry& e, find_t& found)
{
    struct stat st;
    if (::fstatat(f.dir_fd.fd, e.host_name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return ENOENT;
    e.found_mode = st.st_mode;
    dos_datetime when = dos_local_time(st.st_mtime);
    found.name = dos_upper(e.host_name);
    found.wr_date = pack_date(when);
    found.wr_time = pack_time(when);
    found.size = static_cast<std::uint32_t>(st.st_size);
    found.full_size = static_cast<std::uint64_t>(st.st_size);
    found.wr_ymd = when.year * 10000 + when.month * 100 + when.day;
    found.attrib = attr_archive | ((st.st_mode & S_IWUSR) ? 0 : attr_read_only);
    return 0;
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
    int listing_fd = ::dup(fd);
    if (listing_fd < 0)
        return errno;
    DIR* d = ::fdopendir(listing_fd);
    if (d == nullptr) {
        int err = errno;
        ::close(listing_fd);
        return err;
    }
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
    if (host.empty())
        return ENOENT;
    mode_t mode = 0;
    if (int err = mode_of(f, e, host, mode); err != 0)
        return err;
    if (S_ISDIR(mode))
        return EISDIR;
    if (!(mode & S_IWUSR))
        return EACCES;
    if (::unlinkat(f.dir_fd.fd, host.c_str(), 0) != 0)
        return errno;
    forget(f, it, host);
    return 0;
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

int find_next(const folder& f, dir_search& s, find_t& found)
{
    while (s.next < f.entries.size()) {
        const folder_entry& e = f.entries[s.next++];
        if (e.shadowed || !valid_dos_name(e.host_name))
            continue;
        if (fill(f, e, found) == 0)
            return 0;
    }
    return ENOENT;
}

int find_first(const folder& f, dir_search& s, find_t& found)
{
    s.next = 0;
    return find_next(f, s, found);
}
