// What a WRITE run leaves for later beside a listing it replaced: the file the swap took
// the listing's name from, kept for what a BBS whose open began before the swap writes
// there, and a new listing held for a BBS that has the listing open. However they end,
// each line a BBS wrote reaches the listing once, whole, and with its entry.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "company.h"
#include "harness.h"
#include "sample_area.h"

namespace {

const std::string kept_prefix = ".ZORVANE.$$$.FILES.BBS.";

// A run that leaves the upload a BBS wrote to the listing it replaced in a kept file:
// written at `moment`, after the last check, unwatched, since no lease can be had, and
// with the disk full when it is to be added.
run_options leaving_the_upload(const std::string& listing, const std::string& moment = "rename")
{
    return faulted(listing, {"MOMENT_NO_LEASE=1", "MOMENT_AT=" + moment, "MOMENT_TEXT=" + upload,
                             "MOMENT_UPLOAD=UPLOAD.ZIP"},
                   {"fallocate:error=ENOSPC"});
}

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string hex(std::uint64_t n)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(n));
    return text;
}

}  // namespace

// Two areas with listings in one directory each keep their own files: the line a BBS
// wrote to the one never lands in the other.
TEST(Kept, KeptFilesOfTwoListingsInOneDirectoryStayWithTheirListing)
{
    if (!file_exists(strace))
        GTEST_SKIP() << "needs strace";
    temp_dir t;
    for (const char* f : {"ONE.ZIP", "TWO.ZIP", "NEW.ZIP"})
        write_file(t / ("UP/" + std::string(f)), "x", recent);
    const std::string other = crlf("ONE.ZIP       One\nTWO.ZIP       Two\n");
    const std::string listing = crlf("NEW.ZIP       New\n@staff only\n");
    write_file(t / "UP/FILES.LST", other);
    write_file(t / "UP/FILES.BBS", listing);
    write_file(t / "MAX.CTL", crlf("FileArea Uploads\n Download UP\nEnd FileArea\n"));
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nFILE FILES.LST\nWRITE\nMAX MAX.CTL\nDIR 30 UP\n"));
    // FILES.LST is worked first; the upload comes as FILES.BBS's new listing is renamed,
    // after its check, and stays in the file kept beside it.
    ASSERT_EQ(run_zorvane(t.path, {}, leaving_the_upload(t / "UP/FILES.BBS", "rename:2")).exit_code, 0);
    ASSERT_EQ(hidden_in(t / "UP").size(), 1u);
    ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
    EXPECT_EQ(read_file(t / "UP/FILES.LST"), other);
    EXPECT_EQ(read_file(t / "UP/FILES.BBS"), listing + upload);
    EXPECT_TRUE(hidden_in(t / "UP").empty());
}

// What a kept file holds is added to the listing on a line of its own: not while a BBS
// holds the listing open with its line half written, but once it has closed it; and
// after a last line a sysop's editor left without a line end.
TEST(Kept, WhatWaitsIsAddedOnALineOfItsOwn)
{
    if (!file_exists(strace))
        GTEST_SKIP() << "needs strace";
    for (bool writer : {true, false}) {
        SCOPED_TRACE(writer ? "a BBS writing a line" : "a last line without a line end");
        temp_dir t;
        for (const char* f : {"ONE.ZIP", "TWO.ZIP", "SECOND.ZIP"})
            write_file(t / ("A/" + std::string(f)), "x", recent);
        const std::string listing = t / "A/FILES.BBS";
        write_file(listing, crlf("ONE.ZIP       One\nTWO.ZIP       Two\n"));
        write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
        ASSERT_EQ(run_zorvane(t.path, {}, leaving_the_upload(listing)).exit_code, 0);
        ASSERT_EQ(hidden_in(t / "A").size(), 1u);

        const std::string second = "SECOND.ZIP    described\r\n";
        int fd = -1;
        if (writer) {
            fd = ::open(listing.c_str(), O_WRONLY | O_APPEND);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, second.data(), 14), 14);
        } else {
            write_file(listing, crlf("ONE.ZIP       One\nTWO.ZIP       Two\n") + second.substr(0, second.size() - 2));
        }
        ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
        if (writer) {
            std::vector<std::string> said = logged(t, "ZORVANE", "!");
            ASSERT_FALSE(said.empty());
            EXPECT_EQ(said[0].rfind("! A\\FILES.BBS is open for writing in another program: what another program "
                                    "wrote to the listing it replaced waits as A\\" + kept_prefix, 0), 0u)
                << said[0];
            ASSERT_EQ(::write(fd, second.data() + 14, second.size() - 14),
                      static_cast<ssize_t>(second.size() - 14));
            ::close(fd);
            ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
        }
        std::string got = read_file(listing);
        EXPECT_NE(got.find(second), std::string::npos) << got;
        EXPECT_EQ(count_of(got, "\r\n" + upload), 1u) << got;
        EXPECT_TRUE(hidden_in(t / "A").empty());
    }
}

