// The program is never alone on a BBS host: another run may be working on the same
// areas, and the BBS adds lines to the listings at any hour. Whatever they do and
// whenever they do it, no listing and no line of one is lost.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "company.h"
#include "harness.h"
#include "sample_area.h"

TEST(Company, OverlappingRunsLeaveTheListingOneRunLeaves)
{
    temp_dir t;
    sample_area a = make_area(t, "A", 20000, "a description of the file");
    write_config(t, "ONE", "WRITE\nDIR 30 A\n");
    write_config(t, "TWO", "WRITE\nDIR 30 A\n");
    for (int delay_ms : {0, 0, 2, 10, 30}) {
        SCOPED_TRACE("the second run starts " + std::to_string(delay_ms) + " ms after the first");
        write_file(t / "A/FILES.BBS", a.old_listing);
        run_result first, second;
        std::thread one([&] { first = run_zorvane(t.path, {"ONE.CFG"}); });
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        std::thread two([&] { second = run_zorvane(t.path, {"TWO.CFG"}); });
        one.join();
        two.join();
        EXPECT_EQ(first.exit_code, 0);
        EXPECT_EQ(second.exit_code, 0);

        EXPECT_EQ(read_file(t / "A/FILES.BBS"), a.new_listing);
        EXPECT_FALSE(file_exists(t / "A/ZORVANE.$$$"));
        expect_files_stay(t, a);
        // Each run either did the area or left it to the other, and said which.
        size_t written = 0;
        for (const char* cfg : {"ONE", "TWO"}) {
            std::vector<std::string> done = logged(t, cfg, "# Writing");
            std::vector<std::string> errors = logged(t, cfg, "!");
            written += done.size();
            EXPECT_EQ(done.size() + errors.size(), 1u) << cfg;
            if (!errors.empty()) {
                EXPECT_EQ(errors[0], "! A\\: another run is working on this area. It is left to that run.");
            }
        }
        EXPECT_GE(written, 1u);
    }
}

// A BBS writes to the listing at any moment of a WRITE pass: an upload's line added by
// opening the listing, appending and closing it at once, or written by a BBS that holds
// the listing open for appending while it asks the caller for the description. The line
// is never lost: the copy has it, or it is carried over to the new listing above the
// adopted entries, or the listing is left as it was for the next run, with the line.
TEST(Company, AWriterAtAnyMomentOfAWritePassLosesNothing)
{
    const std::string held = "! A\\FILES.BBS is open for writing in another program and was left as it was; the next "
                             "run takes it.";
    const std::string opened = "! A\\FILES.BBS was opened for writing while it was being replaced and was left as it "
                               "was; the next run takes it.";
    struct {
        const char* moment;
        int hold_ms;              // how long the writer holds the listing open
        const std::string* said;  // the "! " line of a listing left, or nullptr: the line is in the new listing
    } cases[] = {
        {"read:2:1", 0, nullptr},  // appended while the copy reads: the copy has it
        {"sync", 0, nullptr},      // after the copy: carried over
        {"lease", 0, nullptr},     // just before the check
        {"sync:2", 0, &opened},    // during the check: the writer waits, and writes to the listing
        {"rename", 0, &opened},    // at the swap: the swap is undone, and the writer goes on
        {"swapped", 0, nullptr},   // just after the swap: written to the new listing
        {"read:2:1", 100, nullptr},  // open across the check: the area is tried again at the end of the run
        {"lease", 100, nullptr},
        {"sync", 3000, &held},  // open for longer than the end of the run waits
        {"sync:2", 100, &opened},
        {"rename", 100, &opened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.moment) + ", held " + std::to_string(c.hold_ms) + " ms");
        temp_dir t;
        sample_area a = make_area(t, "A", 300, "kept");
        write_config(t, "ZORVANE", "WRITE\nNODUPE\nDIR 30 A\n");
        const std::string listing = t / "A/FILES.BBS";
        run_options opt = at_moment(c.moment, listing, upload);
        opt.env.push_back("MOMENT_UPLOAD=UPLOAD.ZIP");
        if (c.hold_ms > 0)
            opt.env.push_back("MOMENT_HOLD_MS=" + std::to_string(c.hold_ms));
        ASSERT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);

        std::string taken = a.new_listing;
        taken.insert(taken.find("NEW.ZIP"), upload);
        // Written just after the swap, the line follows the adopted entry.
        std::string expected = c.said != nullptr ? a.old_listing + upload
                               : std::string(c.moment) == "swapped" ? a.new_listing + upload
                                                                    : taken;
        EXPECT_EQ(read_file(listing), expected);
        EXPECT_EQ(names_in(t / "A").size(), a.files.size() + 2);  // the files, the listing and UPLOAD.ZIP
        EXPECT_EQ(logged(t, "ZORVANE", "!"), c.said != nullptr ? std::vector<std::string>{*c.said}
                                                               : std::vector<std::string>{});
        EXPECT_EQ(logged(t, "ZORVANE", "#").size(), c.said != nullptr ? 0u : 1u);
        expect_files_stay(t, a);

        // The next run keeps the upload's line, once.
        ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
        EXPECT_EQ(read_file(listing), c.said != nullptr ? taken : expected);
    }
}

