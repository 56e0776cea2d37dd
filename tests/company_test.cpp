// The program is never alone on a BBS host: another run may be working on the same
// areas, and the BBS adds lines to the listings at any hour. Whatever they do and
// whenever they do it, no listing and no line of one is lost.
#include <gtest/gtest.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "harness.h"
#include "sample_area.h"

namespace {

// Writes NAME.CFG, whose log is NAME.LOG.
void write_config(const temp_dir& t, const std::string& name, const std::string& lines)
{
    write_file(t / name + ".CFG", crlf("LOG " + name + ".LOG\nNEWLOG\nQUIET\nMISSING\nADOPT\n" + lines));
}

std::vector<std::string> logged(const temp_dir& t, const std::string& name, const std::string& prefix)
{
    return lines_with(log_lines(t / name + ".LOG"), prefix);
}

// A run with the moments library preloaded: at `moment` ("sync" or "rename") the
// listing `file` gets `text`, as the BBS would add it.
run_options at_moment(const std::string& moment, const std::string& file, const std::string& text)
{
    run_options opt;
    opt.env = {"LD_PRELOAD=" ZORVANE_MOMENTS, "MOMENT_AT=" + moment, "MOMENT_FILE=" + file, "MOMENT_TEXT=" + text};
    return opt;
}

const std::string upload = "UPLOAD.ZIP    uploaded while the run was working\r\n";

}  // namespace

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
// is never lost: it is carried over to the new listing, or the listing is left as it was
// for the next run.
TEST(Company, AWriterAtAnyMomentOfAWritePassLosesNothing)
{
    const std::string for_next = " was left as it was; the next run takes it.";
    const std::string held = "! A\\FILES.BBS is open for writing in another program and" + for_next;
    const std::string opened = "! A\\FILES.BBS was opened for writing while it was being replaced and" + for_next;
    enum outcome { copied, carried, left };
    struct {
        const char* moment;
        int hold_ms;          // how long the writer holds the listing open
        outcome got;          // the line copied or carried over to the new listing, or the listing left
        std::string message;  // the one "! " line, if any
    } cases[] = {
        {"read:2:1", 0, copied, ""},  // appended while the copy reads: the copy has it
        {"sync", 0, carried, ""},     // after the copy: carried over
        {"lease", 0, carried, ""},    // just before the check
        {"rename", 0, left, opened},  // between the check and the swap: the writer waits
        {"read:2:1", 100, carried, ""},  // open across the check for a moment: waited for
        {"lease", 100, carried, ""},
        {"sync", 3000, left, held},  // open for longer than the pass waits
        {"rename", 100, left, opened},
    };
    auto expected = [&](const sample_area& a, outcome got) {
        std::string with_upload = a.new_listing;
        with_upload.insert(with_upload.find("NEW.ZIP"), upload);
        return got == copied ? with_upload : (got == carried ? a.new_listing : a.old_listing) + upload;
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

        EXPECT_EQ(read_file(listing), expected(a, c.got));
        EXPECT_FALSE(file_exists(t / "A/ZORVANE.$$$"));
        EXPECT_EQ(logged(t, "ZORVANE", "!"),
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        EXPECT_EQ(logged(t, "ZORVANE", "#").size(), c.got == left ? 0u : 1u);
        expect_files_stay(t, a);

        // The next run keeps the upload's line, once.
        ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
        EXPECT_EQ(read_file(listing), expected(a, c.got == left ? copied : c.got));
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

TEST(Company, TheNewListingIsOnTheDiskBeforeItsRenameAndTheRenameAfter)
{
    temp_dir t;
    sample_area a = make_area(t, "A", 30, "kept");
    write_config(t, "ZORVANE", "WRITE\nDIR 30 A\n");
    run_options opt;
    opt.env = {"LD_PRELOAD=" ZORVANE_MOMENTS, "MOMENT_TRACE=" + (t / "calls")};
    ASSERT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);
    ASSERT_EQ(read_file(t / "A/FILES.BBS"), a.new_listing);

    std::vector<std::string> calls = split_lines(read_file(t / "calls"));
    auto at = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    auto synced_temp = at("fsync " + (t / "A/ZORVANE.$$$"));
    auto renamed = at("rename ZORVANE.$$$ FILES.BBS");
    auto synced_dir = at("fsync " + (t / "A"));
    ASSERT_LT(renamed, static_cast<long>(calls.size())) << read_file(t / "calls");
    EXPECT_LT(synced_temp, renamed) << read_file(t / "calls");
    EXPECT_LT(renamed, synced_dir) << read_file(t / "calls");
    EXPECT_LT(synced_dir, static_cast<long>(calls.size())) << read_file(t / "calls");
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
    as.user = unprivileged_user();
    if (as.user < 0)
        GTEST_SKIP() << "needs root and an unprivileged user to run the program as";
    const passwd* pw = ::getpwuid(static_cast<uid_t>(as.user));
    ASSERT_NE(pw, nullptr);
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
    EXPECT_EQ(logged(t, "ZORVANE", "!"),
              std::vector<std::string>{"! The new listing A\\FILES.NEW belongs to user " +
                                       std::to_string(st.st_uid) + ", group " + std::to_string(st.st_gid) +
                                       ", not to user 0, group 0 as A\\FILES.BBS does: only root can keep a "
                                       "listing's owner."});
}
