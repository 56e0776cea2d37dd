#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "dos/fd.h"
#include "harness.h"
#include "lists/format.h"

namespace fs = std::filesystem;

namespace {

std::time_t local_time(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The lines of a list that begin with `prefix`.
std::vector<std::string> list_lines(const std::string& list, const std::string& prefix)
{
    return lines_with(split_lines(list), prefix);
}

// A run over areas in a temporary directory, aged against a log dated `ref`.
struct lists_test {
    temp_dir t;
    std::time_t before = 0, after = 0;  // the clock around the last run

    run_result run(const std::string& cfg_lines, std::time_t ref = local_noon(2024, 3, 27),
                   const run_options& opt = {})
    {
        write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nNEWLOG\n" + cfg_lines));
        write_file(t / "ZORVANE.LOG", "", ref);
        before = std::time(nullptr);
        run_result r = run_zorvane(t.path, {}, opt);
        after = std::time(nullptr);
        return r;
    }
    std::vector<std::string> log() const { return log_lines(t / "ZORVANE.LOG"); }
    std::string file(const std::string& rel) const { return read_file(t / rel); }
    // A list the last run wrote, with the time it was made fixed.
    std::string list(const std::string& rel) const { return made_fixed(file(rel), before, after); }
    // The names in a directory that begin with a dot: temporary files left behind.
    std::vector<std::string> hidden(const std::string& rel) const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(t / rel)) {
            if (e.path().filename().string()[0] == '.')
                out.push_back(e.path().filename().string());
        }
        return out;
    }
};

// Two areas: A with a title, a header, a duplicate, a missing file, continuation lines
// (one of them empty, one all blanks), a file listed in lower case, an unlisted file
// and an old one; B without a title.
void make_two_areas(const temp_dir& t)
{
    write_file(t / "A/FILES.BBS", crlf("  ---- Utilities ----\n"
                                       "\n"
                                       "TOOLS.ZIP     Tools, release 1\n"
                                       "tools.zip     Tools, release 2\n"
                                       "              with a manual\n"
                                       "\n"
                                       "              \n"
                                       "GONE.ZIP      A deleted file\n"
                                       "              its second line\n"
                                       "README.TXT    About this area\n"));
    write_file(t / "A/TOOLS.ZIP", "tools!", local_noon(2024, 3, 20));
    write_file(t / "A/readme.txt", std::string(812, 'r'), local_noon(2023, 11, 2));
    write_file(t / "A/NEWUP.ZIP", std::string(11, 'n'), local_noon(2024, 3, 25));
    write_file(t / "B/FILES.BBS", crlf("X.ZIP  x desc\n"));
    write_file(t / "B/X.ZIP", "x", local_noon(2024, 3, 10));
}

const std::string two_areas_cfg = "DIR 30 Utilities for DOS A\nDIR 30 B\n";

// The beginning of a master list without a board's name.
const std::string made_head = std::string(made_fixed_text) + "\n\n";

const std::string area_a_head = "Utilities for DOS\n"
                                "=================\n"
                                "  ---- Utilities ----\n"
                                "\n";
const std::string tools_entry = list_row("TOOLS.ZIP", "6", "2024-03-20", "Tools, release 2\nwith a manual");
// Shown as the directory spells it.
const std::string readme_entry = list_row("readme.txt", "812", "2023-11-02", "About this area");
const std::string newup_entry = list_row("NEWUP.ZIP", "11", "2024-03-25", "Description missing");
const std::string area_b = "B\\\n"
                           "==\n" +
                           list_row("X.ZIP", "1", "2024-03-10", "x desc") +
                           "\n"
                           "1 file, 1 byte\n"
                           "\n";

}  // namespace