// The BBS may rewrite a listing between the pass's two reads, here putting a line above
// the others. The copy keeps what it finds and adopts no file the BBS listed; where the
// first read's duplicates of present files would be dropped by their places, which now
// hold other lines, no new listing is put in place. A missing file's lines the first
// read did not see at their places are kept: the next run judges them.
TEST(Company, ALineTheBbsPutsAboveOthersBetweenTheReadsIsKept)
{
    const std::string header = "  ---- Header ----\r\n\r\n";
    const std::string present_twice =
        header + "ONE.ZIP  one\r\nTWO.ZIP  two\r\nONE.ZIP  one again\r\nTHREE.ZIP  three\r\n";
    const std::string missing_twice =
        header + "FIVE.ZIP  five\r\nONE.ZIP  one\r\nFIVE.ZIP  five again\r\nTWO.ZIP  two\r\nTHREE.ZIP  three\r\n";
    const std::string added = "FOUR.ZIP  four, a new upload\r\n";
    struct {
        const char* switches;
        const std::string& first;  // the listing the first read finds
        const char* target;        // the new listing, where it is written
        const char* message;
    } cases[] = {
        {"WRITE\n", present_twice, "FILES.BBS", nullptr},
        {"WRITE\nNODUPE\n", present_twice, nullptr,
         "! A\\FILES.BBS changed during the pass and was left as it was; the next run takes it."},
        {"NODUPE\n", present_twice, nullptr,
         "! A\\FILES.BBS changed during the pass, so A\\FILES.NEW was not written; the next run writes it."},
        {"", present_twice, "FILES.NEW", nullptr},
        {"NODUPE\n", missing_twice, "FILES.NEW", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switches + c.first);
        temp_dir t;
        for (const char* name : {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP", "FOUR.ZIP"})
            write_file(t / ("A/" + std::string(name)), "x", recent);
        const std::string& first = c.first;
        write_file(t / "A/FILES.BBS", first);
        write_config(t, "ZORVANE", std::string(c.switches) + "DIR 30 A\n");
        run_options opt = at_moment("read:2:1", t / "A/FILES.BBS", added);
        opt.env.push_back("MOMENT_PLACE=start");
        ASSERT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);

        EXPECT_EQ(read_file(t / "A/FILES.BBS"), added + first);
        if (c.target != nullptr) {
            EXPECT_EQ(read_file(t / ("A/" + std::string(c.target))), added + first);
        }
        EXPECT_FALSE(file_exists(t / "A/FILES.NEW") && c.target == nullptr);
        EXPECT_FALSE(file_exists(t / "A/ZORVANE.$$$"));
        EXPECT_TRUE(logged(t, "ZORVANE", "+").empty());
        EXPECT_EQ(logged(t, "ZORVANE", "!"),
                  c.message == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
}

// A line the BBS adds between the pass's reads may name a file uploaded after the
// directory was read: MISSING does not drop it.
TEST(Company, ALineForAFileUploadedAfterTheDirectoryWasReadIsKept)
{
    temp_dir t;
    write_file(t / "A/ONE.ZIP", "x", recent);
    write_file(t / "A/FILES.BBS", "ONE.ZIP  one\r\n");
    write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
    const std::string added = "FIVE.ZIP  five, just uploaded\r\n";
    ASSERT_EQ(run_zorvane(t.path, {}, at_moment("read:2:1", t / "A/FILES.BBS", added)).exit_code, 0);
    EXPECT_EQ(read_file(t / "A/FILES.BBS"), "ONE.ZIP  one\r\n" + added);
    EXPECT_EQ(logged(t, "ZORVANE", "*"),
              std::vector<std::string>{"* Missing file noted: FIVE.ZIP  five, just uploaded"});
    EXPECT_TRUE(logged(t, "ZORVANE", "!").empty());
}

// A BBS writes an upload's file and then adds its line. Whatever the moment of the
// upload within the pass, the line is never dropped as a missing file's, and the file
// gets no entry of its own: the listing is read before the directory.
TEST(Company, AnUploadAtAnyMomentOfThePassKeepsItsLine)
{
    // Without WRITE the temporary listing is not synced and no lease is taken.
    for (const char* mode : {"WRITE\n", ""}) {
        for (const char* moment : {"read:1:1", "readdir", "read:2:1", "sync", "lease", "rename"}) {
            if (!*mode && (std::string(moment) == "sync" || std::string(moment) == "lease"))
                continue;
            SCOPED_TRACE(std::string(*mode ? "WRITE, " : "") + "uploaded at " + moment);
            temp_dir t;
            make_area(t, "A", 30, "kept");
            write_config(t, "ZORVANE", std::string(mode) + "NODUPE\nDIR 30 A\n");
            run_options opt = at_moment(moment, t / "A/FILES.BBS", upload);
            opt.env.push_back("MOMENT_UPLOAD=UPLOAD.ZIP");
            ASSERT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);
            EXPECT_TRUE(logged(t, "ZORVANE", "* Missing file: UPLOAD.ZIP").empty());
            EXPECT_TRUE(logged(t, "ZORVANE", "+ Adopted file: UPLOAD.ZIP").empty());
            // Only a WRITE pass that the upload's line meets at its swap leaves the listing.
            std::vector<std::string> left;
            if (*mode && std::string(moment) == "rename")
                left = {"! A\\FILES.BBS was opened for writing while it was being replaced and was left as it "
                        "was; the next run takes it."};
            EXPECT_EQ(logged(t, "ZORVANE", "!"), left);

            // After the next run the new listing names the upload once, by its line.
            ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
            std::string written = read_file(t / (*mode ? "A/FILES.BBS" : "A/FILES.NEW"));
            EXPECT_EQ(split_lines(written).size(), 22u) << written;
            EXPECT_NE(written.find(upload), std::string::npos) << written;
            EXPECT_EQ(written.find("UPLOAD.ZIP", written.find(upload) + 1), std::string::npos) << written;
        }
    }
}

// The listing rewritten in place while the copy reads it (an editor saving over it, a
// BBS changing a description), or after: what the copy read may be pieces of two
// listings, so no new listing is put in place.
TEST(Company, AListingRewrittenInPlaceDuringThePassIsLeftAsItWas)
{
    std::string listing;
    for (int i = 0; i < 3000; ++i)
        listing += "F" + std::to_string(i) + ".ZIP  the description of file " + std::to_string(i) + "\r\n";
    ASSERT_GT(listing.size(), 64u * 1024);  // the copy reads it in more than one piece
    std::string same_size = listing;
    same_size.replace(same_size.find("file 7\r"), 6, "FILE 7");
    const std::string added = "NEW.ZIP  put at the start\r\n";
    struct {
        const char* mode;
        const char* moment;
        const char* place;
        std::string text;
        std::string after;  // the listing after the run
    } cases[] = {
        {"WRITE\n", "read:2:2", "start", added, added + listing},
        {"", "read:2:2", "start", added, added + listing},
        {"WRITE\n", "read:2:2", "whole", same_size, same_size},
        {"WRITE\n", "sync", "whole", same_size, same_size},
        {"WRITE\n", "lease", "whole", same_size, same_size},
        {"", "read:2:3", "whole", same_size, same_size},  // as the copy ends: its last read finds nothing more
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + c.moment + " " + c.place);
        temp_dir t;
        write_file(t / "A/FILES.BBS", listing);
        for (int i = 0; i < 3000; ++i)
            write_file(t / ("A/F" + std::to_string(i) + ".ZIP"), "x", recent);
        write_config(t, "ZORVANE", std::string(c.mode) + "DIR 30 A\n");
        run_options opt = at_moment(c.moment, t / "A/FILES.BBS", c.text);
        opt.env.push_back(std::string("MOMENT_PLACE=") + c.place);
        ASSERT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);
        EXPECT_EQ(read_file(t / "A/FILES.BBS"), c.after);
        EXPECT_FALSE(file_exists(t / "A/FILES.NEW"));
        EXPECT_FALSE(file_exists(t / "A/ZORVANE.$$$"));
        EXPECT_EQ(logged(t, "ZORVANE", "!"),
                  std::vector<std::string>{*c.mode ? "! A\\FILES.BBS changed during the pass and was left as it was; "
                                                     "the next run takes it."
                                                   : "! A\\FILES.BBS changed during the pass, so A\\FILES.NEW was "
                                                     "not written; the next run writes it."});
        EXPECT_TRUE(logged(t, "ZORVANE", "#").empty());
    }
}