// A continuation line stays below the entry it carries on, the adopted entries above
// them: one a BBS is writing as the pass takes its lease, one a listing was saved with
// without a line end, one a BBS adds where no lease can tell.
TEST(Kept, ContinuationLinesStayWithTheirEntry)
{
    const std::string more = "              its second line";
    const std::string first = "ONE.ZIP       One\r\n";
    const std::string entry = "TWO.ZIP       Two:\r\n";
    struct {
        const char* how;
        std::string end;               // the listing's end before the run
        std::vector<std::string> env;  // the moments library's
    } cases[] = {
        {"a BBS writing it", "", {"MOMENT_AT=sync", "MOMENT_TEXT=" + more}},
        {"saved without a line end", more, {"MOMENT_NO_LEASE=1"}},
        {"added where no lease can tell", "", {"MOMENT_NO_LEASE=1", "MOMENT_AT=rename", "MOMENT_TEXT=" + more + "\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        temp_dir t;
        for (const char* f : {"ONE.ZIP", "TWO.ZIP", "EXTRA.ZIP"})
            write_file(t / ("A/" + std::string(f)), "x", recent);
        write_file(t / "A/FILES.BBS", first + entry + c.end);
        write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
        ASSERT_EQ(run_zorvane(t.path, {}, faulted(t / "A/FILES.BBS", c.env, {})).exit_code, 0);
        std::string got = read_file(t / "A/FILES.BBS");
        EXPECT_EQ(got.rfind(first + "EXTRA.ZIP     Description missing\r\n" + entry + more, 0), 0u) << got;
    }
}

// A listing held open for writing waits for the end of the run without its directory's
// lock, so that the run's other areas with listings there are worked meanwhile.
TEST(Kept, AHeldListingLeavesTheOtherAreasOfItsDirectoryFree)
{
    temp_dir t;
    write_file(t / "CD1/A.ZIP", "x", recent);
    write_file(t / "CD2/B.ZIP", "x", recent);
    const std::string held = crlf("A.ZIP         a\nGONE.ZIP      gone\n");
    write_file(t / "LISTS/CD1.BBS", held);
    write_file(t / "LISTS/CD2.BBS", crlf("B.ZIP         b\nGONE.ZIP      gone\n"));
    write_file(t / "MAX.CTL", crlf("FileArea One\n Download CD1\n FileList LISTS\\CD1.BBS\nEnd FileArea\n"
                                   "FileArea Two\n Download CD2\n FileList LISTS\\CD2.BBS\nEnd FileArea\n"));
    write_config(t, "ZORVANE", "WRITE\nMAX MAX.CTL\n");
    int fd = ::open((t / "LISTS/CD1.BBS").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
    ::close(fd);
    EXPECT_EQ(read_file(t / "LISTS/CD1.BBS"), held);
    EXPECT_EQ(read_file(t / "LISTS/CD2.BBS"), crlf("B.ZIP         b\n"));
    EXPECT_EQ(logged(t, "ZORVANE", "!"),
              std::vector<std::string>{"! LISTS\\CD1.BBS is open for writing in another program and was left as it "
                                       "was; the next run takes it."});
    EXPECT_TRUE(hidden_in(t / "LISTS").empty());
}

// Where the file system can neither swap two files nor give one a second name, the
// listing replaced has no name left; what a BBS wrote to it, which the full disk keeps
// out of the listing, is kept under a name for the next run, which adds it.
TEST(Kept, WhatAListingWithoutANameHeldWaitsForTheNextRun)
{
    if (!file_exists(strace))
        GTEST_SKIP() << "needs strace";
    temp_dir t;
    for (const char* f : {"ONE.ZIP", "TWO.ZIP"})
        write_file(t / ("A/" + std::string(f)), "x", recent);
    const std::string listing = crlf("ONE.ZIP       One\nTWO.ZIP       Two\n");
    write_file(t / "A/FILES.BBS", listing);
    write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
    run_options opt = faulted(t / "A/FILES.BBS",
                              {"MOMENT_NO_LEASE=1", "MOMENT_AT=rename", "MOMENT_TEXT=" + upload,
                               "MOMENT_UPLOAD=UPLOAD.ZIP"},
                              {"renameat2:error=EINVAL:when=2", "linkat:error=EPERM", "fallocate:error=ENOSPC"});
    ASSERT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);
    EXPECT_EQ(read_file(t / "A/FILES.BBS"), listing);
    std::vector<std::string> said = logged(t, "ZORVANE", "!");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("! Unable to add to A\\FILES.BBS what another program wrote to the listing it replaced: "
                            "No space left on device. It waits as A\\" + kept_prefix, 0), 0u)
        << said[0];
    ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
    EXPECT_EQ(read_file(t / "A/FILES.BBS"), listing + upload);
    EXPECT_TRUE(hidden_in(t / "A").empty());
}

// A kept file left by a run as root waits where a run as another account cannot tell
// whether a BBS still writes to it; a run as root then adds what it holds.
TEST(Kept, AKeptFileOnlyItsOwnerCanWatchWaitsForHim)
{
    run_options as;
    if (!file_exists(strace) || as_unprivileged(as) == nullptr)
        GTEST_SKIP() << "needs strace, root and an unprivileged user to run the program as";
    temp_dir t;
    sample_area a = make_area(t, "A", 30, "kept");
    for (const std::string& dir : {t.path, t / "A"})
        ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
    ASSERT_EQ(::chmod((t / "ZORVANE.CFG").c_str(), 0666), 0);
    ASSERT_EQ(run_zorvane(t.path, {}, leaving_the_upload(t / "A/FILES.BBS")).exit_code, 0);
    std::vector<std::string> kept = hidden_in(t / "A");
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(::chmod((t / "ZORVANE.LOG").c_str(), 0666), 0);

    run_result r = run_zorvane(t.path, {}, as);
    if (r.exit_code == 127 && r.out.empty())
        GTEST_SKIP() << "the program cannot be run as an unprivileged user from where it was built";
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(hidden_in(t / "A"), kept);
    std::vector<std::string> said = logged(t, "ZORVANE", "! Unable to tell");
    EXPECT_EQ(said, std::vector<std::string>{"! Unable to tell whether another program has A\\" + kept[0] +
                                             " open for writing: only its owner or root can. It waits for a run as "
                                             "one of them."});
    ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
    EXPECT_EQ(count_of(read_file(t / "A/FILES.BBS"), upload), 1u);
    EXPECT_TRUE(hidden_in(t / "A").empty());
}

// A run that began adding what a kept file holds, and ended before it was done, leaves
// the next run the rest: the listing gets each byte once.
TEST(Kept, WhatAKeptFileHoldsIsAddedOnce)
{
    const std::string listing = crlf("ONE.ZIP       One\nTWO.ZIP       Two\n");
    const std::string later = "LATER.ZIP     a BBS wrote this after them\r\n";
    struct {
        const char* how;
        std::string added;  // what the listing holds of the upload's line already, and after it
    } cases[] = {{"none", ""},
                 {"half of them", upload.substr(0, 20)},
                 {"all of them", upload},
                 {"all of them, and a line after", upload + later}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        temp_dir t;
        for (const char* f : {"ONE.ZIP", "TWO.ZIP", "UPLOAD.ZIP", "LATER.ZIP"})
            write_file(t / ("A/" + std::string(f)), "x", recent);
        write_file(t / "A/FILES.BBS", listing + c.added);
        const std::string old = t / "A/OLD";
        write_file(old, listing + upload);
        struct stat kept, now;
        ASSERT_EQ(::stat(old.c_str(), &kept), 0);
        ASSERT_EQ(::stat((t / "A/FILES.BBS").c_str(), &now), 0);
        std::string name = kept_prefix + hex(kept.st_ino) + "-" + std::to_string(listing.size()) + "." +
                           hex(now.st_ino) + "-" + std::to_string(listing.size()) + "+" +
                           std::to_string(listing.size());
        ASSERT_EQ(::rename(old.c_str(), (t / "A/" + name).c_str()), 0);
        write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
        ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
        bool after = c.added.size() > upload.size();
        EXPECT_EQ(read_file(t / "A/FILES.BBS"),
                  listing + upload + (after ? later : "LATER.ZIP     Description missing\r\n"));
        EXPECT_TRUE(hidden_in(t / "A").empty());
    }
}

// A new listing that a killed run held for the end of the run is dropped by the next
// run; one another run holds, locked, is left to it.
TEST(Kept, WhatAKilledRunHeldGoesAndWhatARunHoldsStays)
{
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "held by another run" : "left by a killed run");
        temp_dir t;
        sample_area a = make_area(t, "A", 30, "kept");
        const std::string held = t / ("A/" + kept_prefix + "held");
        write_file(held, "a new listing");
        int fd = ::open(held.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        if (locked) {
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        }
        write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
        ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
        ::close(fd);
        EXPECT_EQ(read_file(t / "A/FILES.BBS"), a.new_listing);
        EXPECT_EQ(file_exists(held), locked);
        EXPECT_TRUE(logged(t, "ZORVANE", "!").empty());
    }
}

