/*
 * Splits a path into directory and name, takes the device and inode of both from stat, which
 * follows links, and compares places by those ids.
 */
#include "dos/place.h"

#include <sys/stat.h>

#include "dos/path.h"

namespace {

host_id id_of(int st_result, const struct stat& st)
{
    if (st_result != 0)
        return {};
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

host_id id_of_path(const std::string& path)
{
    struct stat st{};
    return id_of(host_can_name(path) ? ::stat(path.c_str(), &st) : -1, st);
}

bool same_id(const host_id& a, const host_id& b)
{
    // Two missing files both have 0 for device and inode, so without the found tests they would
    // match.
    return a.found && b.found && a.dev == b.dev && a.ino == b.ino;
}

}  // namespace

file_place place_of(const std::string& host_path)
{
    file_place p;
    size_t slash = host_path.rfind('/');
    // "a" gives ".", "/d/a" gives "/d"; "/a" needs its own case, since the text before its slash
    // is empty.
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
    p.name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
    p.dir = id_of_path(dir);
    p.file = id_of_path(host_path);
    return p;
}

bool same_place(const file_place& a, const file_place& b)
{
    return same_id(a.file, b.file) || (same_id(a.dir, b.dir) && same_dos_name(a.name, b.name));
}

bool lies_in(const file_place& p, const file_place& dir)
{
    // The directory's own id is in dir.file; dir.dir is its parent.
    return same_id(p.dir, dir.file);
}

bool folder_holds(const folder& f, const file_place& p)
{
    struct stat st{};
    return same_id(id_of(::fstat(f.dir_fd.fd, &st), st), p.dir);
}