// An editor that replaces the listing by a rename at the last moment: its listing
// stands, and the new one is dropped.
TEST(Company, AListingReplacedByARenameAtTheLastMomentStands)
{
    const std::string left = " was left as it was; the next run takes it.";
    struct {
        const char* moment;
        std::string message;
    } cases[] = {
        {"sync", "! A\\FILES.BBS changed during the pass and" + left},
        {"lease", "! A\\FILES.BBS was replaced by another file during the pass and" + left},
        {"rename", "! A\\FILES.BBS was replaced by another file during the pass and" + left},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        temp_dir t;
        sample_area a = make_area(t, "A", 30, "kept");
        write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
        const std::string header = "  ---- edited by the sysop ----\r\n";
        run_options opt = at_moment(c.moment, t / "A/FILES.BBS", header);
        opt.env.push_back("MOMENT_PLACE=replace");
        ASSERT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);
        EXPECT_EQ(read_file(t / "A/FILES.BBS"), header + a.old_listing);
        EXPECT_FALSE(file_exists(t / "A/ZORVANE.$$$"));
        EXPECT_EQ(logged(t, "ZORVANE", "!"), std::vector<std::string>{c.message});
        EXPECT_TRUE(logged(t, "ZORVANE", "#").empty());
    }
}

// A listing shortened between the pass's two reads: the duplicates the first read found
// are at other places now, and dropping by them could lose a file's only line.
TEST(Company, AListingShortenedBetweenTheReadsLosesNoLine)
{
    temp_dir t;
    for (const char* name : {"ONE.ZIP", "TWO.ZIP"})
        write_file(t / ("A/" + std::string(name)), "x", recent);
    write_file(t / "A/FILES.BBS", "ONE.ZIP  one\r\nTWO.ZIP  two\r\nONE.ZIP  one again\r\n");
    write_config(t, "ZORVANE", "WRITE\nNODUPE\nDIR 30 A\n");
    const std::string shorter = "ONE.ZIP  one again\r\nTWO.ZIP  two\r\n";
    run_options opt = at_moment("read:2:1", t / "A/FILES.BBS", shorter);
    opt.env.push_back("MOMENT_PLACE=whole");
    ASSERT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);
    EXPECT_EQ(read_file(t / "A/FILES.BBS"), shorter);
    EXPECT_EQ(logged(t, "ZORVANE", "!"),
              std::vector<std::string>{
                  "! A\\FILES.BBS changed during the pass and was left as it was; the next run takes it."});
}