// A run over more areas than it may have files open keeps no more of the listings it
// replaced open than it can spare, and finishes with the others by their names: every
// area is replaced, a line written to a kept file before the swap is added to its
// listing, and no kept file is left. (A run at 256 open files keeps none open.)
TEST(Kept, ARunOverMoreAreasThanItMayHaveFilesOpenFinishesWithEachKeptFile)
{
    temp_dir t;
    const int areas = 300;
    std::string dirs;
    for (int i = 0; i < areas; ++i) {
        std::string area = "A" + std::to_string(i);
        write_file(t / (area + "/ONE.ZIP"), "x", recent);
        write_file(t / (area + "/FILES.BBS"), crlf("ONE.ZIP       One\n"));
        dirs += "DIR 30 " + area + "\n";
    }
    write_config(t, "ZORVANE", "WRITE\n" + dirs);
    // Without a lease, an upload written just before the first swap lands in the first
    // area's kept file.
    run_options opt = at_moment("rename", t / "A0/FILES.BBS", upload);
    opt.env.push_back("MOMENT_NO_LEASE=1");
    opt.open_files_limit = 256;
    ASSERT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);

    EXPECT_EQ(read_file(t / "A0/FILES.BBS"), crlf("ONE.ZIP       One\n") + upload);
    for (int i = 1; i < areas; ++i)
        EXPECT_EQ(read_file(t / ("A" + std::to_string(i) + "/FILES.BBS")), crlf("ONE.ZIP       One\n")) << i;
    for (int i = 0; i < areas; ++i)
        EXPECT_EQ(hidden_in(t / ("A" + std::to_string(i))), std::vector<std::string>{}) << i;
    EXPECT_EQ(logged(t, "ZORVANE", "!"), std::vector<std::string>{});
    EXPECT_EQ(logged(t, "ZORVANE", "# Writing").size(), static_cast<size_t>(areas));
}
