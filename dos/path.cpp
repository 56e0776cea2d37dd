#include "dos/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <memory>

namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The spelling under which `name` exists in `dir` ignoring case, or empty.
std::string find_ignoring_case(const std::string& dir, std::string_view name)
{
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
    if (!d)
        return {};
    while (const dirent* e = ::readdir(d.get())) {
        if (same_dos_name(e->d_name, name))
            return e->d_name;
    }
    return {};
}

std::string join(const std::string& dir, std::string_view name)
{
    if (dir.empty())
        return std::string(name);
    if (dir.back() == '/')
        return dir + std::string(name);
    return dir + "/" + std::string(name);
}

// The path with its components joined by slashes; with `look`, each spelled as it
// exists, as host_path says.
std::string spell_path(std::string_view dos_path, bool look)
{
    std::string out = (!dos_path.empty() && is_separator(dos_path[0])) ? "/" : "";
    bool found_so_far = look;
    size_t i = 0;
    while (i < dos_path.size()) {
        if (is_separator(dos_path[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < dos_path.size() && !is_separator(dos_path[end]))
            ++end;
        std::string_view comp = dos_path.substr(i, end - i);
        i = end;

        std::string candidate = join(out, comp);
        if (found_so_far && comp != "." && comp != ".." && !exists(candidate)) {
            std::string spelled = find_ignoring_case(out, comp);
            if (spelled.empty())
                found_so_far = false;
            else
                candidate = join(out, spelled);
        }
        out = candidate;
    }
    return out.empty() ? "." : out;
}

}  // namespace

std::string host_path(std::string_view dos_path)
{
    // A path that exists as written, as most do, needs one look instead of one for
    // every component: a run over 500 areas made 2,000 such looks.
    std::string as_written = spell_path(dos_path, false);
    if (exists(as_written))
        return as_written;
    return spell_path(dos_path, true);
}

bool host_can_name(std::string_view path)
{
    return path.find('\0') == std::string_view::npos;
}

std::string dos_upper(std::string_view name)
{
    std::string up(name);
    for (char& c : up)
        c = ascii_upper(c);
    return up;
}

bool same_dos_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i]))
            return false;
    }
    return true;
}

namespace {

// The characters no DOS name holds: control characters and blank " * + , / : ; < = > ? [ \ ] |.
constexpr std::array<bool, 256> forbidden_in_names = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 32; ++c)
        t[c] = true;
    for (unsigned char c : std::string_view(" \"*+,/:;<=>?[\\]|"))
        t[c] = true;
    return t;
}();

}  // namespace

// One look at each character: every file of every area and every named line of every
// listing is checked.
bool valid_dos_name(std::string_view name)
{
    size_t base = 0, ext = 0;
    bool dot = false;
    for (char c : name) {
        if (c == '.') {
            if (dot)
                return false;
            dot = true;
        } else if (forbidden_in_names[static_cast<unsigned char>(c)] || (dot ? ++ext > 3 : ++base > 8)) {
            return false;
        }
    }
    return base > 0 && (!dot || ext > 0);
}