TEST(Lists, TheMasterListShowsTheListingThatStandsAfterThePass)
{
    struct {
        const char* switches;
        std::string area_a;  // the entries and the count line
        const char* total;
    } cases[] = {
        {"", tools_entry + readme_entry + "\n2 files, 818 bytes\n", "Total: 3 files, 819 bytes in 2 areas"},
        // Without WRITE the listing is left as it was: the adopted file is only in FILES.NEW.
        {"ADOPT\nNODUPE\nMISSING\n", tools_entry + readme_entry + "\n2 files, 818 bytes\n",
         "Total: 3 files, 819 bytes in 2 areas"},
        {"WRITE\nADOPT\nNODUPE\nMISSING\n", tools_entry + readme_entry + newup_entry + "\n3 files, 829 bytes\n",
         "Total: 4 files, 830 bytes in 2 areas"},
        // An aged-out file is gone from the list with the file.
        {"WRITE\nKILLOLD\n", tools_entry + "\n1 file, 6 bytes\n", "Total: 2 files, 7 bytes in 2 areas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switches);
        lists_test l;
        make_two_areas(l.t);
        run_result r = l.run(std::string(c.switches) + "ALLFILES ALL.TXT\n" + two_areas_cfg);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(l.list("ALL.TXT"), crlf(made_head + area_a_head + c.area_a + "\n" + area_b + c.total + "\n"));
        std::string counts = std::string(c.total).substr(7);
        EXPECT_EQ(lines_with(l.log(), "~ ALLFILES"),
                  std::vector<std::string>{"~ ALLFILES list written to ALL.TXT: " + counts + "."});
        EXPECT_TRUE(l.hidden(".").empty());
    }
}

TEST(Lists, NewFilesCountRealCalendarDaysBackFromTheReferenceDate)
{
    lists_test l;
    make_two_areas(l.t);
    // The first day of a week back from 27 March, just after it begins, and the day
    // before it, just before it ends.
    write_file(l.t / "A/TOOLS.ZIP", "tools!", local_time(2024, 3, 20, 0, 0, 30));
    write_file(l.t / "A/OLD.ZIP", "old", local_time(2024, 3, 19, 23, 59, 30));
    write_file(l.t / "A/FILES.BBS", l.file("A/FILES.BBS") + crlf("OLD.ZIP       the day before\n"));
    ASSERT_EQ(l.run("NEWFILES 7 NEW.TXT\nDIR 0 Utilities for DOS A\nDIR 0 B\n").exit_code, 0);
    // B has no new file and is left out.
    EXPECT_EQ(l.list("NEW.TXT"), crlf(std::string(made_fixed_text) +
                                      "\n"
                                      "New files since 2024-03-20\n"
                                      "\n" +
                                      area_a_head + tools_entry +
                                      "\n"
                                      "1 file, 6 bytes\n"
                                      "\n"
                                      "Total: 1 file, 6 bytes in 1 area\n"));
    EXPECT_EQ(lines_with(l.log(), "~ NEWFILES"),
              std::vector<std::string>{"~ NEWFILES list written to NEW.TXT: 1 file, 6 bytes in 1 area."});

    struct {
        std::time_t ref;
        const char* days;
        const char* since;
    } firsts[] = {
        {local_noon(2024, 3, 5), "7", "2024-02-27"},  // a leap year's February
        {local_noon(2023, 3, 5), "7", "2023-02-26"},
        {local_noon(2024, 1, 3), "5", "2023-12-29"},  // across New Year
        {local_noon(2024, 3, 27), "0", "2024-03-27"},
        {local_noon(2024, 3, 27), "366", "2023-03-27"},
    };
    for (const auto& f : firsts) {
        ASSERT_EQ(l.run(std::string("NEWFILES ") + f.days + " NEW.TXT\nDIR 0 B\n", f.ref).exit_code, 0);
        std::vector<std::string> lines = split_lines(l.list("NEW.TXT"));
        lines.resize(3);
        EXPECT_EQ(lines, (std::vector<std::string>{made_fixed_text, std::string("New files since ") + f.since, ""}));
    }
}

TEST(Lists, TheListsOwnFilesAreNoFilesOfAnArea)
{
    lists_test l;
    // The area's listing names the list, for callers to download it.
    write_file(l.t / "AREA/FILES.BBS", crlf("ALLFILES.TXT  All the files of this BBS\nA.ZIP         a\n"));
    write_file(l.t / "AREA/A.ZIP", "a", local_noon(2024, 3, 20));
    // A file of that name in another area is that area's file.
    write_file(l.t / "OTHER/ALLFILES.TXT", "theirs", local_noon(2024, 3, 20));
    // The list reached by another spelling of the area's path.
    const std::string cfg = "WRITE\nKILLOLD\nADOPT\nMISSING\nALLFILES area\\..\\Area\\allfiles.txt\n"
                            "DIR 30 AREA\nDIR 30 OTHER\n";
    ASSERT_EQ(l.run(cfg).exit_code, 0);
    ASSERT_TRUE(file_exists(l.t / "AREA/allfiles.txt"));
    // Only OTHER's file of that name is adopted; the line naming the list, which is
    // not there before the run's end, is no line of a missing file.
    EXPECT_EQ(lines_with(l.log(), "+ "), std::vector<std::string>{"+ Adopted file: ALLFILES.TXT"});
    EXPECT_TRUE(lines_with(l.log(), "* ").empty());
    set_mtime(l.t / "AREA/allfiles.txt", local_noon(2001, 1, 1));  // old enough to be aged out

    ASSERT_EQ(l.run(cfg).exit_code, 0);
    for (const char* mark : {"- ", "* ", "+ "})
        EXPECT_TRUE(lines_with(l.log(), mark).empty()) << mark;
    EXPECT_EQ(l.file("AREA/FILES.BBS"), crlf("ALLFILES.TXT  All the files of this BBS\nA.ZIP         a\n"));
    EXPECT_EQ(l.list("AREA/allfiles.txt"), crlf(made_head +
                                                "AREA\\\n"
                                                "=====\n" +
                                                list_row("A.ZIP", "1", "2024-03-20", "a") +
                                                "\n"
                                                "1 file, 1 byte\n"
                                                "\n"
                                                "OTHER\\\n"
                                                "======\n" +
                                                list_row("ALLFILES.TXT", "6", "2024-03-20", "Description missing") +
                                                "\n"
                                                "1 file, 6 bytes\n"
                                                "\n"
                                                "Total: 2 files, 7 bytes in 2 areas\n"));
    EXPECT_TRUE(l.hidden("AREA").empty());
}

TEST(Lists, AListThatWouldReplaceAFileOfTheRunIsNotWritten)
{
    struct {
        const char* lines;
        const char* message;
    } cases[] = {
        {"ALLFILES AREA\\FILES.BBS", "! ALLFILES AREA\\FILES.BBS would replace AREA\\FILES.BBS: the list is not written."},
        {"ALLFILES area/files.bbs", "! ALLFILES area/files.bbs would replace AREA\\FILES.BBS: the list is not written."},
        {"ALLFILES AREA\\FILES.NEW", "! ALLFILES AREA\\FILES.NEW would replace AREA\\FILES.NEW: the list is not written."},
        {"NEWFILES 7 AREA\\ZORVANE.$$$",
         "! NEWFILES AREA\\ZORVANE.$$$ would replace AREA\\ZORVANE.$$$: the list is not written."},
        {"NEWFILES 7 zorvane.log", "! NEWFILES zorvane.log would replace the log: the list is not written."},
        {"ALLFILES ZORVANE.CFG", "! ALLFILES ZORVANE.CFG would replace the configuration file: the list is not written."},
        {"MAX FILEAREA.CTL\nALLFILES fileArea.ctl",
         "! ALLFILES fileArea.ctl would replace the Maximus files configuration: the list is not written."},
        {"ALLFILES ALL.TXT\nNEWFILES 7 all.txt", "! NEWFILES all.txt would replace the ALLFILES list: the list is not written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        lists_test l;
        const std::string listing = crlf("A.ZIP  a\n");
        write_file(l.t / "AREA/FILES.BBS", listing);
        write_file(l.t / "AREA/A.ZIP", "a", local_noon(2024, 3, 20));
        // Read by the case that names it, which the next run must find as it was.
        const std::string max_ctl = crlf("FileArea M\n\tDownload M\nEnd FileArea\n");
        write_file(l.t / "FILEAREA.CTL", max_ctl);
        write_file(l.t / "M/FILES.BBS", listing);
        write_file(l.t / "M/A.ZIP", "a", local_noon(2024, 3, 20));
        ASSERT_EQ(l.run(std::string(c.lines) + "\nDIR 30 AREA\n").exit_code, 0);
        EXPECT_EQ(lines_with(l.log(), "! "), std::vector<std::string>{c.message});
        EXPECT_EQ(l.file("AREA/FILES.BBS"), listing);
        EXPECT_EQ(l.file("AREA/FILES.NEW"), listing);
        EXPECT_EQ(l.file("FILEAREA.CTL"), max_ctl);
        EXPECT_TRUE(l.hidden("AREA").empty());
    }
}

TEST(Lists, AListThatCannotBeWrittenLeavesThePreviousOne)
{
    lists_test l;
    std::string listing = "A.ZIP         first line\n";
    for (int i = 0; i < 40; ++i)
        listing += "              more\n";
    write_file(l.t / "AREA/FILES.BBS", crlf(listing));
    write_file(l.t / "AREA/A.ZIP", "a", local_noon(2024, 3, 20));

    // No such directory.
    ASSERT_EQ(l.run("ALLFILES NOWHERE\\ALL.TXT\nDIR 30 AREA\n").exit_code, 0);
    EXPECT_EQ(lines_with(l.log(), "! "),
              std::vector<std::string>{"! Unable to write the ALLFILES list NOWHERE\\ALL.TXT: No such file or "
                                       "directory. NOWHERE\\ALL.TXT is left as it was."});
    EXPECT_FALSE(file_exists(l.t / "NOWHERE"));

    // A full disk: FILES.NEW fits, the list, which indents each continuation line by
    // 36 blanks, does not.
    write_file(l.t / "ALL.TXT", "the previous list\r\n");
    run_options full;
    full.file_size_limit = 1500;
    ASSERT_EQ(l.run("ALLFILES ALL.TXT\nDIR 30 AREA\n", local_noon(2024, 3, 27), full).exit_code, 0);
    EXPECT_EQ(lines_with(l.log(), "! "),
              std::vector<std::string>{
                  "! Unable to write the ALLFILES list ALL.TXT: File too large. ALL.TXT is left as it was."});
    EXPECT_EQ(l.file("ALL.TXT"), "the previous list\r\n");
    EXPECT_EQ(l.file("AREA/FILES.NEW"), crlf(listing));
    EXPECT_TRUE(l.hidden(".").empty());

    // A read-only list, as a read-only file under DOS, is not replaced.
    ::chmod((l.t / "ALL.TXT").c_str(), 0444);
    ASSERT_EQ(l.run("ALLFILES ALL.TXT\nDIR 30 AREA\n").exit_code, 0);
    EXPECT_EQ(lines_with(l.log(), "! "),
              std::vector<std::string>{
                  "! Unable to write the ALLFILES list ALL.TXT: Permission denied. ALL.TXT is left as it was."});
    EXPECT_EQ(l.file("ALL.TXT"), "the previous list\r\n");

    // Written at last, it keeps the permission bits the previous list had.
    ::chmod((l.t / "ALL.TXT").c_str(), 0640);
    ASSERT_EQ(l.run("ALLFILES ALL.TXT\nDIR 30 AREA\n").exit_code, 0);
    struct stat st;
    ASSERT_EQ(::stat((l.t / "ALL.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(split_lines(l.file("ALL.TXT")).back(), "Total: 1 file, 1 byte in 1 area");
}

namespace {

// Both lists, the new-files list a web page in a directory of its own, over the two areas.
const std::string two_lists_cfg = "ALLFILES ALL.TXT\nNEWFILES 7 WWW\\NEW.HTM\n" + two_areas_cfg;

// The temporary file of each list, and its directory; a web list's temporary
// directory of pages too.
struct list_temp {
    const char* list;
    const char* dir;
    const char* temp;
    const char* temp_pages;
};
const list_temp list_temps[] = {{"ALL.TXT", ".", ".ALL.TXT.$$$", ""},
                                {"WWW/NEW.HTM", "WWW", ".NEW.HTM.$$$", ".NEW.$$$"}};

}  // namespace

// A run killed while it wrote the lists leaves each list's temporary file, under one
// name for each list: the next run takes it over, whatever it holds, and leaves none.
TEST(Lists, ATemporaryListLeftBehindIsTakenOver)
{
    lists_test clean;
    make_two_areas(clean.t);
    make_dir(clean.t / "WWW");
    ASSERT_EQ(clean.run(two_lists_cfg).exit_code, 0);

    lists_test l;
    make_two_areas(l.t);
    std::string partial;  // longer than either list
    for (int i = 0; i < 100; ++i)
        partial += "a killed run's list, part " + std::to_string(i) + "\r\n";
    for (const list_temp& lt : list_temps)
        write_file(l.t / lt.dir + "/" + lt.temp, partial);
    ASSERT_EQ(l.run(two_lists_cfg).exit_code, 0);
    EXPECT_TRUE(lines_with(l.log(), "! ").empty());
    for (const list_temp& lt : list_temps) {
        EXPECT_EQ(l.file(lt.list), clean.file(lt.list)) << lt.list;
        EXPECT_TRUE(l.hidden(lt.dir).empty()) << lt.dir;
    }
}

// A file at a list's temporary name that another name reaches too is none of a run's:
// it is neither followed nor truncated, and the list is not written.
TEST(Lists, AFileAtTheTemporaryNameWithAnotherNameIsLeftAlone)
{
    struct {
        const char* what;
        int (*make)(const char*, const char*);
        const char* error;
    } cases[] = {
        {"a symbolic link", ::symlink, "Too many levels of symbolic links"},
        {"a hard link", ::link, "File exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lists_test l;
        make_two_areas(l.t);
        write_file(l.t / "OTHER.TXT", "a file of someone else's\r\n");
        write_file(l.t / "ALL.TXT", "the previous list\r\n");
        ASSERT_EQ(c.make((l.t / "OTHER.TXT").c_str(), (l.t / ".ALL.TXT.$$$").c_str()), 0);
        ASSERT_EQ(l.run("ALLFILES ALL.TXT\n" + two_areas_cfg).exit_code, 0);
        EXPECT_EQ(lines_with(l.log(), "! "), std::vector<std::string>{"! Unable to write the ALLFILES list ALL.TXT: " +
                                                                       std::string(c.error) +
                                                                       ". ALL.TXT is left as it was."});
        EXPECT_EQ(l.file("OTHER.TXT"), "a file of someone else's\r\n");
        EXPECT_EQ(l.file("ALL.TXT"), "the previous list\r\n");
    }
}

// A run that finds another writing a list, holding its temporary file's lock, leaves
// that list to it: neither the list nor the other's file is touched. The other list it
// writes.
TEST(Lists, AListAnotherRunIsWritingIsLeftToThatRun)
{
    lists_test l;
    make_two_areas(l.t);
    write_file(l.t / "WWW/NEW.HTM", "the previous page\r\n");
    write_file(l.t / "WWW/.NEW.HTM.$$$", "the other run's page, so far\r\n");
    {
        unique_fd other(::open((l.t / "WWW/.NEW.HTM.$$$").c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_TRUE(other.open());
        ASSERT_EQ(::flock(other.fd, LOCK_EX | LOCK_NB), 0);
        ASSERT_EQ(l.run(two_lists_cfg).exit_code, 0);
    }
    EXPECT_EQ(lines_with(l.log(), "! "),
              std::vector<std::string>{
                  "! Another run is writing the NEWFILES list WWW\\NEW.HTM. It is left to that run."});
    EXPECT_EQ(lines_with(l.log(), "~ ALLFILES list written to ALL.TXT").size(), 1u);
    EXPECT_EQ(l.file("WWW/NEW.HTM"), "the previous page\r\n");
    EXPECT_EQ(l.file("WWW/.NEW.HTM.$$$"), "the other run's page, so far\r\n");

    // The other run ended without putting its page in place: the next run takes it over.
    ASSERT_EQ(l.run(two_lists_cfg).exit_code, 0);
    EXPECT_TRUE(lines_with(l.log(), "! ").empty());
    EXPECT_EQ(lines_with(l.log(), "~ NEWFILES list written to WWW\\NEW.HTM").size(), 1u);
    EXPECT_EQ(split_lines(l.file("WWW/NEW.HTM")).back(), "</html>");
    EXPECT_TRUE(l.hidden("WWW").empty());
}

// A run killed at any of the calls that open, lock, truncate, write, force, rename,
// close, make and remove the lists (strace's fault injection, at each call of these
// kinds that the run's main thread makes) leaves each list as it was or whole, and at
// most its one temporary file, and a web list's temporary directory of pages; the next
// run writes the lists and leaves none.
TEST(Lists, ARunKilledWhileWritingTheListsLeavesOneTemporaryFileAListAtMost)
{
    if (!file_exists(strace))
        GTEST_SKIP() << "needs strace";
    lists_test l;
    make_two_areas(l.t);
    make_dir(l.t / "WWW");
    const std::string previous = "the previous list\r\n";
    // The runs of this test may begin in different minutes, which the lists say.
    std::time_t started = std::time(nullptr);
    auto as_made = [&](const std::string& list) {
        return list == previous ? list : made_fixed(list, started, std::time(nullptr));
    };
    ASSERT_EQ(l.run(two_lists_cfg).exit_code, 0);
    std::map<std::string, std::string> whole;
    for (const list_temp& lt : list_temps)
        whole[lt.list] = as_made(l.file(lt.list));
    auto restore = [&] {
        for (const list_temp& lt : list_temps)
            write_file(l.t / lt.list, previous);
    };
    const std::string kinds[] = {"openat", "flock", "ftruncate", "fchmod", "write", "fsync", "rename", "close",
                                 "mkdir", "unlinkat"};
    std::string all;
    for (const std::string& k : kinds)
        all += (all.empty() ? "" : ",") + k;
    restore();
    ASSERT_EQ(l.run(two_lists_cfg, local_noon(2024, 3, 27), counting_calls(all, l.t / "calls")).exit_code, 0);
    std::map<std::string, int> calls = calls_counted(l.t / "calls");
    ASSERT_EQ(calls["ftruncate"], 2);

    int left_behind = 0;  // kills that left a temporary file
    for (const std::string& kind : kinds) {
        for (int n = 1; n <= calls[kind]; ++n) {
            SCOPED_TRACE("killed at " + kind + " " + std::to_string(n) + " of " + std::to_string(calls[kind]));
            restore();
            EXPECT_NE(l.run(two_lists_cfg, local_noon(2024, 3, 27), killed_at_call(kind, n)).exit_code, 0);
            for (const list_temp& lt : list_temps) {
                std::string got = l.file(lt.list);
                EXPECT_TRUE(got == previous || as_made(got) == whole[lt.list]) << lt.list << ": " << got.size() << " bytes";
                for (const std::string& left : l.hidden(lt.dir)) {
                    EXPECT_TRUE(left == lt.temp || left == lt.temp_pages) << lt.dir << ": " << left;
                    ++left_behind;
                }
            }
            ASSERT_EQ(l.run(two_lists_cfg).exit_code, 0);
            for (const list_temp& lt : list_temps) {
                EXPECT_EQ(as_made(l.file(lt.list)), whole[lt.list]) << lt.list;
                EXPECT_TRUE(l.hidden(lt.dir).empty()) << lt.dir;
            }
        }
    }
    EXPECT_GT(left_behind, 0);
}

// Two runs at once that write the same lists, each over an area of its own: a run that
// finds the other writing a list leaves it to that run and says so. Each list is then
// the whole list of one run, and no temporary file remains.
TEST(Lists, TwoRunsAtOnceLeaveEachListWholeAndNoTemporaryFile)
{
    lists_test l;
    const char* const runs[] = {"ONE", "TWO"};
    for (const std::string area : runs) {
        std::string listing;
        for (int i = 0; i < 3000; ++i) {
            std::string name = "F" + std::to_string(i) + ".ZIP";
            listing += name + "  a file of " + area + "\n";
            write_file(l.t / area + "/" + name, "f", local_noon(2024, 3, 20));
        }
        write_file(l.t / area + "/FILES.BBS", crlf(listing));
        write_file(l.t / area + ".CFG", crlf("LOG " + area + ".LOG\nNEWLOG\nQUIET\n" +
                                             "ALLFILES ALL.TXT\nNEWFILES 7 WWW\\NEW.HTM\nDIR 30 " + area + "\n"));
    }
    make_dir(l.t / "WWW");
    auto run = [&](const std::string& name) { return run_zorvane(l.t.path, {name + ".CFG"}); };
    // The runs of this test may begin in different minutes, which the lists say.
    std::time_t started = std::time(nullptr);
    auto as_made = [&](const std::string& list) { return made_fixed(list, started, std::time(nullptr)); };
    auto age_logs = [&] {
        for (const std::string name : runs)
            write_file(l.t / name + ".LOG", "", local_noon(2024, 3, 27));
    };
    // What each run writes alone.
    std::map<std::string, std::map<std::string, std::string>> whole;
    for (const std::string name : runs) {
        age_logs();
        ASSERT_EQ(run(name).exit_code, 0);
        for (const list_temp& lt : list_temps)
            whole[name][lt.list] = as_made(l.file(lt.list));
    }

    for (int delay_ms : {0, 0, 2, 10, 30}) {
        SCOPED_TRACE("the second run starts " + std::to_string(delay_ms) + " ms after the first");
        age_logs();
        run_result first, second;
        std::thread one([&] { first = run("ONE"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        std::thread two([&] { second = run("TWO"); });
        one.join();
        two.join();
        EXPECT_EQ(first.exit_code, 0);
        EXPECT_EQ(second.exit_code, 0);
        for (const list_temp& lt : list_temps) {
            std::string got = as_made(l.file(lt.list));
            EXPECT_TRUE(got == whole["ONE"][lt.list] || got == whole["TWO"][lt.list]) << lt.list;
            EXPECT_TRUE(l.hidden(lt.dir).empty()) << lt.dir;
        }
        // Each run wrote each list or left it to the other, and said which; it met no
        // other trouble.
        for (const std::string name : runs) {
            std::vector<std::string> log = log_lines(l.t / name + ".LOG");
            EXPECT_EQ(lines_with(log, "! "), lines_with(log, "! Another run is writing the ")) << name;
        }
        for (const std::string keyword : {"ALLFILES", "NEWFILES"}) {
            SCOPED_TRACE(keyword);
            size_t written = 0;
            for (const std::string name : runs) {
                std::vector<std::string> log = log_lines(l.t / name + ".LOG");
                size_t done = lines_with(log, "~ " + keyword + " list written to ").size();
                size_t left = lines_with(log, "! Another run is writing the " + keyword + " list ").size();
                EXPECT_EQ(done + left, 1u) << name;
                written += done;
            }
            EXPECT_GE(written, 1u);
        }
    }
}

// Each list is forced to the disk under its temporary name before it is renamed over
// its path: after a power loss the path holds the previous list or the whole new one.
TEST(Lists, EachListIsOnTheDiskBeforeItsRename)
{
    lists_test l;
    make_two_areas(l.t);
    make_dir(l.t / "WWW");
    run_options opt;
    opt.env = {"LD_PRELOAD=" ZORVANE_MOMENTS, "MOMENT_TRACE=" + (l.t / "calls")};
    ASSERT_EQ(l.run(two_lists_cfg, local_noon(2024, 3, 27), opt).exit_code, 0);
    std::vector<std::string> calls = split_lines(read_file(l.t / "calls"));
    auto at = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    for (const list_temp& lt : list_temps) {
        SCOPED_TRACE(lt.list);
        std::string temp = (std::string(lt.dir) == "." ? "" : std::string(lt.dir) + "/") + lt.temp;
        auto renamed = at("rename " + temp + " " + lt.list);
        ASSERT_LT(renamed, static_cast<long>(calls.size())) << read_file(l.t / "calls");
        EXPECT_LT(at("fsync " + (l.t / temp)), renamed) << read_file(l.t / "calls");
    }
}

TEST(Lists, AListingThatIsNotReplacedIsShownAsItStands)
{
    lists_test l;
    make_two_areas(l.t);
    // A listing that cannot be read shows the area's title, its rule and no file.
    make_dir(l.t / "B/FILES.BBS.d");
    fs::remove(l.t / "B/FILES.BBS");
    fs::rename(l.t / "B/FILES.BBS.d", l.t / "B/FILES.BBS");
    // A read-only listing is not replaced in WRITE mode: the adopted file stays out.
    ::chmod((l.t / "A/FILES.BBS").c_str(), 0444);
    ASSERT_EQ(l.run("WRITE\nADOPT\nALLFILES ALL.TXT\n" + two_areas_cfg).exit_code, 0);
    EXPECT_EQ(lines_with(l.log(), "! Unable to replace A\\FILES.BBS").size(), 1u);
    EXPECT_EQ(l.list("ALL.TXT"), crlf(made_head + area_a_head + tools_entry + readme_entry +
                                      "\n2 files, 818 bytes\n\n"
                                      "B\\\n"
                                      "==\n"
                                      "\n"
                                      "0 files, 0 bytes\n"
                                      "\n"
                                      "Total: 2 files, 818 bytes in 2 areas\n"));
}

// The lists are written as the pass reads the listing, each entry once the count of
// the first read says it is the last to name its file. Where the copy's read fails, or
// finds a listing that changed since the first read, what was written of the area is
// taken back: a listing that could not be read shows no file, a changed one is read
// again as it stands after the pass (and shows no file where that read fails). The listing is long, so that much of the area's
// part has reached the list's file by then.
TEST(Lists, AnAreaWrittenEarlyIsTakenBackWhenItsListingChangesOrFails)
{
    const int files = 20000;
    auto name_of = [](int i) {
        std::string n = std::to_string(100000 + i).substr(1);
        return "F" + n + ".ZIP";
    };
    auto entry_of = [](const std::string& name, const std::string& desc) {
        return list_row(name, "1", "2024-03-20", desc);
    };
    const char* added = "F00001.ZIP  A new description\r\n";
    const char* failed = "\n0 files, 0 bytes\n";
    struct {
        const char* what;
        const char* switches;
        const char* text;  // added at the copy's eighth read
        const char* fail;  // the read that fails: the pass opens the listing to read it, to copy
                           // it, to see that it stands unchanged, and for the lists
        std::string area;  // the area's entries and count line
        std::string total;
        const char* message;  // the log's line for a failed read
    } cases[] = {
        {"a line added for a listed file", "", added, nullptr, "",
         "Total: 20,001 files, 20,001 bytes (20 KiB) in 2 areas\n", nullptr},
        {"a line added for a listed file, WRITE", "WRITE\n", added, nullptr, "",
         "Total: 20,001 files, 20,001 bytes (20 KiB) in 2 areas\n", nullptr},
        {"a read that fails", "", nullptr, "read:2:8", failed, "Total: 1 file, 1 byte in 2 areas\n",
         "! Unable to read A\\FILES.BBS file"},
        {"a line added, and the listing's read for the lists fails", "", added, "read:5:1", failed,
         "Total: 1 file, 1 byte in 2 areas\n",
         "! A\\FILES.BBS changed during the pass and could not be read again for the file lists: "},
    };
    for (int i = 0; i < files; ++i) {
        if (i != 1)
            cases[0].area += entry_of(name_of(i), "description " + std::to_string(i));
    }
    cases[0].area += entry_of(name_of(1), "A new description") + "\n20,000 files, 20,000 bytes (20 KiB)\n";
    cases[1].area = cases[0].area;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lists_test l;
        std::string listing;
        for (int i = 0; i < files; ++i) {
            listing += name_of(i) + "  description " + std::to_string(i) + "\n";
            write_file(l.t / ("A/" + name_of(i)), "f", local_noon(2024, 3, 20));
        }
        write_file(l.t / "A/FILES.BBS", crlf(listing));
        write_file(l.t / "B/FILES.BBS", crlf("X.ZIP  x desc\n"));
        write_file(l.t / "B/X.ZIP", "x", local_noon(2024, 3, 10));
        ASSERT_GT(listing.size(), 8u * 64 * 1024);
        run_options opt;
        opt.env = {"LD_PRELOAD=" ZORVANE_MOMENTS, "MOMENT_AT=read:2:8", "MOMENT_FILE=" + (l.t / "A/FILES.BBS")};
        if (c.text != nullptr)
            opt.env.push_back(std::string("MOMENT_TEXT=") + c.text);
        if (c.fail != nullptr)
            opt.env.push_back(std::string("MOMENT_FAIL=") + c.fail);
        ASSERT_EQ(l.run(std::string(c.switches) + "ALLFILES ALL.TXT\nDIR 30 A\nDIR 30 B\n", local_noon(2024, 3, 27), opt)
                      .exit_code,
                  0);
        std::vector<std::string> warnings = lines_with(l.log(), "! ");
        EXPECT_EQ(warnings.size(), c.message == nullptr ? 0u : 1u);
        if (c.message != nullptr && !warnings.empty()) {
            EXPECT_EQ(warnings[0].rfind(c.message, 0), 0u) << warnings[0];
        }
        EXPECT_EQ(l.list("ALL.TXT"), crlf(made_head + "A\\\n==\n" + c.area + "\n" + area_b + c.total));
        EXPECT_TRUE(l.hidden(".").empty());
    }
}

// A listing the BBS changes after the copy has read it: in WRITE mode the pass carries
// the lines added to the new listing; in either mode the lists show the listing that
// stands, also one the BBS began then.
TEST(Lists, AListingChangedAfterTheCopyIsShownAsItStands)
{
    struct {
        const char* switches;
        const char* moment;
        const char* listing;  // before the run; none: there is none
    } cases[] = {
        {"", "rename", "X.ZIP  x desc\r\n"},
        {"WRITE\n", "sync", "X.ZIP  x desc\r\n"},
        {"WRITE\n", "lease", "X.ZIP  x desc\r\n"},
        {"", "rename", nullptr},
        {"WRITE\n", "sync", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.switches) + c.moment + (c.listing == nullptr ? " no listing" : ""));
        lists_test l;
        std::string before = c.listing == nullptr ? "" : c.listing;
        if (c.listing != nullptr)
            write_file(l.t / "B/FILES.BBS", before);
        write_file(l.t / "B/X.ZIP", "x", local_noon(2024, 3, 10));
        run_options opt;
        opt.env = {"LD_PRELOAD=" ZORVANE_MOMENTS, std::string("MOMENT_AT=") + c.moment,
                   "MOMENT_FILE=" + (l.t / "B/FILES.BBS"), "MOMENT_TEXT=X.ZIP  x desc, corrected\r\n"};
        std::string cfg = std::string(c.switches) + "ALLFILES ALL.TXT\nDIR 30 B\n";
        ASSERT_EQ(l.run(cfg, local_noon(2024, 3, 27), opt).exit_code, 0);
        EXPECT_EQ(l.file("B/FILES.BBS"), before + "X.ZIP  x desc, corrected\r\n");
        EXPECT_EQ(l.list("ALL.TXT"), crlf(made_head +
                                          "B\\\n"
                                          "==\n" +
                                          list_row("X.ZIP", "1", "2024-03-10", "x desc, corrected") +
                                          "\n"
                                          "1 file, 1 byte\n"
                                          "\n"
                                          "Total: 1 file, 1 byte in 1 area\n"));
    }
}

// Every row of the text list has its columns where the others have them, whatever the
// size: one that its seven characters do not hold in bytes shows in the nearest unit
// of 1024 bytes, by its first three digits, so that a 45-character description ends by
// column 79. The page keeps the bytes, its size column as wide as its widest size.
TEST(Lists, SizesKeepTheColumnsWhereTheyAre)
{
    struct {
        std::uint64_t bytes;
        const char* text;  // as the text list shows it
        const char* page;  // and the page
    } sizes[] = {
        {0, "0", "0"},
        {999999, "999,999", "999,999"},
        {1000000, "977K", "1,000,000"},
        {1023999, "1000K", "1,023,999"},
        {1048575, "1.00M", "1,048,575"},
        {10485760, "10.0M", "10,485,760"},
        {123456789, "118M", "123,456,789"},
        {12345678901, "11.5G", "12,345,678,901"},
        {16492674416640, "15.0T", "16,492,674,416,640"},
    };
    lists_test l;
    std::string listing, rows;
    const std::string desc(45, 'd');
    for (size_t i = 0; i < std::size(sizes); ++i) {
        std::string name = "F" + std::to_string(i) + ".BIN";
        listing += name + "  " + desc + "\n";
        write_file(l.t / ("AREA/" + name), "");
        ASSERT_EQ(::truncate((l.t / ("AREA/" + name)).c_str(), static_cast<off_t>(sizes[i].bytes)), 0);  // sparse
        set_mtime(l.t / ("AREA/" + name), local_noon(2024, 3, 20));
        rows += list_row(name, sizes[i].text, "2024-03-20", desc);
    }
    write_file(l.t / "AREA/FILES.BBS", crlf(listing));
    ASSERT_EQ(l.run("ALLFILES ALL.TXT\nDIR 30 AREA\n").exit_code, 0);
    std::vector<std::string> lines = split_lines(l.list("ALL.TXT"));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.begin() + 4 + std::size(sizes)), split_lines(rows));
    for (size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(lines[4 + i].size(), 77u) << lines[4 + i];  // a new-files list's marks take two more

    ASSERT_EQ(l.run("ALLFILES ALL.HTM\nDIR 30 AREA\n").exit_code, 0);
    const std::string page = l.file("ALL.HTM");
    for (const auto& size : sizes)
        EXPECT_NE(page.find(std::string("</td><td>") + size.page + "</td>"), std::string::npos) << size.page;
    EXPECT_EQ(list_lines(page, "th:nth-child(2) {"), std::vector<std::string>{"th:nth-child(2) { width: 18ch; }"});
}

// Past the sizes a disk holds: three digits of the nearest unit of 1024 bytes, in at
// most five characters, up to the largest size there is.
TEST(Lists, SizesInUnitsTakeThreeDigits)
{
    struct {
        std::uint64_t bytes;
        const char* text;
    } sizes[] = {
        {1000000, "977K"},          {1022976, "999K"},           {1023487, "999K"},
        {1023488, "1000K"},         {1048063, "1023K"},          {1048064, "1.00M"},
        {1153434, "1.10M"},         {10480518, "10.0M"},         {104752988, "99.9M"},
        {104805417, "100M"},        {1072693248, "1023M"},       {999000000000000, "909T"},
        {1125899906842624, "1.00P"}, {~0ull, "16.0E"},
    };
    for (const auto& size : sizes) {
        char text[8];
        EXPECT_EQ(std::string(text, format_size_unit(text, size.bytes)), size.text) << size.bytes;
    }
}

// Last-write times far from now: past 2262, where nanoseconds since 1970 overflow 64
// bits; past 9999, whose years take more than four digits and whose dates overflowed
// 32 bits as year * 10000 + month * 100 + day; past any year the C library holds;
// before the year 0. No date wraps: they show as the last date there is, 9999-12-31,
// new in every new-files list, or as the first, 0000-01-01; and the search keeps them
// oldest first, so WRITE and ADOPT append them in that order.
TEST(Lists, FarDatesShowAsTheFirstOrLastDateAndNeverWrap)
{
    struct {
        const char* name;
        std::time_t mtime;
        const char* shown;
        bool beyond_ext4;  // a time ext4 cannot keep (it holds 1901 to 2446)
    } files[] = {
        {"BEFORE0.ZIP", -70000000000000, "0000-01-01", true},
        {"NOW.ZIP", local_noon(2024, 3, 26), "2024-03-26", false},
        {"Y2300.ZIP", local_noon(2300, 6, 1), "2300-06-01", false},
        {"FAR.ZIP", 70000000000000, "9999-12-31", true},  // the year 2,220,181
        {"BEYOND.ZIP", std::time_t(1) << 62, "9999-12-31", true},
    };
    // A tmpfs keeps any time; elsewhere only the times ext4 keeps are tried.
    const std::string shm = "/dev/shm";
    bool far_kept = false;
    if (fs::is_directory(shm)) {
        temp_dir probe(shm);
        write_file(probe / "P", "", 70000000000000);
        struct stat st;
        far_kept = ::stat((probe / "P").c_str(), &st) == 0 && st.st_mtime == 70000000000000;
    }
    temp_dir t = far_kept ? temp_dir(shm) : temp_dir();
    std::string all, fresh;
    for (const auto& f : files) {
        if (f.beyond_ext4 && !far_kept)
            continue;
        write_file(t / "A/" + f.name, "x", f.mtime);
        // The master list marks the files the new-files list shows.
        bool is_new = std::string(f.shown) >= "2024-03-20";
        all += list_row(f.name, "1", f.shown, "Description missing", is_new ? '*' : ' ');
        if (is_new)
            fresh += list_row(f.name, "1", f.shown, "Description missing");
    }
    // The listing is dated so too: WRITE compares its time before it replaces it.
    write_file(t / "A/FILES.BBS", "", far_kept ? 70000000000000 : local_noon(2300, 6, 1));
    write_file(t / "ZORVANE.CFG",
               crlf("LOG ZORVANE.LOG\nWRITE\nADOPT\nALLFILES ALL.TXT\nNEWFILES 7 NEW.TXT\nDIR 0 A\n"));
    write_file(t / "ZORVANE.LOG", "", local_noon(2024, 3, 27));
    ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
    auto entries = [&](const std::string& list) {
        std::vector<std::string> lines = split_lines(read_file(t / list));
        std::string out;
        for (const std::string& l : lines) {
            if (l.find("Description missing") != std::string::npos)
                out += l + "\n";
        }
        return out;
    };
    EXPECT_EQ(entries("ALL.TXT"), all);
    EXPECT_EQ(entries("NEW.TXT"), fresh);
    if (!far_kept)
        GTEST_SKIP() << "no tmpfs at " << shm << " keeps a time past the year 9999 or before the year 0";
}

TEST(Lists, MaximusAreasAreTitledByTheirDescLines)
{
    lists_test l;
    write_file(l.t / "U/FILES.BBS", crlf("U.ZIP  u\n"));
    write_file(l.t / "U/U.ZIP", "u", local_noon(2024, 3, 20));
    write_file(l.t / "G/G.ZIP", "g", local_noon(2024, 3, 20));
    write_file(l.t / "MAX.CTL", crlf("FileArea Utils\n"
                                     "\tDesc\t  Utilities and tools  \n"
                                     "\tDownload U\n"
                                     "End FileArea\n"
                                     "FileArea Games\n"
                                     "   Description of nothing\n"  // not a Desc line
                                     "\tDownload G\n"
                                     "End FileArea\n"));
    ASSERT_EQ(l.run("MAX MAX.CTL\nALLFILES ALL.TXT\n").exit_code, 0);
    std::vector<std::string> list = split_lines(l.list("ALL.TXT"));
    ASSERT_GE(list.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.begin() + 5),
              (std::vector<std::string>{made_fixed_text, "", "Utilities and tools", "===================",
                                        "U.ZIP              1 2024-03-20 u"}));
    EXPECT_EQ(list[8], "G\\");
}

namespace {

// The page as headless Chromium parsed it: the document it built, serialized.
std::string rendered_dom(const std::string& page)
{
    const char* chromium = "/usr/bin/chromium";
    if (::access(chromium, X_OK) != 0) {
        ADD_FAILURE() << "no " << chromium << ": scripts/test installs it";
        return {};
    }
    temp_dir profile;
    run_result r = run_program("/usr/bin/timeout", profile.path,
                               {"120", chromium, "--headless", "--no-sandbox", "--disable-gpu",
                                "--user-data-dir=" + profile.path, "--dump-dom", "file://" + page});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

// The elements of a kind in a serialized document, each with its contents.
std::vector<std::string> elements(const std::string& dom, const std::string& tag)
{
    std::vector<std::string> out;
    std::string open = "<" + tag, close = "</" + tag + ">";
    for (size_t at = dom.find(open); at != std::string::npos; at = dom.find(open, at + 1)) {
        char next = dom[at + open.size()];
        if (next != '>' && next != ' ')
            continue;
        size_t end = dom.find(close, at);
        if (end == std::string::npos)
            break;
        out.push_back(dom.substr(at, end + close.size() - at));
    }
    return out;
}

std::string tr(const std::string& name, const std::string& size, const std::string& date, const std::string& desc)
{
    return "<tr><td>" + name + "</td><td>" + size + "</td><td>" + date + "</td><td>" + desc + "</td></tr>";
}

// Bytes of 1 KiB or more in the largest unit they reach: to a tenth below ten units,
// to the whole unit from ten up, each rounded half up.
std::string in_units(std::uint64_t bytes)
{
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    std::uint64_t unit = 1024;
    size_t u = 0;
    while (bytes >= unit * 1024 && u + 1 < std::size(units)) {
        unit *= 1024;
        ++u;
    }
    std::uint64_t tenths = (bytes * 10 + unit / 2) / unit;
    if (tenths >= 100)
        return std::to_string((bytes + unit / 2) / unit) + " " + units[u];
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + units[u];
}

}  // namespace

TEST(Lists, TheWebPageReadsWellInABrowser)
{
    lists_test l;
    // Code page 437: a box around the header, box and accented characters and a
    // graphic of the control range in a description, and markup that must stay text.
    write_file(l.t / "AREA/FILES.BBS", crlf("  \xc9\xcd\xcd\xbb <b>Sysop's</b> picks\n"
                                            "TOOLS.ZIP  a <b> & c \xc9\xcd\xbb \x82t\x82 \"q\" 'a'\n"
                                            "           second \x01 line\n"
                                            "EVIL.ZIP   </td></tr></table><script>alert(1)</script>\n"));
    write_file(l.t / "AREA/TOOLS.ZIP", "tools!", local_noon(2024, 3, 20));
    write_file(l.t / "AREA/EVIL.ZIP", std::string(1234, 'e'), local_noon(2024, 3, 21));
    ASSERT_EQ(l.run("BBSNAME The <Board> & Co\nALLFILES ALL.HTM\nNEWFILES 7 NEW.html\nDIR 30 Tools & <Toys> AREA\n")
                  .exit_code,
              0);

    std::string dom = made_fixed(rendered_dom(l.t / "ALL.HTM"), l.before, l.after);
    EXPECT_EQ(elements(dom, "title"), std::vector<std::string>{"<title>The &lt;Board&gt; &amp; Co: All files</title>"});
    EXPECT_EQ(elements(dom, "h1"), std::vector<std::string>{"<h1>The &lt;Board&gt; &amp; Co</h1>"});
    // The table of contents links the area's section.
    EXPECT_EQ(elements(dom, "li"),
              std::vector<std::string>{"<li><a href=\"#area-area\">Tools &amp; &lt;Toys&gt;</a> <span class=\"n\">2 "
                                       "files,</span> <span class=\"n\">1,240 bytes (1.2 KiB),</span> <span "
                                       "class=\"n\">2 new</span></li>"});
    EXPECT_NE(dom.find("<section id=\"area-area\"><h2>"), std::string::npos) << dom;
    EXPECT_EQ(elements(dom, "h2"), std::vector<std::string>{"<h2>Tools &amp; &lt;Toys&gt;</h2>"});
    EXPECT_EQ(elements(dom, "pre"), std::vector<std::string>{"<pre>  ╔══╗ &lt;b&gt;Sysop's&lt;/b&gt; picks</pre>"});
    // Both files are of the new-files list, and marked so.
    EXPECT_EQ(elements(dom, "tr"),
              (std::vector<std::string>{
                  "<tr><th scope=\"col\">Name</th><th scope=\"col\">Size</th><th scope=\"col\">Date</th>"
                  "<th scope=\"col\">Description</th></tr>",
                  tr("TOOLS.ZIP", "6", "2024-03-20 <em>new</em>",
                     "a &lt;b&gt; &amp; c ╔═╗ été \"q\" 'a'<br>second ☺ line"),
                  tr("EVIL.ZIP", "1,234", "2024-03-21 <em>new</em>",
                     "&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;script&gt;alert(1)&lt;/script&gt;"),
              }));
    EXPECT_EQ(elements(dom, "p"),
              (std::vector<std::string>{
                  "<p class=\"made\">All files. " + std::string(made_fixed_text) + "</p>",
                  "<p><a href=\"NEW.html\">New files since 2024-03-20</a></p>",
                  "<p>2 files, 1,240 bytes (1.2 KiB)</p>",
                  "<p>Total: 2 files, 1,240 bytes (1.2 KiB) in 1 area</p>",
                  "<p>Files of the new-files list, those of 2024-03-20 or later, are marked new.</p>",
              }));
    EXPECT_TRUE(elements(dom, "script").empty());

    dom = made_fixed(rendered_dom(l.t / "NEW.html"), l.before, l.after);
    EXPECT_EQ(elements(dom, "title"),
              std::vector<std::string>{"<title>The &lt;Board&gt; &amp; Co: New files since 2024-03-20</title>"});
    EXPECT_EQ(elements(dom, "p").front(),
              "<p class=\"made\">New files since 2024-03-20. " + std::string(made_fixed_text) + "</p>");
    EXPECT_EQ(elements(dom, "tr").size(), 3u);
    EXPECT_EQ(dom.find("<em>"), std::string::npos) << dom;
}

TEST(Lists, BothListsInBothFormsOnARealArea)
{
    const fs::path realdata = fs::path(ZORVANE_REALDATA) / "bfds";
    if (!fs::exists(realdata / "MANIFEST.tsv"))
        GTEST_SKIP() << "no real data at " << realdata;
    lists_test l;
    make_dir(l.t / "AREA");
    fs::copy_file(realdata / "FILES.BBS", l.t / "AREA/FILES.BBS");
    std::map<std::string, std::uint64_t> sizes;  // upper-case name -> size
    std::map<std::string, std::string> dates;
    std::map<std::string, std::string> spelled;  // upper-case name -> as the directory spells it
    int n = 0;
    for (const std::string& line : split_lines(read_file((realdata / "MANIFEST.tsv").string()))) {
        size_t tab = line.find('\t');
        std::string name = line.substr(tab + 1);
        if (name == "FILES.BBS")
            continue;
        std::string path = l.t / ("AREA/" + name);
        write_file(path, "");
        ASSERT_EQ(::truncate(path.c_str(), std::stoll(line.substr(0, tab))), 0);
        bool recent = n++ % 2 == 0;  // every other file is new
        set_mtime(path, recent ? local_noon(2024, 3, 25) : local_noon(2023, 6, 1));
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        sizes[upper] = std::stoull(line.substr(0, tab));
        spelled[upper] = name;
        dates[upper] = recent ? "2024-03-25" : "2023-06-01";
    }
    // The files the listing names, once each.
    std::map<std::string, int> listed;
    for (const std::string& line : split_lines(read_file((realdata / "FILES.BBS").string()))) {
        std::string name = line.substr(0, std::min(line.find(' '), size_t{12}));
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!name.empty() && sizes.count(name))
            listed[name] = 0;
    }
    ASSERT_GT(listed.size(), 800u);

    for (bool text_all : {true, false}) {
        SCOPED_TRACE(text_all ? "ALL.TXT, NEW.HTM" : "ALL.HTM, NEW.TXT");
        std::string all = text_all ? "ALL.TXT" : "ALL.HTM", fresh = text_all ? "NEW.HTM" : "NEW.TXT";
        ASSERT_EQ(l.run("ALLFILES " + all + "\nNEWFILES 30 " + fresh + "\nDIR 0 Batch file utilities AREA\n").exit_code,
                  0);
        std::string text = l.file(text_all ? all : fresh);
        std::string page = rendered_dom(l.t / (text_all ? fresh : all));
        std::vector<std::string> rows = elements(page, "tr");
        size_t files = 0, fresh_files = 0;
        std::uint64_t bytes = 0, fresh_bytes = 0;
        for (const auto& [name, unused] : listed) {
            SCOPED_TRACE(name);
            bool is_new = dates[name] == "2024-03-25";
            std::string size = grouped(sizes[name]);
            // The row up to its date; the master list marks the new files.
            std::string prefix = list_row(spelled[name], size, dates[name], "", text_all ? (is_new ? '*' : ' ') : 0);
            prefix.pop_back();
            // In the text list: once, in columns, and only in the new-files list when new.
            bool text_shows = text_all || is_new;
            size_t at = text.find("\r\n" + prefix);
            EXPECT_EQ(at != std::string::npos, text_shows);
            if (at != std::string::npos) {
                std::string after = text.substr(at + 2 + prefix.size(), 2);
                EXPECT_TRUE((after[0] == ' ' && after[1] != ' ') || after == "\r\n") << after;
                EXPECT_EQ(text.find("\r\n" + prefix, at + 1), std::string::npos);
            }
            // In the page: one row.
            std::string cells = "<tr><td>" + spelled[name] + "</td><td>" + size + "</td><td>" + dates[name] +
                                (!text_all && is_new ? " <em>new</em>" : "") + "</td>";
            size_t page_rows = std::count_if(rows.begin(), rows.end(),
                                             [&](const std::string& r) { return r.rfind(cells, 0) == 0; });
            EXPECT_EQ(page_rows, !text_all || is_new ? 1u : 0u);
            ++files;
            bytes += sizes[name];
            if (is_new) {
                ++fresh_files;
                fresh_bytes += sizes[name];
            }
        }
        std::string all_total = "Total: " + grouped(files) + " files, " + grouped(bytes) + " bytes (" + in_units(bytes) +
                                ") in 1 area";
        std::string new_total = "Total: " + grouped(fresh_files) + " files, " + grouped(fresh_bytes) + " bytes (" +
                                in_units(fresh_bytes) + ") in 1 area";
        // The master list ends by saying what it marks.
        std::vector<std::string> lines = split_lines(text);
        std::vector<std::string> paragraphs = elements(page, "p");
        ASSERT_GE(lines.size(), 2u);
        ASSERT_GE(paragraphs.size(), 2u);
        if (text_all) {
            EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
                      (std::vector<std::string>{
                          all_total, "* marks the files of the new-files list: those of 2024-02-26 or later."}));
            EXPECT_EQ(paragraphs.back(), "<p>" + new_total + "</p>");
        } else {
            EXPECT_EQ(lines.back(), new_total);
            EXPECT_EQ(std::vector<std::string>(paragraphs.end() - 2, paragraphs.end()),
                      (std::vector<std::string>{
                          "<p>" + all_total + "</p>",
                          "<p>Files of the new-files list, those of 2024-02-26 or later, are marked new.</p>"}));
        }
        EXPECT_EQ(rows.size(), 1 + (text_all ? fresh_files : files));
    }
}

namespace {


// What stands between `open` and the next `close` in each of `lines`: the anchors of a
// page's links and sections.
std::vector<std::string> between(const std::vector<std::string>& lines, const std::string& open,
                                 const std::string& close)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        size_t from = line.find(open);
        if (from != std::string::npos)
            out.push_back(line.substr(from + open.size(), line.find(close, from + open.size()) - from - open.size()));
    }
    return out;
}

}  // namespace

// The board's name heads both lists in both forms: the text list underlines it above
// the time it was made; the page is titled by it and its heading, and headed by it. It
// is the whole text after the keyword and a blank, without the blanks around it, and
// the keyword's first seven letters are compared in any case; a later line replaces an
// earlier one.
TEST(Lists, TheBoardsNameHeadsEveryList)
{
    struct {
        const char* lines;
        std::string name;       // as the text list shows it; empty for none
        std::string page_name;  // as the page shows it
    } cases[] = {
        {"", "", ""},
        {"BBSNAME   The Board  \n", "The Board", "The Board"},
        {"bbsnames The Board\n", "The Board", "The Board"},
        {"BBSNAME First Board\nBBSNAME Second Board\n", "Second Board", "Second Board"},
        {"BBSNAME Caf\x82 <Z> & Co\n", "Caf\x82 <Z> & Co", "Café &lt;Z&gt; &amp; Co"},
        {"BBSNAME\n", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        for (bool text_all : {true, false}) {
            lists_test l;
            make_two_areas(l.t);
            std::string all = text_all ? "ALL.TXT" : "ALL.HTM", fresh = text_all ? "NEW.HTM" : "NEW.TXT";
            const std::string lists = "ALLFILES " + all + "\nNEWFILES 7 " + fresh + "\n";
            ASSERT_EQ(l.run(c.lines + lists + two_areas_cfg).exit_code, 0);
            for (const std::string& list : {all, fresh}) {
                SCOPED_TRACE(list);
                bool master = list == all;
                std::string heading = master ? "All files" : "New files since 2024-03-20";
                std::string got = l.list(list);
                if (list.find(".TXT") != std::string::npos) {
                    std::string head = c.name.empty() ? "" : c.name + "\n" + std::string(c.name.size(), '=') + "\n";
                    head += std::string(made_fixed_text) + "\n" + (master ? "" : heading + "\n") + "\n";
                    EXPECT_EQ(got.substr(0, crlf(head).size()), crlf(head));
                    continue;
                }
                const std::string& name = c.page_name;
                EXPECT_EQ(list_lines(got, "<title>"),
                          std::vector<std::string>{"<title>" + (name.empty() ? heading : name + ": " + heading) +
                                                   "</title>"});
                EXPECT_EQ(list_lines(got, "<h1>"), std::vector<std::string>{"<h1>" + (name.empty() ? heading : name) +
                                                                             "</h1>"});
                EXPECT_EQ(list_lines(got, "<p class=\"made\">"),
                          std::vector<std::string>{"<p class=\"made\">" + (name.empty() ? "" : heading + ". ") +
                                                   made_fixed_text + "</p>"});
            }
        }
    }
}

// The page's table of contents names each area the page shows, with its counts (in a
// master list that marks the new files, how many it marks too), each phrase of them
// kept on one line, and links it to the area's section; first it links the other list
// the run writes beside it. It follows the page's heading, and the room left for it
// that it does not fill is a line of blanks. The new-files page names only the areas it
// shows, and a page that shows none and links no other list has no table of contents.
TEST(Lists, ThePageListsItsAreasAndLinksEachToItsSection)
{
    lists_test l;
    make_two_areas(l.t);
    write_file(l.t / "C/FILES.BBS", crlf("GAME.ZIP  a game\n"));
    write_file(l.t / "C/GAME.ZIP", std::string(1500, 'g'), local_noon(2024, 3, 25));
    write_file(l.t / "D/FILES.BBS", crlf("SYSOP.ZIP  the sysop's\n"));
    write_file(l.t / "D/SYSOP.ZIP", "s", local_noon(2024, 3, 25));
    const std::string areas = two_areas_cfg + "DIR 30 Games & fun C\nDIR 30 D\n";
    ASSERT_EQ(l.run("ALLFILES ALL.HTM\nNEWFILES 7 NEW.HTM\nHIDE D\n" + areas).exit_code, 0);
    auto item = [](const std::string& area, const std::string& title, const std::string& files,
                   const std::string& bytes, const std::string& fresh) {
        return "<li><a href=\"#area-" + area + "\">" + title + "</a> <span class=\"n\">" + files +
               ",</span> <span class=\"n\">" + bytes + (fresh.empty() ? "" : ",</span> <span class=\"n\">" + fresh) +
               "</span></li>";
    };
    struct {
        const char* list;
        const char* link;  // to the other list
        std::vector<std::string> items;
    } pages[] = {
        {"ALL.HTM", "<p><a href=\"NEW.HTM\">New files since 2024-03-20</a></p>",
         {item("a", "Utilities for DOS", "2 files", "818 bytes", "1 new"), item("b", "B\\", "1 file", "1 byte", "0 new"),
          item("c", "Games &amp; fun", "1 file", "1,500 bytes (1.5 KiB)", "1 new")}},
        {"NEW.HTM", "<p><a href=\"ALL.HTM\">All files</a></p>",
         {item("a", "Utilities for DOS", "1 file", "6 bytes", ""),
          item("c", "Games &amp; fun", "1 file", "1,500 bytes (1.5 KiB)", "")}},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.list);
        std::vector<std::string> lines = split_lines(l.list(p.list));
        auto nav = std::find(lines.begin(), lines.end(), "<nav>");
        ASSERT_NE(nav, lines.end());
        ASSERT_GT(nav - lines.begin(), 0);
        EXPECT_EQ(nav[-1].rfind("<p class=\"made\">", 0), 0u) << nav[-1];
        std::vector<std::string> toc = {"<nav>", p.link, "<ul>"};
        toc.insert(toc.end(), p.items.begin(), p.items.end());
        toc.insert(toc.end(), {"</ul>", "</nav>"});
        ASSERT_GE(lines.end() - nav, static_cast<long>(toc.size() + 2));
        EXPECT_EQ(std::vector<std::string>(nav, nav + toc.size()), toc);
        const std::string& room = nav[toc.size()];
        EXPECT_EQ(room.find_first_not_of(' '), std::string::npos) << room;
        EXPECT_EQ(nav[toc.size() + 1].rfind("<section id=\"", 0), 0u) << nav[toc.size() + 1];
        // Each link leads to a section, in the order they stand.
        EXPECT_EQ(between(lines_with(lines, "<li>"), "href=\"#", "\""),
                  between(lines_with(lines, "<section "), "id=\"", "\""));
    }

    ASSERT_EQ(l.run("NEWFILES 7 NEW.HTM\nDIR 30 B\n").exit_code, 0);
    const std::string page = l.list("NEW.HTM");
    EXPECT_EQ(page.find("<nav>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<li>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<section"), std::string::npos) << page;
    EXPECT_EQ(split_lines(page).back(), "</html>");
}

// An area's anchor on the page comes from its path, so that a link to it stays when
// areas are added before it: the path's letters in lower case and its digits, each run
// of other bytes one '-', none at the end. Of areas whose paths give one anchor, the
// second gets "-2", the third "-3".
TEST(Lists, AnAreasAnchorComesFromItsPath)
{
    lists_test l;
    for (const char* dir : {"A", "B", "files/util", "files-util", "Files_Util", "Up--Load.S"}) {
        write_file(l.t / dir + "/FILES.BBS", crlf("F.ZIP  f\n"));
        write_file(l.t / dir + "/F.ZIP", "f", local_noon(2024, 3, 20));
    }
    struct {
        const char* dirs;
        std::vector<std::string> anchors;
    } runs[] = {
        {"DIR 30 B\\\nDIR 30 files/util/\nDIR 30 Up--Load.S\\\n", {"area-b", "area-files-util", "area-up-load-s"}},
        // An area added before each: the others keep their anchors.
        {"DIR 30 A\nDIR 30 B\\\nDIR 30 files-util\nDIR 30 files/util/\nDIR 30 Up--Load.S\\\nDIR 30 Files_Util\n",
         {"area-a", "area-b", "area-files-util", "area-files-util-2", "area-up-load-s", "area-files-util-3"}},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.dirs);
        ASSERT_EQ(l.run(std::string("ALLFILES ALL.HTM\n") + r.dirs).exit_code, 0);
        std::vector<std::string> lines = split_lines(l.file("ALL.HTM"));
        EXPECT_EQ(between(lines_with(lines, "<section "), "id=\"", "\""), r.anchors);
        EXPECT_EQ(between(lines_with(lines, "<li>"), "href=\"#", "\""), r.anchors);
    }
}

// A master list written by a run that writes the new-files list too marks the files
// that list shows: those of its first day and later, in the areas it does not leave
// out, as a Maximus area of Type NoNew. The text list marks them in a column of their
// own and says so at its end, the page in their date cells. Neither the new-files list
// nor a master list without one marks anything.
TEST(Lists, TheMasterListMarksTheFilesOfTheNewFilesList)
{
    lists_test l;
    make_two_areas(l.t);
    write_file(l.t / "A/OLD.ZIP", "old", local_noon(2024, 3, 19));  // the day before the first
    write_file(l.t / "A/FILES.BBS", l.file("A/FILES.BBS") + crlf("OLD.ZIP       the day before\n"));
    write_file(l.t / "SHELF/FILES.BBS", crlf("DISC.ZIP  on the shelf\n"));
    write_file(l.t / "SHELF/DISC.ZIP", "disc", local_noon(2024, 3, 25));
    write_file(l.t / "MAX.CTL",
               crlf("FileArea Shelf\n Desc Older files\n Type NoNew\n Download SHELF\nEnd FileArea\n"));
    const std::string areas = two_areas_cfg + "MAX MAX.CTL\n";
    // The master list's text with the column of marks, or without.
    auto all_text = [](bool marks) {
        auto m = [&](char c) { return marks ? c : '\0'; };
        return crlf(made_head + area_a_head +
                    list_row("TOOLS.ZIP", "6", "2024-03-20", "Tools, release 2\nwith a manual", m('*')) +
                    list_row("readme.txt", "812", "2023-11-02", "About this area", m(' ')) +
                    list_row("OLD.ZIP", "3", "2024-03-19", "the day before", m(' ')) +
                    "\n"
                    "3 files, 821 bytes\n"
                    "\n"
                    "B\\\n"
                    "==\n" +
                    list_row("X.ZIP", "1", "2024-03-10", "x desc", m(' ')) +
                    "\n"
                    "1 file, 1 byte\n"
                    "\n"
                    "Older files\n"
                    "===========\n" +
                    list_row("DISC.ZIP", "4", "2024-03-25", "on the shelf", m(' ')) +
                    "\n"
                    "1 file, 4 bytes\n"
                    "\n"
                    "Total: 5 files, 826 bytes in 3 areas\n" +
                    (marks ? "* marks the files of the new-files list: those of 2024-03-20 or later.\n" : ""));
    };
    const std::string new_text = crlf(std::string(made_fixed_text) +
                                      "\n"
                                      "New files since 2024-03-20\n"
                                      "\n" +
                                      area_a_head +
                                      list_row("TOOLS.ZIP", "6", "2024-03-20", "Tools, release 2\nwith a manual") +
                                      "\n"
                                      "1 file, 6 bytes\n"
                                      "\n"
                                      "Total: 1 file, 6 bytes in 1 area\n");
    ASSERT_EQ(l.run("ALLFILES ALL.TXT\nNEWFILES 7 NEW.TXT\n" + areas).exit_code, 0);
    EXPECT_EQ(l.list("ALL.TXT"), all_text(true));
    EXPECT_EQ(l.list("NEW.TXT"), new_text);
    ASSERT_EQ(l.run("ALLFILES ALL.TXT\n" + areas).exit_code, 0);
    EXPECT_EQ(l.list("ALL.TXT"), all_text(false));

    const std::string legend = "<p>Files of the new-files list, those of 2024-03-20 or later, are marked new.</p>";
    ASSERT_EQ(l.run("ALLFILES ALL.HTM\nNEWFILES 7 NEW.HTM\n" + areas).exit_code, 0);
    std::string page = l.file("ALL.HTM");
    EXPECT_EQ(list_lines(page, "<tr><td>"),
              (std::vector<std::string>{
                  "<tr><td>TOOLS.ZIP</td><td>6</td><td>2024-03-20 <em>new</em></td>"
                  "<td>Tools, release 2<br>with a manual</td></tr>",
                  "<tr><td>readme.txt</td><td>812</td><td>2023-11-02</td><td>About this area</td></tr>",
                  "<tr><td>OLD.ZIP</td><td>3</td><td>2024-03-19</td><td>the day before</td></tr>",
                  "<tr><td>X.ZIP</td><td>1</td><td>2024-03-10</td><td>x desc</td></tr>",
                  "<tr><td>DISC.ZIP</td><td>4</td><td>2024-03-25</td><td>on the shelf</td></tr>",
              }));
    EXPECT_EQ(list_lines(page, "<p>").back(), legend);
    const std::string new_page = l.file("NEW.HTM");
    ASSERT_EQ(l.run("ALLFILES ALL.HTM\n" + areas).exit_code, 0);
    for (const std::string& unmarked : {new_page, l.file("ALL.HTM")}) {
        EXPECT_EQ(unmarked.find("<em>"), std::string::npos) << unmarked;
        EXPECT_EQ(unmarked.find(legend), std::string::npos) << unmarked;
        EXPECT_NE(unmarked.find("<td>2024-03-20</td>"), std::string::npos) << unmarked;
    }
}

// Sizes and counts have a comma between each three digits; the counts give the bytes
// in the largest unit they reach from 1 KiB up as well, to a tenth below ten units and
// to the whole unit from ten up, a value that rounds to 1024 of a unit as one of the
// next. The log says the numbers bare.
TEST(Lists, SizesAndCountsAreGroupedAndTheBytesGivenInUnits)
{
    struct {
        std::uint64_t bytes;
        const char* size;   // as the page shows it
        const char* text;   // and the text list, where it is too wide for its column
        const char* count;  // the area's count line
    } sizes[] = {
        {0, "0", "", "1 file, 0 bytes"},
        {1, "1", "", "1 file, 1 byte"},
        {999, "999", "", "1 file, 999 bytes"},
        {1000, "1,000", "", "1 file, 1,000 bytes"},
        {1023, "1,023", "", "1 file, 1,023 bytes"},
        {1024, "1,024", "", "1 file, 1,024 bytes (1.0 KiB)"},
        {10188, "10,188", "", "1 file, 10,188 bytes (9.9 KiB)"},
        {10189, "10,189", "", "1 file, 10,189 bytes (10 KiB)"},
        {124269, "124,269", "", "1 file, 124,269 bytes (121 KiB)"},
        {1048063, "1,048,063", "1023K", "1 file, 1,048,063 bytes (1023 KiB)"},
        {1048575, "1,048,575", "1.00M", "1 file, 1,048,575 bytes (1.0 MiB)"},
        {1048576, "1,048,576", "1.00M", "1 file, 1,048,576 bytes (1.0 MiB)"},
        {10200547328, "10,200,547,328", "9.50G", "1 file, 10,200,547,328 bytes (9.5 GiB)"},
        {10737418240, "10,737,418,240", "10.0G", "1 file, 10,737,418,240 bytes (10 GiB)"},
    };
    const char* const total = "14 files, 20,941,259,475 bytes (20 GiB) in 14 areas";
    lists_test l;
    std::string dirs, text = made_head, rows, counts, items;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        std::string dir = "S" + std::to_string(10 + i), dir_anchor = "s" + std::to_string(10 + i);
        write_file(l.t / dir + "/FILES.BBS", crlf("F.BIN  f\n"));
        write_file(l.t / dir + "/F.BIN", "");
        ASSERT_EQ(::truncate((l.t / dir + "/F.BIN").c_str(), static_cast<off_t>(sizes[i].bytes)), 0);  // sparse
        set_mtime(l.t / dir + "/F.BIN", local_noon(2024, 3, 20));
        dirs += "DIR 30 " + dir + "\n";
        std::string shown = *sizes[i].text != 0 ? sizes[i].text : sizes[i].size;
        text += dir + "\\\n====\n" + list_row("F.BIN", shown, "2024-03-20", "f") + "\n" + sizes[i].count + "\n\n";
        rows += std::string("<tr><td>F.BIN</td><td>") + sizes[i].size + "</td><td>2024-03-20</td><td>f</td></tr>\n";
        counts += std::string("<p>") + sizes[i].count + "</p>\n";
        std::string count = sizes[i].count;
        items += "<li><a href=\"#area-" + dir_anchor + "\">" + dir + "\\</a> <span class=\"n\">1 file,</span> <span class=\"n\">" +
                 count.substr(8) + "</span></li>\n";
    }
    ASSERT_EQ(l.run("ALLFILES ALL.TXT\n" + dirs).exit_code, 0);
    EXPECT_EQ(l.list("ALL.TXT"), crlf(text + "Total: " + total + "\n"));
    EXPECT_EQ(lines_with(l.log(), "~ ALLFILES"),
              std::vector<std::string>{"~ ALLFILES list written to ALL.TXT: 14 files, 20941259475 bytes in 14 areas."});

    ASSERT_EQ(l.run("ALLFILES ALL.HTM\n" + dirs).exit_code, 0);
    const std::string page = l.file("ALL.HTM");
    EXPECT_EQ(list_lines(page, "<tr><td>"), split_lines(rows));
    EXPECT_EQ(list_lines(page, "<p>"), split_lines(counts + "<p>Total: " + total + "</p>\n"));
    EXPECT_EQ(list_lines(page, "<li>"), split_lines(items));
}

// No line of a text list ends in blanks or tabs, whatever the listing's lines end in:
// a header, a comment, a description or a continuation line; a file without a
// description has its row end at the date, with or without the column of marks.
TEST(Lists, NoLineOfATextListEndsInABlank)
{
    lists_test l;
    write_file(l.t / "A/FILES.BBS", crlf("  ---- Header ----  \t\n"
                                         "A.ZIP\tdescription with a tab\t \n"
                                         "  more  \t\n"
                                         "B.ZIP   \n"
                                         "  its second line  \n"
                                         "--- Comment ---   \n"
                                         "C.ZIP\n"));
    write_file(l.t / "A/A.ZIP", "a", local_noon(2024, 3, 25));
    write_file(l.t / "A/B.ZIP", "b", local_noon(2024, 3, 25));
    write_file(l.t / "A/C.ZIP", "c", local_noon(2023, 3, 25));
    ASSERT_EQ(l.run("BBSNAME The Board\nALLFILES ALL.TXT\nNEWFILES 7 NEW.TXT\nDIR 30 Title A\n").exit_code, 0);
    const std::string head = "The Board\n=========\n" + std::string(made_fixed_text) + "\n";
    auto area = [](char a, char b) {
        return "Title\n"
               "=====\n"
               "  ---- Header ----\n" +
               list_row("A.ZIP", "1", "2024-03-25", "description with a tab\nmore", a) +
               list_row("B.ZIP", "1", "2024-03-25", "\nits second line", b);
    };
    EXPECT_EQ(l.list("ALL.TXT"), crlf(head + "\n" + area('*', '*') + "--- Comment ---\n" +
                                      list_row("C.ZIP", "1", "2023-03-25", "", ' ') +
                                      "\n"
                                      "3 files, 3 bytes\n"
                                      "\n"
                                      "Total: 3 files, 3 bytes in 1 area\n"
                                      "* marks the files of the new-files list: those of 2024-03-20 or later.\n"));
    // The comment heads no file the new-files list shows, which drops it.
    EXPECT_EQ(l.list("NEW.TXT"), crlf(head + "New files since 2024-03-20\n\n" + area(0, 0) +
                                      "\n"
                                      "2 files, 2 bytes\n"
                                      "\n"
                                      "Total: 2 files, 2 bytes in 1 area\n"));
    for (const char* list : {"ALL.TXT", "NEW.TXT"}) {
        for (const std::string& line : split_lines(l.file(list))) {
            EXPECT_TRUE(line.empty() || (line.back() != ' ' && line.back() != '\t')) << list << ": \"" << line << "\"";
        }
    }
}

// A listing whose read fails after its last line that names a file is no listing read
// to its end: the lists show the area without files, as for any listing they cannot read.
TEST(Lists, AReadThatFailsAfterTheLastNamedLineShowsNoFile)
{
    lists_test l;
    std::string listing = "ONE.ZIP  one\nTWO.ZIP  two\n";
    while (listing.size() < 100 * 1024)
        listing += "--- a comment line after the last file, long enough to need a second read ---\n";
    write_file(l.t / "A/FILES.BBS", crlf(listing));
    write_file(l.t / "A/ONE.ZIP", "1", local_noon(2024, 3, 20));
    write_file(l.t / "A/TWO.ZIP", "2", local_noon(2024, 3, 20));
    run_options opt;
    opt.env = {"LD_PRELOAD=" ZORVANE_MOMENTS, "MOMENT_FAIL=read:2:2", "MOMENT_FILE=" + (l.t / "A/FILES.BBS")};
    ASSERT_EQ(l.run("ALLFILES ALL.TXT\nDIR 30 A\n", local_noon(2024, 3, 27), opt).exit_code, 0);
    EXPECT_EQ(lines_with(l.log(), "! "),
              std::vector<std::string>{
                  "! Unable to read A\\FILES.BBS file: Input/output error. The directory is left as it was."});
    EXPECT_EQ(l.list("ALL.TXT"), crlf(made_head + "A\\\n==\n\n0 files, 0 bytes\n\nTotal: 0 files, 0 bytes in 1 area\n"));
}

// A description as a caller's terminal shows it, in the text list and on the page of
// both lists: a tab goes to the next column of eight, counted from the start of the
// listing's line, where an ANSI sequence takes none and a UTF-8 character one. On the
// page ANSI colours are spans of the terminal's 16 colours, on its black, a colour
// ending with its line at the latest, and a cursor move or an erase is left out; the
// text list keeps the sequences as they are.
TEST(Lists, DescriptionsShowAsATerminalShowsThem)
{
    lists_test l;
    write_file(l.t / "A/FILES.BBS", crlf("TAB.ZIP\tone\ttwo\n"
                                         "\tmore\there\n"
                                         "COL.ZIP  \x1b[1;31mred\x1b[0m\tand \x1b[5;44mblink\x1b[2J on blue\n"
                                         "  \x1b[32mgreen\n"));
    write_file(l.t / "A/TAB.ZIP", "t", local_noon(2024, 3, 25));
    write_file(l.t / "A/COL.ZIP", "c", local_noon(2024, 3, 25));
    write_file(l.t / "U/FILES.BBS", crlf("U.ZIP  \xc3\xa9\tUTF-8\n"));
    write_file(l.t / "U/U.ZIP", "u", local_noon(2024, 3, 25));
    const std::string dirs = "DIR 30 A\nDIR 30 U\n";
    const std::string tab_desc = "one     two\nmore    here";
    const std::string col_desc = "\x1b[1;31mred\x1b[0m    and \x1b[5;44mblink\x1b[2J on blue\n\x1b[32mgreen";
    const std::string utf8_desc = "\xc3\xa9        UTF-8";
    for (bool text_all : {true, false}) {
        SCOPED_TRACE(text_all ? "ALL.TXT, NEW.HTM" : "ALL.HTM, NEW.TXT");
        std::string all = text_all ? "ALL.TXT" : "ALL.HTM", fresh = text_all ? "NEW.HTM" : "NEW.TXT";
        ASSERT_EQ(l.run("ALLFILES " + all + "\nNEWFILES 7 " + fresh + "\n" + dirs).exit_code, 0);
        std::string text = l.file(text_all ? all : fresh), page = l.file(text_all ? fresh : all);
        char mark = text_all ? '*' : 0;
        for (const std::string& row : {list_row("TAB.ZIP", "1", "2024-03-25", tab_desc, mark),
                                       list_row("COL.ZIP", "1", "2024-03-25", col_desc, mark),
                                       list_row("U.ZIP", "1", "2024-03-25", utf8_desc, mark)})
            EXPECT_NE(text.find(crlf(row)), std::string::npos) << row << text;
        EXPECT_NE(page.find("<td>one     two<br>more    here</td>"), std::string::npos) << page;
        EXPECT_NE(page.find("<td><span class=\"ansi\"><span class=\"f9\">red</span>    and <span class=\"b4\">blink on "
                            "blue</span><br><span class=\"f2\">green</span></span></td>"),
                  std::string::npos)
            << page;
        EXPECT_NE(page.find("<td>é        UTF-8</td>"), std::string::npos) << page;
    }
}

// A listing kept in UTF-8, valid as a whole and with characters beyond ASCII, is shown
// as UTF-8 on the page, its header too; one that is not valid UTF-8 as a whole is code
// page 437 throughout, though some of its bytes read as UTF-8. The text list keeps the
// bytes.
TEST(Lists, AListingKeptInUtf8IsShownAsUtf8)
{
    lists_test l;
    write_file(l.t / "U/FILES.BBS", crlf("\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 Men\xc3\xbc\n"
                                         "X.ZIP  Caf\xc3\xa9 au lait\n"));
    write_file(l.t / "U/X.ZIP", "x", local_noon(2024, 3, 25));
    write_file(l.t / "M/FILES.BBS", crlf("Y.ZIP  Caf\xc3\xa9 au lait\n"
                                         "Z.ZIP  \x82t\x82\n"));
    write_file(l.t / "M/Y.ZIP", "y", local_noon(2024, 3, 25));
    write_file(l.t / "M/Z.ZIP", "z", local_noon(2024, 3, 25));
    ASSERT_EQ(l.run("ALLFILES ALL.HTM\nDIR 30 U\nDIR 30 M\n").exit_code, 0);
    const std::string page = l.file("ALL.HTM");
    EXPECT_NE(page.find("<pre>╔═╗ Menü</pre>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>Café au lait</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>Caf├⌐ au lait</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>été</td>"), std::string::npos) << page;
    ASSERT_EQ(l.run("ALLFILES ALL.TXT\nDIR 30 U\nDIR 30 M\n").exit_code, 0);
    EXPECT_NE(l.file("ALL.TXT").find(crlf(list_row("X.ZIP", "1", "2024-03-25", "Caf\xc3\xa9 au lait"))),
              std::string::npos);
}

// A section line (a comment line beginning with '-') is a row of its own wherever it
// stands, the one right above the area's first file too: the area's header is the
// comment lines above the first file or section line. A run of other comment lines is
// one block: on the page a picture to a screen reader, named by its words. The
// new-files list shows a section line only above a new file of its section, and a
// block only above the new file it heads.
TEST(Lists, SectionLinesAreRowsAndBoxesAreBlocks)
{
    lists_test l;
    write_file(l.t / "A/FILES.BBS", crlf("\xc9\xcd\xcd\xcd\xcd\xbb\n"
                                         "\xba Hi \xba\n"
                                         "\xc8\xcd\xcd\xcd\xcd\xbc\n"
                                         "--- Disk tools ---\n"
                                         "OLD.ZIP     old\n"
                                         "--- System information ---\n"
                                         "MEMMAP.ZIP  memory map\n"
                                         "\xda\xc4\xc4\xc4\xbf\n"
                                         "\xb3 X \xb3\n"
                                         "\xc0\xc4\xc4\xc4\xd9\n"
                                         "NEW2.ZIP    another\n"));
    write_file(l.t / "A/OLD.ZIP", "o", local_noon(2023, 6, 1));
    write_file(l.t / "A/MEMMAP.ZIP", "m", local_noon(2024, 3, 25));
    write_file(l.t / "A/NEW2.ZIP", "n", local_noon(2024, 3, 25));
    const std::string header_box = "\xc9\xcd\xcd\xcd\xcd\xbb\n\xba Hi \xba\n\xc8\xcd\xcd\xcd\xcd\xbc\n";
    const std::string x_box = "\xda\xc4\xc4\xc4\xbf\n\xb3 X \xb3\n\xc0\xc4\xc4\xc4\xd9\n";
    ASSERT_EQ(l.run("ALLFILES ALL.TXT\nNEWFILES 7 NEW.TXT\nDIR 30 Area A\n").exit_code, 0);
    EXPECT_EQ(l.list("NEW.TXT"), crlf(made_head.substr(0, made_head.size() - 1) + "New files since 2024-03-20\n\n" +
                                      "Area\n====\n" + header_box + "--- System information ---\n" +
                                      list_row("MEMMAP.ZIP", "1", "2024-03-25", "memory map") + x_box +
                                      list_row("NEW2.ZIP", "1", "2024-03-25", "another") +
                                      "\n2 files, 2 bytes\n\nTotal: 2 files, 2 bytes in 1 area\n"));

    ASSERT_EQ(l.run("ALLFILES ALL.HTM\nNEWFILES 7 NEW.HTM\nDIR 30 Area A\n").exit_code, 0);
    const std::string header_block = "<div class=\"art\" style=\"--w:6\" role=\"img\" aria-label=\"Hi\"><pre>╔════╗\r\n║ Hi "
                                     "║\r\n╚════╝</pre></div>";
    // Its first line: the rows are compared line by line.
    const std::string x_row = "<tr><td colspan=\"4\" class=\"note\"><div class=\"art\" style=\"--w:5\" role=\"img\" "
                              "aria-label=\"X\"><pre>┌───┐";
    auto note = [](const std::string& text) { return "<tr><td colspan=\"4\" class=\"note\">" + text + "</td></tr>"; };
    struct {
        const char* list;
        std::vector<std::string> rows;
    } pages[] = {
        {"ALL.HTM",
         {note("--- Disk tools ---"), "<tr><td>OLD.ZIP</td>", note("--- System information ---"),
          "<tr><td>MEMMAP.ZIP</td>", x_row, "<tr><td>NEW2.ZIP</td>"}},
        {"NEW.HTM", {note("--- System information ---"), "<tr><td>MEMMAP.ZIP</td>", x_row, "<tr><td>NEW2.ZIP</td>"}},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.list);
        const std::string page = l.file(p.list);
        EXPECT_NE(page.find("<h2>Area</h2>\r\n" + header_block + "\r\n<table>"), std::string::npos) << page;
        std::vector<std::string> rows;
        for (const std::string& line : list_lines(page, "<tr><td")) {
            size_t cut = line.find("<tr><td>") == 0 ? line.find("</td>") + 5 : line.size();
            rows.push_back(line.substr(0, cut));
        }
        EXPECT_EQ(rows, p.rows);
    }
}

// The board's header and footer (HEADER, FOOTER): text files of the board's own at the
// top of both lists, under the Made line, and at the bottom, under the total: in the
// text list as their lines stand, blanks at their ends cut, ended by a Ctrl-Z where they
// have one; on the page as blocks. One that cannot be read the log names, once, and the
// lists go without it.
TEST(Lists, TheBoardsHeaderAndFooterHeadAndEndTheLists)
{
    lists_test l;
    make_two_areas(l.t);
    write_file(l.t / "BANNER.TXT", "\xc9\xcd\xcd\xbb  \r\n\xba\tHi\r\n\xc8\xcd\xcd\xbc\r\n\x1a");
    write_file(l.t / "BYE.TXT", "Call again\r\n");
    write_file(l.t / "CUT.TXT", "Cut\r\n\x1amore\r\n");
    ASSERT_EQ(l.run("HEADER BANNER.TXT\nFOOTER BYE.TXT\nALLFILES ALL.TXT\nNEWFILES 7 NEW.HTM\n" + two_areas_cfg).exit_code,
              0);
    EXPECT_TRUE(lines_with(l.log(), "! ").empty());
    const std::string all = l.list("ALL.TXT");
    const std::string banner = "\xc9\xcd\xcd\xbb\r\n\xba       Hi\r\n\xc8\xcd\xcd\xbc\r\n";
    EXPECT_EQ(all.find(std::string(made_fixed_text) + "\r\n\r\n" + banner + "\r\nUtilities for DOS\r\n"), 0u) << all;
    EXPECT_EQ(all.substr(all.size() - 14), "\r\nCall again\r\n");
    const std::string page = l.file("NEW.HTM");
    EXPECT_NE(page.find("</p>\r\n<div class=\"art\" style=\"--w:10\" role=\"img\" aria-label=\"Hi\"><pre>╔══╗  \r\n║       "
                        "Hi\r\n╚══╝</pre></div>\r\n<nav>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("</p>\r\n<div class=\"art\" style=\"--w:10\"><pre>Call again</pre></div>\r\n</body>"),
              std::string::npos)
        << page;

    ASSERT_EQ(l.run("HEADER NONE.TXT\nFOOTER CUT.TXT\nALLFILES ALL.TXT\nNEWFILES 7 NEW.HTM\n" + two_areas_cfg).exit_code,
              0);
    EXPECT_EQ(lines_with(l.log(), "! "),
              (std::vector<std::string>{"! HEADER NONE.TXT: No such file or directory. The lists are written without it.",
                                        "! FOOTER CUT.TXT: text goes on after a Ctrl-Z. The lists are written without it."}));
    EXPECT_EQ(l.list("ALL.TXT").find(crlf(made_head) + "Utilities for DOS\r\n"), 0u);
    EXPECT_EQ(split_lines(l.list("ALL.TXT")).back(), "* marks the files of the new-files list: those of 2024-03-20 or later.");
    EXPECT_EQ(l.file("NEW.HTM").find("Cut"), std::string::npos);
}

// The pages say what language they are in: LANG's tag of letters, digits and hyphens,
// or English. Any other tag is said in the log, and the pages say English.
TEST(Lists, ThePagesSayTheirLanguage)
{
    struct {
        const char* line;
        const char* lang;
        bool refused;
    } cases[] = {
        {"", "en", false},           {"LANG de\n", "de", false},         {"lang pt-BR\n", "pt-BR", false},
        {"LANG en_US\n", "en", true}, {"LANG de\nLANG <x>\n", "en", true}, {"LANG\n", "en", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        lists_test l;
        make_two_areas(l.t);
        ASSERT_EQ(l.run(std::string(c.line) + "ALLFILES ALL.HTM\n" + two_areas_cfg).exit_code, 0);
        EXPECT_EQ(list_lines(l.file("ALL.HTM"), "<html"), std::vector<std::string>{"<html lang=\"" + std::string(c.lang) + "\">"});
        std::vector<std::string> refused = lines_with(l.log(), "! LANG");
        EXPECT_EQ(refused.size(), c.refused ? 1u : 0u);
    }
}