// A listing, temporary listing or new listing that is a symbolic link may point at any
// file of the host: the area is left as it was, the link too, and the lists show nothing
// of the file it points at.
TEST(Company, AnAreaFileThatIsASymbolicLinkIsNotFollowed)
{
    const std::string secret = "SECRET.ZIP  the password is swordfish\r\n";
    for (const char* mode : {"", "WRITE\n"}) {
        for (const char* name : {"FILES.BBS", "ZORVANE.$$$", "FILES.NEW"}) {
            SCOPED_TRACE(std::string(mode) + name);
            temp_dir t;
            make_area(t, "A", 30, "kept");
            write_file(t / "SECRET", secret);
            write_file(t / "A/SECRET.ZIP", "x", recent);
            std::remove((t / "A/" + std::string(name)).c_str());
            ASSERT_EQ(::symlink("../SECRET", (t / "A/" + std::string(name)).c_str()), 0);
            write_config(t, "ZORVANE", std::string(mode) + "ALLFILES ALL.TXT\nDIR 30 A\n");
            ASSERT_EQ(run_zorvane(t.path).exit_code, 0);

            EXPECT_EQ(read_file(t / "SECRET"), secret);
            struct stat st;
            ASSERT_EQ(::lstat((t / "A/" + std::string(name)).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            EXPECT_EQ(read_file(t / "ALL.TXT").find("swordfish"), std::string::npos);
            // With WRITE, FILES.NEW is no file of the pass: the area is worked.
            bool used = !(*mode && std::string(name) == "FILES.NEW");
            EXPECT_EQ(logged(t, "ZORVANE", "!"),
                      used ? std::vector<std::string>{"! A\\" + std::string(name) +
                                                      " is a symbolic link, so the directory is left as it was."}
                           : std::vector<std::string>{});
            EXPECT_EQ(logged(t, "ZORVANE", "#").empty(), used);
        }
    }
}

// An area another run is working on is left to it, and the lists show its listing as it
// stands: the other run replaces it in one step.
TEST(Company, TheListsShowAnAreaAnotherRunHoldsAsItStands)
{
    temp_dir t;
    write_file(t / "A/ONE.ZIP", "1", recent);
    write_file(t / "A/TWO.ZIP", "22", recent);
    write_file(t / "A/FILES.BBS", "ONE.ZIP  one\r\nGONE.ZIP  gone\r\n");
    write_config(t, "ZORVANE", "WRITE\nALLFILES ALL.TXT\nDIR 30 A\n");
    int held = ::open((t / "A").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);  // as another run holds it
    run_result r = run_zorvane(t.path);
    ::close(held);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(t / "A/FILES.BBS"), "ONE.ZIP  one\r\nGONE.ZIP  gone\r\n");
    EXPECT_EQ(logged(t, "ZORVANE", "!"),
              std::vector<std::string>{"! A\\: another run is working on this area. It is left to that run."});
    std::string list = read_file(t / "ALL.TXT");
    EXPECT_NE(list.find("ONE.ZIP"), std::string::npos) << list;
    EXPECT_NE(list.find("1 file, 1 byte"), std::string::npos) << list;
}

TEST(Company, AListingTheBbsStartsAtTheRenameIsNotReplaced)
{
    temp_dir t;
    write_file(t / "A/NEW.ZIP", "x", recent);
    write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
    run_result r = run_zorvane(t.path, {}, at_moment("rename", t / "A/FILES.BBS", upload));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(t / "A/FILES.BBS"), upload);
    EXPECT_EQ(read_file(t / "A/ZORVANE.$$$"), "NEW.ZIP       Description missing\r\n");
    EXPECT_EQ(r.err, "remove: No such file or directory\nrename: File exists\n");
    EXPECT_EQ(logged(t, "ZORVANE", "!"),
              (std::vector<std::string>{
                  "! Unable to open A\\FILES.BBS file...",
                  "! Unable to replace A\\FILES.BBS: File exists. The new listing waits as A\\ZORVANE.$$$.",
              }));
}

// The new listing, with what the pass took over from the listing under its lease, is
// on the disk before it takes the listing's name, and the directory after; also where
// the pass adopts nothing, and its new listing is on the disk before the lease.
TEST(Company, TheNewListingIsOnTheDiskBeforeItsRenameAndTheRenameAfter)
{
    const char* added = "ADDED.ZIP  appended as the lease was taken\r\n";
    struct {
        bool listing;       // the area has a listing before the run
        const char* added;  // what a BBS appends as the pass takes its lease, or nothing
        bool adopts;        // the area has a file to adopt
    } cases[] = {{true, nullptr, true}, {true, added, true}, {false, nullptr, true}, {true, added, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.listing ? "a listing" : "no listing") + (c.added ? ", lines added" : "") +
                     (c.adopts ? "" : ", nothing to adopt"));
        temp_dir t;
        sample_area a = make_area(t, "A", 30, "kept");
        if (!c.listing)
            std::remove((t / "A/FILES.BBS").c_str());
        if (!c.adopts)
            std::remove((t / "A/NEW.ZIP").c_str());
        write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
        run_options opt;
        if (c.added != nullptr)
            opt = at_moment("lease", t / "A/FILES.BBS", c.added);
        opt.env.push_back("LD_PRELOAD=" ZORVANE_MOMENTS);
        opt.env.push_back("MOMENT_TRACE=" + (t / "calls"));
        ASSERT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);
        ASSERT_EQ(read_file(t / "A/FILES.BBS").find("NEW.ZIP") != std::string::npos, c.adopts);
        if (c.added != nullptr) {
            ASSERT_NE(read_file(t / "A/FILES.BBS").find(c.added), std::string::npos);
        }

        const std::string trace = read_file(t / "calls");
        std::vector<std::string> calls = split_lines(trace);
        auto first = [&](const std::string& call) {
            auto at = std::find_if(calls.begin(), calls.end(), [&](const std::string& l) { return l.rfind(call, 0) == 0; });
            return static_cast<long>(at - calls.begin());
        };
        auto last = [&](const std::string& call) {
            long at = static_cast<long>(calls.size());
            for (long i = 0; i < static_cast<long>(calls.size()); ++i) {
                if (calls[static_cast<size_t>(i)].rfind(call, 0) == 0)
                    at = i;
            }
            return at;
        };
        long n = static_cast<long>(calls.size());
        // The swap: as the new listing's own rename where there was no listing, else the
        // rename that gives the new listing the kept name, then the exchange.
        long swap = c.listing ? first("rename .ZORVANE.$$$.") : first("rename ZORVANE.$$$ FILES.BBS");
        long synced_temp = last("fsync " + (t / "A/ZORVANE.$$$"));
        long synced_dir = last("fsync " + (t / "A"));
        ASSERT_LT(swap, n) << trace;
        EXPECT_LT(synced_temp, swap) << trace;
        EXPECT_LT(swap, synced_dir) << trace;
        EXPECT_LT(synced_dir, n) << trace;
        if (c.added != nullptr) {
            EXPECT_LT(first("lease " + (t / "A/FILES.BBS")), synced_temp) << trace;
        }
    }
}

