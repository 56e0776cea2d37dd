// Makes a synthetic file area for the benchmark: a directory of N empty files and its
// listing FILES.BBS, with the faults a real area collects. The same seed gives the
// same names, listing and dates; the dates are counted back from the moment it runs,
// so that an age limit of 30 days finds the old files old on any day.
//
//   zorvane_make_area DIR N SEED
//
// DIR is created and must not exist yet. Prints what the area holds on one line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "dos/fd.h"

namespace {

// splitmix64: small, fast, and the same sequence on every platform and library,
// which the standard distributions do not promise.
struct rng {
    std::uint64_t state;
};

std::uint64_t next(rng& r)
{
    std::uint64_t z = (r.state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// A number from 0 to n - 1.
std::uint64_t below(rng& r, std::uint64_t n)
{
    return next(r) % n;
}

// True with the given chance in per mille.
bool chance(rng& r, unsigned per_mille)
{
    return below(r, 1000) < per_mille;
}

char pick(rng& r, const std::string& from)
{
    return from[below(r, from.size())];
}

constexpr std::time_t day = 24 * 60 * 60;

// A valid DOS name in mixed case: one to eight characters, mostly with an extension.
std::string random_name(rng& r)
{
    static const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static const std::string chars = letters + "0123456789_-!#$&";
    static const std::vector<std::string> exts = {"ZIP", "zip", "Arj", "LZH", "txt", "EXE", "Gif", "ARC"};
    std::string name(1, pick(r, letters));
    for (std::uint64_t n = below(r, 8); n > 0; --n)
        name += pick(r, chars);
    if (chance(r, 900))
        name += "." + exts[below(r, exts.size())];
    else if (chance(r, 500))
        name += "." + std::string(1, pick(r, letters)) + pick(r, chars);
    return name;
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return s;
}

// A name no other file or listing entry of the area has, case ignored.
std::string fresh_name(rng& r, std::unordered_set<std::string>& taken)
{
    for (;;) {
        std::string name = random_name(r);
        if (upper(name) == "FILES.BBS" || upper(name) == "FILES.NEW")
            continue;
        if (taken.insert(upper(name)).second)
            return name;
    }
}

// Words of a description, now and then with a code-page-437 byte (accented letters,
// box drawing, the block characters of old ANSI art).
std::string words(rng& r, size_t length)
{
    static const std::vector<std::string> vocab = {
        "archiver", "utility", "for", "DOS", "fast", "shareware", "v2.1", "game", "the",
        "BBS", "door", "ANSI", "editor", "with", "source", "(C)", "1994", "update", "new",
        "registered", "FidoNet", "mailer", "nodelist", "tool", "and", "graphics"};
    static const std::string cp437 = "\x81\x82\x84\x8e\x94\x99\x9a\xb0\xb1\xb2\xba\xc4\xcd\xdb\xe1";
    std::string text;
    while (text.size() < length) {
        if (!text.empty())
            text += ' ';
        if (chance(r, 30))
            text += std::string(1, pick(r, cp437)) + pick(r, cp437);
        else
            text += vocab[below(r, vocab.size())];
    }
    return text;
}

// One entry: the name padded to its column, a description (now and then one of
// several hundred characters) and zero to three lines carried on below it.
std::string entry(rng& r, const std::string& name)
{
    std::string line = name + std::string(name.size() < 13 ? 13 - name.size() : 1, ' ');
    size_t length = chance(r, 2) ? 300 + below(r, 400) : 20 + below(r, 40);
    line += words(r, length) + "\r\n";
    for (std::uint64_t n = below(r, 4); n > 0; --n)
        line += std::string(chance(r, 500) ? 13 : 1 + below(r, 4), ' ') + words(r, 20 + below(r, 40)) + "\r\n";
    return line;
}

struct listed {
    double key;  // the place in the listing
    std::string name;
};

struct area_counts {
    size_t files = 0, entries = 0, gone = 0, unlisted = 0, twice = 0, old = 0;
};

// Creates an empty file with the given last-write time. Returns 0 or errno.
int make_file(const std::string& path, std::time_t mtime)
{
    unique_fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.open())
        return errno;
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    if (::futimens(fd.fd, times) != 0)
        return errno;
    return fd.reset();
}

int make_area(const std::string& dir, size_t n, std::uint64_t seed, area_counts& counts)
{
    if (::mkdir(dir.c_str(), 0755) != 0)
        return errno;
    rng r{seed};
    std::time_t now = std::time(nullptr);
    std::unordered_set<std::string> taken;
    std::vector<listed> listing;
    for (size_t i = 0; i < n; ++i) {
        std::string name = fresh_name(r, taken);
        bool old = chance(r, 100);
        std::time_t mtime = old ? now - (700 + below(r, 2000)) * day : now - below(r, 20 * day);
        if (int err = make_file(dir + "/" + name, mtime); err != 0)
            return err;
        ++counts.files;
        counts.old += old;
        if (chance(r, 50)) {
            ++counts.unlisted;
            continue;
        }
        // The listing may spell the name otherwise than the directory does.
        std::string as_listed = chance(r, 700) ? upper(name) : name;
        listing.push_back({static_cast<double>(i), as_listed});
        if (chance(r, 10)) {
            listing.push_back({i + static_cast<double>(below(r, n - i)) + 0.5, as_listed});
            ++counts.twice;
        }
        if (chance(r, 53)) {
            listing.push_back({i + 0.25, upper(fresh_name(r, taken))});
            ++counts.gone;
        }
    }
    std::stable_sort(listing.begin(), listing.end(),
                     [](const listed& a, const listed& b) { return a.key < b.key; });
    std::string text;
    for (const listed& l : listing)
        text += entry(r, l.name);
    counts.entries = listing.size();
    std::ofstream out(dir + "/FILES.BBS", std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return out ? 0 : EIO;
}

// A whole decimal number, or false.
bool read_number(const char* text, std::uint64_t& n)
{
    char* end = nullptr;
    errno = 0;
    n = std::strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t n = 0, seed = 0;
    if (argc != 4 || !read_number(argv[2], n) || !read_number(argv[3], seed)) {
        std::fprintf(stderr, "usage: %s DIR N SEED\n", argv[0]);
        return 2;
    }
    area_counts counts;
    if (int err = make_area(argv[1], n, seed, counts); err != 0) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(err));
        return 1;
    }
    std::printf("%zu files, %zu entries: %zu gone, %zu unlisted, %zu listed twice, %zu old\n",
                counts.files, counts.entries, counts.gone, counts.unlisted, counts.twice, counts.old);
    return 0;
}
