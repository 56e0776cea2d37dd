// Faults of the host: a full disk, read-only files, directories where files belong,
// directories that cannot be worked, and runs killed at any point. Afterwards the
// listing, the target and every file that should stay are intact, and the log says
// what failed.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "harness.h"
#include "sample_area.h"

namespace {

// Some tests run the program several times in one directory and compare the log as if it held the
// last run alone, so these common settings must keep starting the log anew.
void write_config(const temp_dir& t, const std::string& lines)
{
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nNEWLOG\nMISSING\nADOPT\n" + lines));
}

// Error lines begin with "!" and come back in the order they were logged, so comparing with an
// empty vector checks that no error was logged.
std::vector<std::string> errors_logged(const temp_dir& t)
{
    return lines_with(log_lines(t / "ZORVANE.LOG"), "!");
}

}  // namespace

TEST(Fault, AFullDiskAnywhereInTheNewListingPutsNothingInPlace)
{
    temp_dir t;
    // The size limit holds for each file the run writes, its log included. The long descriptions
    // make the listing so much larger than the log that half its size still leaves room for the
    // error line.
    sample_area a = make_area(t, "A", 90, std::string(1000, 'd'));
    const long whole = static_cast<long>(a.new_listing.size());
    // Stands in FILES.NEW before each run. It must survive a run that fails, and also a WRITE run
    // that succeeds, since that one replaces FILES.BBS instead.
    const std::string earlier = "the new listing of an earlier run\r\n";
    for (const std::string& mode : {std::string(), std::string("WRITE\n")}) {
        // The disk fills up in the middle, one byte short of the end, or just fits it.
        for (long limit : {whole / 2, whole - 1, whole}) {
            SCOPED_TRACE(mode + "limit " + std::to_string(limit) + " of " + std::to_string(whole));
            write_file(t / "A/FILES.BBS", a.old_listing);
            write_file(t / "A/FILES.NEW", earlier);
            write_config(t, mode + "DIR 30 A\n");
            run_result r = run_zorvane(t.path, {}, limit);
            // A listing that cannot be written is an error in the log; the run itself still ends
            // with 0.
            EXPECT_EQ(r.exit_code, 0);

            bool fits = limit == whole;
            bool write = !mode.empty();
            // Only one of the two files may change, and only when everything fits. With WRITE and
            // a limit of whole, FILES.BBS becomes the new listing and FILES.NEW keeps the earlier
            // text; at whole - 1 both stay as they were.
            EXPECT_EQ(read_file(t / "A/FILES.BBS"), write && fits ? a.new_listing : a.old_listing);
            EXPECT_EQ(read_file(t / "A/FILES.NEW"), !write && fits ? a.new_listing : earlier);
            EXPECT_FALSE(file_exists(t / "A/ZORVANE.$$$"));
            expect_files_stay(t, a);
            // "File too large" is the system's text for EFBIG, which a write past the size limit
            // gives; a disk that is really full would give another text.
            EXPECT_EQ(errors_logged(t),
                      fits ? std::vector<std::string>{}
                           : std::vector<std::string>{"! Unable to write A\\ZORVANE.$$$ temp file: File too large. "
                                                      "Nothing was put in place."});
        }
    }
}

