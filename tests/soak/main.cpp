// A busy bulletin board around the real program, for a given number of seconds:
// writers that add an upload and then its line, writers that hold the listing open
// as Maximus does while the caller types, that write a line in two pieces, or its
// continuation line on its own, deletions of uploads, an editor that rewrites a
// listing in place, one that saves it in blocks with a pause, and one that replaces
// it by a rename, against WRITE
// runs with NODUPE, MISSING and ADOPT, back to back and overlapping, some killed at a
// random moment. Then one more run, and the check (check.h). Exits 0 when all is
// well, 1 when a line is lost or anything else is wrong, 2 when it cannot soak.
//
//   zorvane_soak --seconds N --program PATH [--seed N] [--keep]
//
// The board lives in a temporary directory (under $TMPDIR, else /tmp), removed at
// the end unless --keep is given.
#include <limits.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "actors.h"
#include "check.h"
#include "report.h"
#include "runs.h"

namespace {

constexpr size_t area_count = 4;
constexpr size_t lines_per_area = 300;

struct options {
    long seconds = -1;
    std::string program;
    std::uint64_t seed = 0;
    bool keep = false;
};

bool whole_number(const char* text, std::uint64_t& n)
{
    char* end = nullptr;
    errno = 0;
    n = std::strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && text[0] != '-';
}

bool read_options(int argc, char** argv, options& o)
{
    o.seed = std::random_device{}();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::uint64_t n = 0;
        bool has_value = i + 1 < argc;
        if (arg == "--keep")
            o.keep = true;
        else if (arg == "--seconds" && has_value && whole_number(argv[++i], n) && n <= 24 * 3600)
            o.seconds = static_cast<long>(n);
        else if (arg == "--seed" && has_value && whole_number(argv[++i], n))
            o.seed = n;
        else if (arg == "--program" && has_value)
            o.program = argv[++i];
        else
            return false;
    }
    return o.seconds >= 0 && !o.program.empty();
}

// The actors and the runs, for `seconds`; then every one of them stopped.
void soak(board& b, const options& o)
{
    std::vector<std::thread> threads;
    std::uint64_t seed = o.seed;
    threads.emplace_back(plain_writer, std::ref(b), "writer 1", ++seed);
    threads.emplace_back(plain_writer, std::ref(b), "writer 2", ++seed);
    threads.emplace_back(maximus_writer, std::ref(b), "Maximus-style writer 3", ++seed);
    threads.emplace_back(two_piece_writer, std::ref(b), "two-piece writer 4", ++seed);
    threads.emplace_back(continuation_writer, std::ref(b), "continuation writer 5", ++seed);
    threads.emplace_back(deleter, std::ref(b), ++seed);
    threads.emplace_back(in_place_editor, std::ref(b), ++seed);
    threads.emplace_back(block_editor, std::ref(b), ++seed);
    threads.emplace_back(replacing_editor, std::ref(b), ++seed);
    threads.emplace_back(runs_back_to_back, std::ref(b), "RUN1", ++seed);
    threads.emplace_back(runs_at_random, std::ref(b), "RUN2", ++seed);
    threads.emplace_back(runs_at_random, std::ref(b), "RUN3", ++seed);
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    b.stop = true;
    for (std::thread& t : threads)
        t.join();
}

// Runs NAME to its end; false, with the fault recorded, when it failed.
bool whole_run(board& b, const std::string& name)
{
    run_end end;
    if (int err = run_once(b, name, -1, end); err != 0) {
        b.runs.faults.push_back("the program could not be run: " + std::string(std::strerror(err)));
        return false;
    }
    size_t faults = b.runs.faults.size();
    note_run(b, name, end);
    b.typical_run_us = end.us;
    return b.runs.faults.size() == faults;
}

}  // namespace

int main(int argc, char** argv)
{
    options o;
    if (!read_options(argc, argv, o)) {
        std::fprintf(stderr, "usage: zorvane_soak --seconds N --program PATH [--seed N] [--keep]\n");
        return 2;
    }
    char program[PATH_MAX];
    if (::realpath(o.program.c_str(), program) == nullptr) {
        std::fprintf(stderr, "zorvane_soak: %s: %s\n", o.program.c_str(), std::strerror(errno));
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zorvane-soak-XXXXXX";
    if (::mkdtemp(root.data()) == nullptr) {
        std::fprintf(stderr, "zorvane_soak: %s: %s\n", root.c_str(), std::strerror(errno));
        return 2;
    }
    board b(area_count);
    b.root = root;
    b.program = program;
    std::string what;
    int status = 2;
    if (int err = make_board(b, lines_per_area, what); err != 0) {
        std::fprintf(stderr, "zorvane_soak: %s: %s\n", what.c_str(), std::strerror(err));
    } else if (!whole_run(b, "RUN1")) {
        std::printf("soak: the first run, on the board as made, failed: %s\n", b.runs.faults.back().c_str());
    } else {
        soak(b, o);
        whole_run(b, "FINAL");
        bool well = report(b, o.seconds, o.seed, lines_per_area, check_board(b));
        if (!well && !o.keep)
            std::printf("soak: SOAK_KEEP=1 keeps the board for a look\n");
        status = well ? 0 : 1;
    }
    if (o.keep) {
        std::printf("soak: the board is kept in %s\n", root.c_str());
    } else {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    return status;
}