TEST(Company, TheNewListingKeepsTheListingsOwnerGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another account needs root";
    const passwd* bbs = ::getpwnam("nobody");
    ASSERT_NE(bbs, nullptr);
    for (const char* mode : {"", "WRITE\n"}) {
        SCOPED_TRACE(*mode ? "WRITE" : "FILES.NEW");
        temp_dir t;
        make_area(t, "A", 30, "kept");
        ASSERT_EQ(::chown((t / "A/FILES.BBS").c_str(), bbs->pw_uid, bbs->pw_gid), 0);
        ASSERT_EQ(::chmod((t / "A/FILES.BBS").c_str(), 0640), 0);
        write_config(t, "ZORVANE", std::string(mode) + "DIR 30 A\n");
        ASSERT_EQ(run_zorvane(t.path).exit_code, 0);

        struct stat st;
        ASSERT_EQ(::stat((t / (*mode ? "A/FILES.BBS" : "A/FILES.NEW")).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, bbs->pw_uid);
        EXPECT_EQ(st.st_gid, bbs->pw_gid);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_TRUE(logged(t, "ZORVANE", "!").empty());
    }
}

TEST(Company, ARunThatCannotKeepTheOwnerSaysSo)
{
    run_options as;
    const passwd* pw = as_unprivileged(as);
    if (pw == nullptr)
        GTEST_SKIP() << "needs root and an unprivileged user to run the program as";
    temp_dir t;
    make_area(t, "A", 30, "kept");
    ASSERT_EQ(::chmod((t / "A/FILES.BBS").c_str(), 0664), 0);
    for (const std::string& dir : {t.path, t / "A"})
        ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    write_config(t, "ZORVANE", "DIR 30 A\n");
    run_result r = run_zorvane(t.path, {}, as);
    if (r.exit_code == 127 && r.out.empty())
        GTEST_SKIP() << "the program cannot be run as an unprivileged user from where it was built";
    EXPECT_EQ(r.exit_code, 0);

    struct stat st;
    ASSERT_EQ(::stat((t / "A/FILES.NEW").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, pw->pw_uid);
    EXPECT_EQ(st.st_mode & 07777, 0664u);  // what can be kept is kept
    const group* gr = ::getgrgid(st.st_gid);
    ASSERT_NE(gr, nullptr);
    EXPECT_EQ(logged(t, "ZORVANE", "!"),
              std::vector<std::string>{"! The new listing A\\FILES.NEW belongs to user " + std::string(pw->pw_name) +
                                       ", group " + gr->gr_name +
                                       ", not to user root, group root as A\\FILES.BBS does: only root can keep a "
                                       "listing's owner."});
}

namespace {

// A BBS that holds the listing open as it writes a line in two pieces: `first` as soon
// as the upload is in, `rest` `after_ms` later, when the caller has typed it. A process
// of its own, as a BBS is: the test's, beside the program's.
struct slow_writer {
    int fd = -1;
    std::thread later;

    // An editor that saves in place (`anew`) empties the file first.
    slow_writer(const std::string& listing, const std::string& first, const std::string& rest, int after_ms,
                bool anew = false)
    {
        fd = ::open(listing.c_str(), O_WRONLY | O_CLOEXEC | (anew ? O_CREAT | O_TRUNC : O_APPEND), 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
        later = std::thread([this, rest, after_ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
            EXPECT_EQ(::write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
            ::close(fd);
        });
    }
    ~slow_writer() { later.join(); }
};

const std::string newtool = "NEWTOOL.ZIP   ";
const std::string newtool_desc = "Great tool for DOS, version 2\r\n";

}  // namespace

// A BBS writes an upload's name as soon as the file is in and its description once the
// caller has typed it, into the listing it holds open. A WRITE run in between leaves the
// line open where the lease shows a writer at work, so that the description joins it, and
// puts the adopted entries above it; a last line without a line end that no program is
// writing is ended, as ever.
TEST(Company, ALineItsWriterHasNotFinishedStaysOneLine)
{
    const std::string line = newtool + newtool_desc;
    const std::string held = "! A\\FILES.BBS is open for writing in another program and was left as it was; the next "
                             "run takes it.";
    struct {
        const char* how;
        int writes_after_ms;  // the writer in the test writes the rest this much later; 0: it does not hold the listing
        const char* moment;   // or the moments library writes it then
        bool write;
        std::string after;    // what the listing ends in after the run
        bool left;            // the listing is left for the next run
    } cases[] = {
        {"held across the pass", 300, nullptr, true, line + "NEW.ZIP       Description missing\r\n", false},
        {"held past the end of the run", 2500, nullptr, true, line, true},
        {"written between the copy and the check", 0, "lease", true, line + "NEW.ZIP       Description missing\r\n",
         false},
        // A writer that begins the line during the pass, closes the listing, and opens it
        // once more to finish it: the line stays open, last, and the rest joins it.
        {"begun during the pass, finished after it", 0, "lease", true,
         "NEW.ZIP       Description missing\r\n" + line, false},
        // No program writes to the listing: its last line is ended, as any line is.
        {"never finished", 0, nullptr, true, newtool + "\r\nNEW.ZIP       Description missing\r\n", false},
        {"never finished, without WRITE", 0, nullptr, false, newtool + "\r\nNEW.ZIP       Description missing\r\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        temp_dir t;
        sample_area a = make_area(t, "A", 30, "kept");
        write_file(t / "A/NEWTOOL.ZIP", "a new tool", recent);
        const std::string listing = t / "A/FILES.BBS";
        write_config(t, "ZORVANE", std::string(c.write ? "WRITE\n" : "") + "NODUPE\nDIR 30 A\n");
        // Where the line is begun during the pass, the test finishes it after the run.
        bool begun_late = std::string(c.how).rfind("begun", 0) == 0;
        run_options opt;
        if (c.moment != nullptr)
            opt = at_moment(c.moment, listing, begun_late ? newtool : newtool_desc);
        std::unique_ptr<slow_writer> writer;
        if (c.writes_after_ms > 0)
            writer = std::make_unique<slow_writer>(listing, newtool, newtool_desc, c.writes_after_ms);
        else
            write_file(listing, a.old_listing + (begun_late ? "" : newtool));
        ASSERT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);
        writer.reset();
        if (begun_late)
            slow_writer(listing, newtool_desc, "", 0);

        std::string got = read_file(c.write ? listing : t / "A/FILES.NEW");
        if (c.left) {
            EXPECT_EQ(got, a.old_listing + line);
            EXPECT_EQ(logged(t, "ZORVANE", "!"), std::vector<std::string>{held});
        } else {
            std::string kept = a.new_listing.substr(0, a.new_listing.find("NEW.ZIP"));
            EXPECT_EQ(got, kept + c.after);
            EXPECT_TRUE(logged(t, "ZORVANE", "!").empty());
        }
        EXPECT_TRUE(logged(t, "ZORVANE", "+ Adopted file: NEWTOOL.ZIP").empty());
        // The next run keeps the line whole.
        if (c.write) {
            ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
            EXPECT_NE(read_file(listing).find(c.left ? line : c.after), std::string::npos);
        }
    }
}

// An editor saves the listing in place: it empties it, writes its first 4 KiB, and the
// rest a moment later. A WRITE run that reads the listing in between is not misled into
// taking the rest for lines appended: it works the listing whole once the save is done,
// and adopts no file that the rest names.
TEST(Company, AListingAnEditorSavesInPlaceIsNeverCut)
{
    temp_dir t;
    std::string listing;
    for (int i = 0; i < 300; ++i) {
        std::string name = "F" + std::to_string(i) + ".ZIP";
        listing += name + "  the description of file " + std::to_string(i) + ", as the sysop wrote it\r\n";
        write_file(t / ("A/" + name), "x", recent);
    }
    write_file(t / "A/NEW.ZIP", "x", recent);
    const size_t block = 4096;
    ASSERT_NE(listing[block - 1], '\n');  // the first block ends inside a line
    write_config(t, "ZORVANE", "WRITE\nNODUPE\nDIR 30 A\n");
    write_file(t / "A/FILES.BBS", listing);
    {
        slow_writer editor(t / "A/FILES.BBS", listing.substr(0, block), listing.substr(block), 300, true);
        ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
    }
    EXPECT_EQ(read_file(t / "A/FILES.BBS"), listing + "NEW.ZIP       Description missing\r\n");
    EXPECT_EQ(logged(t, "ZORVANE", "+"), std::vector<std::string>{"+ Adopted file: NEW.ZIP"});
    EXPECT_TRUE(logged(t, "ZORVANE", "*").empty());
    EXPECT_TRUE(logged(t, "ZORVANE", "!").empty());
}

// Lines the BBS appends during the pass stay with the entry they carry on: above the
// adopted entries, which go above a section for the staff, so that callers see them.
TEST(Company, LinesTheBbsAddsDuringThePassStayWithTheirEntry)
{
    const std::string more = "              more about the upload\r\n";
    const std::string staff = "@ For the sysop only\r\nSYSOP.ZIP  the sysop's tools\r\n";
    const std::string adopted = "NEW.ZIP       Description missing\r\n";
    struct {
        const char* how;
        std::string end;    // the listing's end before the run
        std::string added;  // what the BBS appends as the pass takes its lease
        std::string after;  // the listing's end after the run
    } cases[] = {
        {"a continuation line", upload, more, upload + more + adopted},
        {"an upload and its continuation line", "", upload + more, upload + more + adopted},
        {"below a section for the staff", staff, upload + more, adopted + staff + upload + more},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        temp_dir t;
        sample_area a = make_area(t, "A", 30, "kept");
        write_file(t / "A/UPLOAD.ZIP", "x", recent);
        if (c.end == staff)
            write_file(t / "A/SYSOP.ZIP", "x", recent);
        write_file(t / "A/FILES.BBS", a.old_listing + c.end);
        write_config(t, "ZORVANE", "WRITE\nNODUPE\nDIR 30 A\n");
        ASSERT_EQ(run_zorvane(t.path, {}, at_moment("lease", t / "A/FILES.BBS", c.added)).exit_code, 0);
        std::string kept = a.new_listing.substr(0, a.new_listing.find(adopted));
        std::string got = read_file(t / "A/FILES.BBS");
        EXPECT_EQ(got.substr(std::min(got.size(), kept.size())), c.after);
        EXPECT_EQ(got.substr(0, kept.size()), kept);
        EXPECT_TRUE(logged(t, "ZORVANE", "!").empty());
    }
}

// Every way out of the swap keeps what a BBS wrote: where the swap is undone for a file
// an editor renamed over the listing while a second node wrote to the new listing;
// where the file system cannot swap, or give a file a second name; where no lease can
// be had, and the disk is full as the lines written meanwhile are added; where putting
// the editor's file back fails at first. Unwatched, the run puts the adopted entry above
// the last entry, to which a BBS may be adding a continuation line.
TEST(Company, EveryWayOutOfTheSwapKeepsWhatAWriterWrote)
{
    if (!file_exists(strace))
        GTEST_SKIP() << "needs strace";
    const std::string header = "  ---- edited by the sysop ----\r\n";
    const std::string replaced = "! A\\FILES.BBS was replaced by another file during the pass and was left as it was; "
                                 "the next run takes it.";
    const std::string opened = "! A\\FILES.BBS was opened for writing while it was being replaced and was left as it "
                               "was; the next run takes it.";
    enum after { new_and_upload, edited_and_upload, old_and_upload, unwatched_and_upload, unwatched };
    struct {
        const char* how;
        std::vector<std::string> env;     // the moments library's
        std::vector<std::string> inject;  // strace's faults
        after got;                        // the listing after the run; the next run adds the upload to a new listing
        std::vector<std::string> said;    // the "! " lines, each by its beginning
    } cases[] = {
        {"undone while a second node writes",
         {"MOMENT_AT=rename", "MOMENT_PLACE=replace", "MOMENT_TEXT=" + header, "MOMENT_ALSO_AT=swapped",
          "MOMENT_ALSO_TEXT=" + upload},
         {},
         edited_and_upload,
         {replaced}},
        {"no swap", {"MOMENT_AT=rename", "MOMENT_TEXT=" + upload}, {"renameat2:error=EINVAL"}, new_and_upload, {}},
        {"no swap and no second name, a writer in its open",
         {"MOMENT_AT=rename", "MOMENT_TEXT=" + upload},
         {"renameat2:error=EINVAL:when=2", "linkat:error=EPERM"},
         old_and_upload,
         {opened}},
        {"no lease", {"MOMENT_NO_LEASE=1", "MOMENT_AT=rename", "MOMENT_TEXT=" + upload}, {}, unwatched_and_upload, {}},
        {"no lease, and the disk full",
         {"MOMENT_NO_LEASE=1", "MOMENT_AT=rename", "MOMENT_TEXT=" + upload},
         {"fallocate:error=ENOSPC"},
         unwatched,
         {"! Unable to add to A\\FILES.BBS what another program wrote to the listing it replaced: No space left on "
          "device. It waits as A\\.ZORVANE.$$$."}},
        {"putting back fails at first",
         {"MOMENT_AT=rename", "MOMENT_PLACE=replace", "MOMENT_TEXT=" + header, "MOMENT_ALSO_AT=swapped",
          "MOMENT_ALSO_TEXT=" + upload},
         {"renameat2:error=EIO:when=3"},
         edited_and_upload,
         {"! Unable to put the file that had the name A\\FILES.BBS back in place: Input/output error. The new "
          "listing stands; the other file waits as A\\.ZORVANE.$$$.",
          replaced}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        temp_dir t;
        sample_area a = make_area(t, "A", 30, "kept");
        write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
        write_file(t / "NEXT.CFG", crlf("LOG NEXT.LOG\nQUIET\nWRITE\nDIR 30 A\n"));
        std::vector<std::string> env = c.env;
        env.push_back("MOMENT_UPLOAD=UPLOAD.ZIP");
        ASSERT_EQ(run_zorvane(t.path, {}, faulted(t / "A/FILES.BBS", env, c.inject)).exit_code, 0);

        std::vector<std::string> said = logged(t, "ZORVANE", "!");
        ASSERT_EQ(said.size(), c.said.size()) << read_file(t / "ZORVANE.LOG");
        for (size_t i = 0; i < said.size(); ++i)
            EXPECT_EQ(said[i].rfind(c.said[i], 0), 0u) << said[i];
        const std::string adopted = "NEW.ZIP       Description missing\r\n";
        const size_t at = a.new_listing.find(adopted);
        const size_t last = a.new_listing.rfind("\r\n", at - 3) + 2;
        const std::string above = a.new_listing.substr(0, last) + adopted + a.new_listing.substr(last, at - last);
        const std::string after[] = {a.new_listing + upload, header + a.old_listing + upload, a.old_listing + upload,
                                     above + upload, above};
        EXPECT_EQ(read_file(t / "A/FILES.BBS"), after[c.got]);
        // What the run left behind, the next run finishes.
        ASSERT_EQ(run_zorvane(t.path, {"NEXT.CFG"}).exit_code, 0);
        std::string got = read_file(t / "A/FILES.BBS");
        EXPECT_EQ(got, c.got == unwatched ? above + upload : after[c.got]);
        EXPECT_TRUE(hidden_in(t / "A").empty());
    }
}

// A run as another account than the listings' owner can hold no lease on them, so a
// line a BBS holding one open writes would be lost; nor can it give a new listing their
// owner, so the BBS might no longer write to it. It replaces none of them: each new
// listing is written beside its listing, and the log says so once for their owner.
TEST(Company, ARunThatCannotProtectTheListingsWritesBesideThem)
{
    run_options as;
    const passwd* pw = as_unprivileged(as);
    if (pw == nullptr)
        GTEST_SKIP() << "needs root and an unprivileged user to run the program as";
    temp_dir t;
    sample_area a = make_area(t, "A", 30, "kept");
    sample_area b = make_area(t, "B", 30, "kept");
    for (const std::string& dir : {t.path, t / "A", t / "B"})
        ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    for (const char* listing : {"A/FILES.BBS", "B/FILES.BBS"})
        ASSERT_EQ(::chmod((t / listing).c_str(), 0664), 0);
    write_config(t, "ZORVANE", "WRITE\nDIR 30 A\nDIR 30 B\n");
    run_result r = run_zorvane(t.path, {}, as);
    if (r.exit_code == 127 && r.out.empty())
        GTEST_SKIP() << "the program cannot be run as an unprivileged user from where it was built";
    ASSERT_EQ(r.exit_code, 0);

    for (const sample_area* s : {&a, &b}) {
        EXPECT_EQ(read_file(t / s->rel + "/FILES.BBS"), s->old_listing);
        EXPECT_EQ(read_file(t / s->rel + "/FILES.NEW"), s->new_listing);
    }
    EXPECT_EQ(logged(t, "ZORVANE", "!"),
              std::vector<std::string>{"! The listings of user root are not replaced: this run, as user " +
                                       std::string(pw->pw_name) +
                                       ", can hold no lease on them, which keeps what a BBS holding one open writes, and "
                                       "cannot give a new listing their owner. Each new listing is written beside its "
                                       "listing (FILES.NEW); run the program as root."});
    EXPECT_EQ(logged(t, "ZORVANE", "#"), (std::vector<std::string>{"# Writing A\\ZORVANE.$$$ to A\\FILES.NEW.",
                                                                   "# Writing B\\ZORVANE.$$$ to B\\FILES.NEW."}));

    // A listing whose name is the one beside it is left as it was.
    ASSERT_EQ(::unlink((t / "A/FILES.NEW").c_str()), 0);  // the run's, which it could replace
    write_file(t / "A/FILES.NEW", a.old_listing);
    write_config(t, "ZORVANE", "FILE FILES.NEW\nWRITE\nDIR 30 A\n");
    ASSERT_EQ(run_zorvane(t.path, {}, as).exit_code, 0);
    EXPECT_EQ(read_file(t / "A/FILES.NEW"), a.old_listing);
    std::vector<std::string> said = logged(t, "ZORVANE", "!");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], "! A\\FILES.NEW was left as it was: it is not replaced, and the new listing cannot be written "
                       "beside it, under its own name.");
}

// The listing a BBS's account may write by an access control list keeps it when it is
// replaced, and so its other extended attributes; a listing without one gets none from
// its directory's default list.
TEST(Company, AReplacedListingKeepsItsAccessListAndItsAttributes)
{
    const char* setfacl = "/usr/bin/setfacl";
    const char* getfacl = "/usr/bin/getfacl";
    if (!file_exists(setfacl) || unprivileged_user() < 0)
        GTEST_SKIP() << "needs setfacl (Debian's acl) and an unprivileged user";
    for (bool by_default : {false, true}) {
        SCOPED_TRACE(by_default ? "the directory's default list" : "the listing's own list");
        temp_dir t;
        sample_area a = make_area(t, "A", 30, "kept");
        const std::string listing = t / "A/FILES.BBS";
        const std::string note = "kept by the sysop";
        ASSERT_EQ(::setxattr(listing.c_str(), "user.note", note.data(), note.size(), 0), 0);
        if (by_default)
            ASSERT_EQ(run_program(setfacl, t.path, {"-d", "-m", "u:nobody:rw", t / "A"}).exit_code, 0);
        else
            ASSERT_EQ(run_program(setfacl, t.path, {"-m", "u:nobody:rw", listing}).exit_code, 0);
        const std::string access = run_program(getfacl, t.path, {"--omit-header", listing}).out;
        ASSERT_EQ(access.find("user:nobody:rw-") != std::string::npos, !by_default) << access;
        write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
        ASSERT_EQ(run_zorvane(t.path).exit_code, 0);

        ASSERT_EQ(read_file(listing), a.new_listing);
        EXPECT_EQ(run_program(getfacl, t.path, {"--omit-header", listing}).out, access);
        std::string value(64, '\0');
        ssize_t n = ::getxattr(listing.c_str(), "user.note", value.data(), value.size());
        ASSERT_GE(n, 0);
        EXPECT_EQ(value.substr(0, static_cast<size_t>(n)), note);
        EXPECT_TRUE(logged(t, "ZORVANE", "!").empty());
    }
}

// An area whose listing another program holds open for writing waits for the end of the
// run, where all such areas are waited for together, once, and tried again; it keeps its
// place in the lists, and one still held is said once, where it is left.
TEST(Company, ListingsHeldOpenAreTriedAgainAtTheEndOfTheRun)
{
    temp_dir t;
    sample_area a = make_area(t, "A", 30, "kept");
    sample_area b = make_area(t, "B", 30, "kept");
    sample_area c = make_area(t, "C", 30, "kept");
    write_config(t, "ZORVANE", "WRITE\nALLFILES ALL.TXT\nDIR 30 A\nDIR 30 B\nDIR 30 C\n");
    {
        slow_writer closes_soon(t / "B/FILES.BBS", "", upload, 300);
        slow_writer holds_on(t / "C/FILES.BBS", "", upload, 2500);
        ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
    }
    std::string b_listing = b.new_listing;
    b_listing.insert(b_listing.find("NEW.ZIP"), upload);
    EXPECT_EQ(read_file(t / "A/FILES.BBS"), a.new_listing);
    EXPECT_EQ(read_file(t / "B/FILES.BBS"), b_listing);
    EXPECT_EQ(read_file(t / "C/FILES.BBS"), c.old_listing + upload);

    std::vector<std::string> log = log_findings(t / "ZORVANE.LOG");
    // Where the `n`-th of the lines `line` stands; each area logs the same missing files.
    auto at = [&](const std::string& line, int n = 0) {
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i] == line && n-- == 0)
                return static_cast<long>(i);
        }
        return static_cast<long>(log.size());
    };
    EXPECT_LT(at("# Writing A\\ZORVANE.$$$ to A\\FILES.BBS."), at("* Missing file: F2.ZIP  gone", 1));
    EXPECT_GT(at("# Writing B\\ZORVANE.$$$ to B\\FILES.BBS."), at("* Missing file: F29.ZIP  gone", 2));
    EXPECT_EQ(lines_with(log, "!"), std::vector<std::string>{"! C\\FILES.BBS is open for writing in another program "
                                                             "and was left as it was; the next run takes it."});
    std::string list = read_file(t / "ALL.TXT");
    EXPECT_LT(list.find("A\\\r\n"), list.find("B\\\r\n"));
    EXPECT_LT(list.find("B\\\r\n"), list.find("C\\\r\n"));
}

// A listing whose lines end in a CR alone gets lines appended during the pass in the
// same way: each stays a line of its own, with CR LF as every line written.
TEST(Company, LinesAddedToAListingOfCrLineEndsStayLines)
{
    temp_dir t;
    for (const char* name : {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP"})
        write_file(t / ("A/" + std::string(name)), "x", recent);
    write_file(t / "A/FILES.BBS", "ONE.ZIP  one\rTWO.ZIP  two\r");
    write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
    run_options opt = at_moment("lease", t / "A/FILES.BBS", "UPLOAD.ZIP  the upload\rFOUR.ZIP  four\r");
    opt.env.push_back("MOMENT_UPLOAD=UPLOAD.ZIP");
    ASSERT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);
    EXPECT_EQ(read_file(t / "A/FILES.BBS"), "ONE.ZIP  one\r\nTWO.ZIP  two\r\nUPLOAD.ZIP  the upload\r\nFOUR.ZIP  four\r\n"
                                            "THREE.ZIP     Description missing\r\n");
}