TEST(Fault, ReadOnlyFilesStayAndTheLogSaysWhy)
{
    struct {
        const char* what;
        const char* read_only;  // the file made read-only
        const char* mode;
        std::vector<std::string> errors;
        const char* new_listing_in;  // where the new listing is afterwards, or nothing
    } cases[] = {
        {"a listing that is only read", "FILES.BBS", "", {}, "FILES.NEW"},
        {"a listing that WRITE replaces", "FILES.BBS", "WRITE\n",
         {"! Unable to replace A\\FILES.BBS: Permission denied. The new listing waits as A\\ZORVANE.$$$."},
         "ZORVANE.$$$"},
        {"a temporary listing left behind", "ZORVANE.$$$", "WRITE\n",
         {"! Unable to open A\\ZORVANE.$$$ temp file...",
          "! A\\ZORVANE.$$$: Permission denied. The directory is left as it was."},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir t;
        sample_area a = make_area(t, "A", 30, "kept");
        // FILES.BBS comes from make_area. Any other file has to be made here first, or there would
        // be nothing to take the write permission from.
        if (std::string(c.read_only) != "FILES.BBS")
            write_file(t / "A/" + c.read_only, "left behind\r\n");
        std::string before = read_file(t / "A/" + c.read_only);
        // Mode bits do not hold root back from writing, yet the expected errors are the same
        // whichever user runs the tests.
        ASSERT_EQ(::chmod((t / "A/" + c.read_only).c_str(), 0444), 0);
        write_config(t, std::string(c.mode) + "DIR 30 A\n");

        EXPECT_EQ(run_zorvane(t.path).exit_code, 0);
        EXPECT_EQ(read_file(t / "A/" + c.read_only), before);
        // The old listing stays in all the cases, also under WRITE: either it was not to be
        // replaced, or replacing it failed.
        EXPECT_EQ(read_file(t / "A/FILES.BBS"), a.old_listing);
        // When only the replacing fails, the finished listing is kept under its temporary name and
        // must be complete. The last case never gets as far as writing one.
        if (c.new_listing_in != nullptr) {
            EXPECT_EQ(read_file(t / "A/" + c.new_listing_in), a.new_listing);
        }
        expect_files_stay(t, a);
        EXPECT_EQ(errors_logged(t), c.errors);
    }
}

TEST(Fault, ADirectoryWhereAFileBelongsLeavesTheAreaAlone)
{
    struct {
        const char* what;
        const char* dir;  // the directory made in the area, or nothing
        const char* mode;
        bool listed;  // whether the area has its listing
        std::vector<std::string> errors;
    } cases[] = {
        {"a listing that is a directory, with WRITE", "FILES.BBS", "WRITE\n", false,
         {"! Unable to open A\\FILES.BBS file...", "! A\\FILES.BBS: Is a directory. The directory is left as it was."}},
        {"a temporary listing that is a directory", "ZORVANE.$$$", "", true,
         {"! Unable to open A\\ZORVANE.$$$ temp file...",
          "! A\\ZORVANE.$$$: Is a directory. The directory is left as it was."}},
        {"the same, where WRITE finds no listing", "ZORVANE.$$$", "WRITE\n", false,
         {"! Unable to open A\\ZORVANE.$$$ temp file...",
          "! A\\ZORVANE.$$$: Is a directory. The directory is left as it was."}},
        {"a target that is a directory", "FILES.NEW", "", true,
         {"! Unable to replace A\\FILES.NEW: Is a directory. The new listing waits as A\\ZORVANE.$$$."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir t;
        sample_area a = make_area(t, "A", 30, "kept");
        // Needed for two reasons: a directory cannot be made under the name of an existing file,
        // and the third case wants WRITE to find no listing at all.
        if (!c.listed)
            std::remove((t / "A/FILES.BBS").c_str());
        make_dir(t / "A/" + c.dir);
        // A directory with something in it can be neither removed by a plain rmdir nor replaced by
        // a rename, and the content shows afterwards that it is the same one.
        write_file(t / "A/" + c.dir + "/INSIDE.ZIP", "inside");
        write_config(t, std::string(c.mode) + "DIR 30 A\n");

        EXPECT_EQ(run_zorvane(t.path).exit_code, 0);
        EXPECT_EQ(read_file(t / "A/" + c.dir + "/INSIDE.ZIP"), "inside");
        // The directory named FILES.BBS counts as existing here. In the third case the name must
        // stay free: a run that failed must not leave a new listing behind.
        EXPECT_EQ(file_exists(t / "A/FILES.BBS"), c.listed || std::string(c.dir) == "FILES.BBS");
        if (c.listed) {
            EXPECT_EQ(read_file(t / "A/FILES.BBS"), a.old_listing);
        }
        expect_files_stay(t, a);
        EXPECT_EQ(errors_logged(t), c.errors);
    }

    // An area path that names a file.
    temp_dir t;
    // Here A itself is a file, so opening anything below it fails with "Not a directory", and the
    // message names the area instead of a file in it.
    write_file(t / "A", "a file, not an area");
    write_config(t, "DIR 30 A\n");
    EXPECT_EQ(run_zorvane(t.path).exit_code, 0);
    EXPECT_EQ(read_file(t / "A"), "a file, not an area");
    EXPECT_EQ(errors_logged(t), (std::vector<std::string>{"! Unable to open A\\ZORVANE.$$$ temp file...",
                                                         "! A\\: Not a directory. The directory is left as it was."}));
}

// A pipe where the listing or the temporary listing belongs would hold the run up in
// its open for as long as nothing writes or reads at the other end.
TEST(Fault, APipeWhereAFileBelongsHoldsNothingUp)
{
    for (const char* name : {"FILES.BBS", "ZORVANE.$$$"}) {
        SCOPED_TRACE(name);
        temp_dir t;
        sample_area a = make_area(t, "A", 30, "kept");
        // mkfifo fails on a name that exists, so whatever make_area put there goes first. If there
        // is nothing to remove, the failing call does no harm.
        std::remove((t / "A/" + std::string(name)).c_str());
        ASSERT_EQ(::mkfifo((t / "A/" + std::string(name)).c_str(), 0644), 0);
        write_config(t, "WRITE\nDIR 30 A\n");
        run_options bounded;
        bounded.env = without_leak_check();
        // 20,000,000 microseconds are 20 seconds. A killed run comes back with 128 + 9 = 137,
        // which fails the check for 0 below instead of hanging the tests.
        bounded.kill_after_us = 20 * 1000 * 1000;  // a run held up in an open is killed, and fails
        EXPECT_EQ(run_zorvane(t.path, {}, bounded).exit_code, 0);
        std::vector<std::string> errors = errors_logged(t);
        ASSERT_FALSE(errors.empty());
        // Only the last error line is compared, so other error lines may stand before it.
        EXPECT_EQ(errors.back(), "! A\\" + std::string(name) + ": Invalid argument. The directory is left as it was.");
        expect_files_stay(t, a);
    }
}

// An area on a read-only mount, or whose directory its owner may not write (as for a
// read-only file, also when root runs the program), is worked as a run without switches
// works it, whatever the switches say: its findings are reported, nothing is written or
// deleted there, and the lists show it.
TEST(Fault, AReadOnlyAreaIsReportedAndNothingIsWrittenThere)
{
    struct {
        const char* what;
        bool mount;        // a read-only mount, else a directory without owner write permission
        bool as_nobody;    // the program runs as an unprivileged user
        bool left_behind;  // a writable temporary listing lies in the area
    } cases[] = {
        {"a directory its owner may not write", false, false, false},
        {"the same, with a writable temporary listing in it", false, false, true},
        {"the same, the program run by another user", false, true, false},
        {"a read-only mount", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir t;
        make_dir(t / "A");
        // Mounted writable at first, because the files of the case have yet to be put in; it turns
        // read-only just before the run.
        if (c.mount && ::mount("zorvane-test", (t / "A").c_str(), "tmpfs", 0, nullptr) != 0) {
            std::printf("skipped: %s: mounting a file system needs privileges this run has not\n", c.what);
            continue;
        }
        // Undone however the case ends: the temporary directory cannot go while mounted.
        std::unique_ptr<const std::string, void (*)(const std::string*)> undo(
            new std::string(t / "A"), [](const std::string* dir) {
                ::umount2(dir->c_str(), MNT_DETACH);
                ::chmod(dir->c_str(), 0755);
                delete dir;
            });
        run_options opt;
        // The assignment happens only for as_nobody; in the other cases user stays -1 and the
        // program runs as the user of the tests.
        if (c.as_nobody && (opt.user = unprivileged_user()) < 0) {
            std::printf("skipped: %s: needs root and an unprivileged user\n", c.what);
            continue;
        }
        const std::string listing = crlf("ONE.ZIP  one\nONE.ZIP  one again\nGONE.ZIP  gone\n");
        write_file(t / "A/FILES.BBS", listing);
        write_file(t / "A/ONE.ZIP", "one", recent);
        // Far older than the other files, so that KILLOLD has a file it would delete in a writable
        // area.
        write_file(t / "A/OLD.ZIP", "old", local_noon(2001, 1, 1));
        write_file(t / "A/NEW.ZIP", "new", recent);
        if (c.left_behind)
            write_file(t / "A/ZORVANE.$$$", "left behind\r\n");
        // The switches ask for deleting, for removing duplicates and for replacing the listing, so
        // the checks below show that none of them takes effect in the area. ALL.TXT is written
        // beside the area, not in it.
        write_config(t, "QUIET\nKILLOLD\nNODUPE\nWRITE\nALLFILES ALL.TXT\nDIR 30 A\n");
        // The log's file time serves as the reference date of the run. The wider modes that follow
        // let another user write the log and create ALL.TXT in this directory.
        write_file(t / "ZORVANE.LOG", "", local_noon(2024, 3, 27));
        ASSERT_EQ(::chmod((t / "ZORVANE.LOG").c_str(), 0666), 0);
        ASSERT_EQ(::chmod(t.path.c_str(), 0777), 0);
        if (c.mount)
            ASSERT_EQ(::mount(nullptr, (t / "A").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        else
            ASSERT_EQ(::chmod((t / "A").c_str(), 0555), 0);

        run_result r = run_zorvane(t.path, {}, opt);
        // 127 without any output is what run_program's child returns when it cannot start the
        // program, for instance because the other user may not enter the directory it was built
        // in.
        if (c.as_nobody && r.exit_code == 127 && r.out.empty()) {
            std::printf("skipped: %s: the program cannot be run as another user from where it was built\n", c.what);
            continue;
        }
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(read_file(t / "A/FILES.BBS"), listing);
        EXPECT_EQ(read_file(t / "A/OLD.ZIP"), "old");
        EXPECT_FALSE(file_exists(t / "A/FILES.NEW"));
        EXPECT_EQ(file_exists(t / "A/ZORVANE.$$$"), c.left_behind);
        std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
        EXPECT_EQ(errors_logged(t),
                  std::vector<std::string>{
                      "! A\\ is read-only: its findings are only reported, and nothing was written there."});
        // Noted and not removed, although NODUPE is set.
        EXPECT_EQ(lines_with(log, "% "), std::vector<std::string>{"% Duplicate description noted: ONE.ZIP"});
        // Exactly one line of this kind, and the next check shows it to be the one for OLD.ZIP:
        // nothing was deleted, and no other file was up for deletion.
        EXPECT_EQ(lines_with(log, "- ").size(), 1u);
        EXPECT_EQ(lines_with(log, "- No Kill: A\\OLD.ZIP").size(), 1u);
        EXPECT_EQ(lines_with(log, "* "), std::vector<std::string>{"* Missing file noted: GONE.ZIP  gone"});
        // OLD.ZIP appears here too: since it was not deleted, it is still a file without a
        // description.
        EXPECT_EQ(lines_with(log, "+ "), (std::vector<std::string>{"+ No Adoption: OLD.ZIP would have been adopted",
                                                                  "+ No Adoption: NEW.ZIP would have been adopted"}));
        EXPECT_NE(read_file(t / "ALL.TXT").find("one again"), std::string::npos);
    }
}

TEST(Fault, AKilledRunLeavesTheOldListingOrTheWholeNewOne)
{
    temp_dir t;
    std::vector<sample_area> areas;
    for (const char* d : {"A", "B", "C"})
        areas.push_back(make_area(t, d, 1500, "a description of the file"));
    write_config(t, "QUIET\nWRITE\nDIR 30 A\nDIR 30 B\nDIR 30 C\n");
    // Puts every area back to the state before a run. Without it, a listing renewed by the round
    // before would pass the check whatever the kill did.
    auto restore = [&] {
        for (const sample_area& a : areas) {
            write_file(t / a.rel + "/FILES.BBS", a.old_listing);
            std::remove((t / a.rel + "/ZORVANE.$$$").c_str());
        }
    };

    // A whole run, to know the new listings and how long a run takes.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
    // Measured around the whole call, so it includes starting the program and reading its output;
    // the latest kills may therefore come after the program has ended.
    long took = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    for (const sample_area& a : areas)
        ASSERT_EQ(read_file(t / a.rel + "/FILES.BBS"), a.new_listing);

    // The fixed seed repeats the same draws in each test run, but the kill times still vary, as
    // they are scaled to the measured time.
    std::mt19937 random(20240327);
    std::uniform_int_distribution<long> kill_after(0, took);
    for (int kill = 0; kill < 60; ++kill) {
        restore();
        run_options opt;
        opt.env = without_leak_check();
        opt.kill_after_us = kill_after(random);
        // The exit code is left unchecked: the program may have ended before the kill or died from
        // it, and both are fine here.
        run_zorvane(t.path, {}, opt);
        SCOPED_TRACE("killed after " + std::to_string(opt.kill_after_us) + " us");
        for (const sample_area& a : areas) {
            std::string got = read_file(t / a.rel + "/FILES.BBS");
            EXPECT_TRUE(got == a.old_listing || got == a.new_listing) << a.rel << ": " << got.size() << " bytes";
        }
        // The next run finishes what the killed one left.
        EXPECT_EQ(run_zorvane(t.path).exit_code, 0);
        for (const sample_area& a : areas) {
            EXPECT_EQ(read_file(t / a.rel + "/FILES.BBS"), a.new_listing) << a.rel;
            EXPECT_FALSE(file_exists(t / a.rel + "/ZORVANE.$$$")) << a.rel;
        }
        // One such line for each area, also for those the killed run had already renewed: the next
        // run works all three again.
        EXPECT_EQ(lines_with(log_lines(t / "ZORVANE.LOG"), "# Writing").size(), areas.size());
    }
}

namespace {

// Every call of these kinds of a WRITE run, one kind at a time, is one the run may be
// killed at.
const char* const file_calls[] = {"openat", "read",  "write",  "close",   "newfstatat", "fstat",    "getdents64",
                                  "pread64", "lseek", "fsync", "flock",   "fchmod",     "fchown",   "renameat",
                                  "renameat2", "linkat", "unlinkat", "ftruncate", "fcntl", "fallocate"};

std::string all_file_calls()
{
    std::string all;
    for (const char* k : file_calls)
        all += (all.empty() ? "" : ",") + std::string(k);
    return all;
}

}  // namespace

TEST(Fault, AWriteRunKilledAtAnyFileCallLeavesAListing)
{
    if (!file_exists(strace))
        GTEST_SKIP() << "needs strace";
    temp_dir t;
    sample_area a = make_area(t, "A", 30, "kept");
    write_config(t, "QUIET\nWRITE\nKILLOLD\nDIR 30 A\n");
    auto restore = [&] {
        write_file(t / "A/FILES.BBS", a.old_listing);
        write_file(t / "A/OLD.ZIP", "", local_noon(2001, 1, 1));
        std::remove((t / "A/ZORVANE.$$$").c_str());
        write_file(t / "ZORVANE.LOG", "", local_noon(2024, 3, 27));  // the reference date
    };
    // Every call of these kinds, one kind at a time, counted as a whole run makes them.
    restore();
    ASSERT_EQ(run_zorvane(t.path, {}, counting_calls(all_file_calls(), t / "calls")).exit_code, 0);
    ASSERT_EQ(read_file(t / "A/FILES.BBS"), a.new_listing);
    std::map<std::string, int> calls = calls_counted(t / "calls");
    ASSERT_GT(calls["renameat"] + calls["renameat2"], 0);

    for (const std::string kind : file_calls) {
        for (int n = 1; n <= calls[kind]; ++n) {
            SCOPED_TRACE("killed at " + kind + " " + std::to_string(n) + " of " + std::to_string(calls[kind]));
            restore();
            EXPECT_NE(run_zorvane(t.path, {}, killed_at_call(kind, n)).exit_code, 0);
            std::string got = read_file(t / "A/FILES.BBS");
            EXPECT_TRUE(got == a.old_listing || got == a.new_listing) << got.size() << " bytes";
            set_mtime(t / "ZORVANE.LOG", local_noon(2024, 3, 27));
            ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
            EXPECT_EQ(read_file(t / "A/FILES.BBS"), a.new_listing);
            EXPECT_FALSE(file_exists(t / "A/ZORVANE.$$$"));
            EXPECT_EQ(hidden_in(t / "A"), std::vector<std::string>{});
            EXPECT_FALSE(file_exists(t / "A/OLD.ZIP"));
            expect_files_stay(t, a);
        }
    }
}

// A BBS that opens the listing to write an upload's line as the run swaps it in: with
// a lease it waits for the run, and writes to the listing; without one it writes to the
// listing the swap replaces, which the run adds to the listing at its end. Wherever the
// run is killed, the line is in the listing once the next run is done, once.
TEST(Fault, AWriteRunKilledAtAnyFileCallLosesNoLineAWriterWrote)
{
    if (!file_exists(strace))
        GTEST_SKIP() << "needs strace";
    temp_dir t;
    sample_area a = make_area(t, "A", 30, "kept");
    write_config(t, "QUIET\nWRITE\nDIR 30 A\n");
    const std::string upload = "UPLOAD.ZIP    uploaded as the run swapped the listing\r\n";
    auto restore = [&] {
        write_file(t / "A/FILES.BBS", a.old_listing);
        for (const std::string& name : hidden_in(t / "A"))
            std::remove((t / "A/" + name).c_str());
        for (const char* name : {"A/ZORVANE.$$$", "A/UPLOAD.ZIP"})
            std::remove((t / name).c_str());
    };
    auto sorted = [](std::vector<std::string> lines) {
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    // The writers of killed runs come to this process.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (bool lease : {true, false}) {
        auto with_writer = [&](run_options opt) {
            std::vector<std::string> moment = {"LD_PRELOAD=" ZORVANE_MOMENTS, "MOMENT_AT=rename",
                                               "MOMENT_FILE=" + (t / "A/FILES.BBS"), "MOMENT_TEXT=" + upload,
                                               "MOMENT_UPLOAD=UPLOAD.ZIP"};
            if (!lease)
                moment.push_back("MOMENT_NO_LEASE=1");
            opt.env.insert(opt.env.end(), moment.begin(), moment.end());
            return opt;
        };
        restore();
        ASSERT_EQ(run_zorvane(t.path, {}, with_writer(counting_calls(all_file_calls(), t / "calls"))).exit_code, 0);
        std::map<std::string, int> calls = calls_counted(t / "calls");
        for (const std::string kind : file_calls) {
            for (int n = 1; n <= calls[kind]; ++n) {
                SCOPED_TRACE(std::string(lease ? "" : "without a lease, ") + "killed at " + kind + " " +
                             std::to_string(n) + " of " + std::to_string(calls[kind]));
                restore();
                run_zorvane(t.path, {}, with_writer(killed_at_call(kind, n)));
                // A writer that began writes on once the run is gone: it is this
                // process's child then, and done once it is reaped.
                while (::waitpid(-1, nullptr, 0) > 0) {
                }
                bool began = file_exists(t / "A/UPLOAD.ZIP");
                ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
                EXPECT_EQ(sorted(split_lines(read_file(t / "A/FILES.BBS"))),
                          sorted(split_lines(a.new_listing + (began ? upload : ""))));
                EXPECT_EQ(hidden_in(t / "A"), std::vector<std::string>{});
            }
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}
