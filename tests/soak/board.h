// The busy board of the soak: a few file areas in a temporary directory, the lines
// the soak's actors wrote into their listings, and what the actors and the runs saw.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

// A line the soak wrote into a listing, with the line carrying it on, if any.
struct entry {
    size_t area = 0;
    std::string name;  // the file it names
    std::string line;  // as written, without its CR LF
    std::string more;  // the line below it that carries it on, or empty
    std::string first_piece;  // what its writer wrote of the line before the rest, or empty
    std::string by;    // who wrote it: "the sysop" for the listings the soak starts with
    bool upload = false;
    bool written = false;  // the line is in the listing (the file comes first)
    bool deleted = false;  // the soak deleted the file: the line must go
    std::string note;      // what the writer saw as it wrote: its listing replaced meanwhile
};

struct area {
    std::string dir;  // from the board's directory: A1, A2, ...
    // Held by each writer and editor of the soak from its open of the listing to its
    // close (or rename): they never lose a line of one another, so every line lost is
    // the program's. The program is no party to it.
    std::mutex actors;
};

// What the runs of the program did and said.
struct run_record {
    long started = 0;
    long killed = 0;        // a SIGKILL that ended a run
    long outlived = 0;      // runs that ended before the moment chosen to kill them
    long put_in_place = 0;  // listings a run renamed over FILES.BBS ("# Writing")
    std::vector<std::string> faults;      // a run that failed, crashed or hung
    std::map<std::string, long> said;     // the '!' lines and the error output, digits as #
    std::set<std::string> dupes_removed;  // names NODUPE dropped a line of
    // Each line a run dropped as missing, and the first run that did.
    std::map<std::string, std::string> dropped_missing;
};

struct board {
    std::string root;     // the temporary directory the runs work in
    std::string program;  // the program's path
    std::vector<area> areas;
    std::atomic<bool> stop{false};
    std::atomic<long> typical_run_us{0};  // how long a run that is not killed takes, of late

    std::mutex record;  // guards everything below
    std::vector<entry> entries;
    std::vector<size_t> deletable;  // uploads whose line is written and whose file is there
    std::vector<std::string> seen;  // what went wrong as an actor worked: a listing absent or cut
    long next_upload = 1;
    long uploads = 0, maximus_writes = 0, deletions = 0, edits_in_place = 0, replacements = 0;
    long two_piece_writes = 0, continuations_alone = 0, edits_in_blocks = 0;
    run_record runs;

    explicit board(size_t area_count) : areas(area_count) {}
};

// Random numbers: the standard engine gives the same sequence everywhere.
using rng = std::mt19937_64;

// A number from 0 to n - 1 (0 when n is 0).
std::uint64_t below(rng& r, std::uint64_t n);
// The number in `width` digits, zeros in front.
std::string padded(long n, size_t width);

constexpr const char* listing_name = "FILES.BBS";
constexpr const char* list_dir = "WWW";
constexpr const char* all_list = "ALLFILES.TXT";
constexpr const char* new_list = "NEW.HTM";
// The directory of its pages, where it lists more files than one page holds.
constexpr const char* new_pages = "NEW";
constexpr std::uint64_t one_page_most = 5000;
// The first line of every listing, above its first named line; the editors count it up.
constexpr const char* header_start = "  ---- edited ";

std::string area_path(const board& b, size_t a, const std::string& name);
// As the program's messages name it: A1\FILES.BBS.
std::string dos_name(const board& b, size_t a, const std::string& name);

// Makes the areas, each listing `lines` files of its own, and the configurations of
// the runs. Returns 0 or the host's error number; `what` says what failed.
int make_board(board& b, size_t lines, std::string& what);
// The configuration of runs named NAME: NAME.CFG, logging to NAME.LOG.
std::string config_of(const std::string& name);
std::string log_of(const std::string& name);
std::string errors_of(const std::string& name);  // where the run's error output goes
std::vector<std::string> run_names();             // every configuration make_board writes
// All that make_board and the runs put in the board's directory.
std::vector<std::string> made_file_names(const board& b);

// The file's bytes; 0 or the host's error number.
int read_all(const std::string& path, std::string& bytes);
int read_fd(int fd, std::string& bytes);
// Writes all of `bytes` at `offset` (or at the end, for a descriptor opened to append).
int write_all(int fd, const std::string& bytes, off_t offset = -1);

// A listing's lines without their CR LF; false when the bytes do not end in CR LF.
bool split_crlf(const std::string& bytes, std::vector<std::string>& lines);
// A message with every run of digits as #, so that messages can be counted by kind.
std::string kind_of(const std::string& text);
// A short, printable sample of bytes: the end of a cut listing.
std::string shown(const std::string& bytes);
