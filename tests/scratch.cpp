/*
 * Makes throwaway directories and reads, writes and dates the files in them, with a few text and
 * date helpers beside. A temp_dir owns its tree until its destructor runs. Failing to write or
 * date a file throws, while listing or reading an absent one gives an empty result.
 */
#include "scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

temp_dir::temp_dir() : temp_dir(fs::temp_directory_path().string()) {}

temp_dir::temp_dir(const std::string& parent)
{
    std::string tmpl = (fs::path(parent) / "zorvane-test-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so path can be taken from tmpl only
    // afterwards.
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

temp_dir::~temp_dir()
{
    // Each entry gets its permissions before the iterator steps into it, so a locked directory can
    // still be entered.
    std::error_code ec;
    // Read-only files and directories left by a test must not stop the clean-up.
    for (auto it = fs::recursive_directory_iterator(path, ec); it != fs::recursive_directory_iterator(); ++it)
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

void make_dir(const std::string& path)
{
    fs::create_directories(path);
}

void set_mtime(const std::string& path, std::time_t mtime)
{
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("utimensat failed: " + path);
}

std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& d : fs::directory_iterator(dir, ec))
        names.push_back(d.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> hidden_in(const std::string& dir)
{
    std::vector<std::string> hidden;
    for (const std::string& name : names_in(dir)) {
        if (name[0] == '.')
            hidden.push_back(name);
    }
    return hidden;
}

void write_file(const std::string& path, const std::string& bytes, std::time_t mtime)
{
    fs::path p(path);
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << bytes;
        if (!f)
            throw std::runtime_error("cannot write " + path);
    }
    // The stream is closed by now, as a later flush would change the time again. Zero leaves the
    // time alone.
    if (mtime != 0)
        set_mtime(path, mtime);
}

std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

std::time_t local_noon(int year, int month, int day)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    // Negative lets mktime work out whether summer time applies on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::string crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string grouped(std::uint64_t n)
{
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // For 1234567, commas go in at i = 1 and i = 4, with 6 and 3 digits left: 1,234,567. The i
        // > 0 test keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}
