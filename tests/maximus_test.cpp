/*
 * Exercises the reading of a Maximus area file by running the program on a small board built in a
 * temporary directory and comparing its log, its screen output and the FILES.NEW files it leaves.
 * Most tests hand `run_with` a control text and extra configuration lines, then filter the
 * returned log by the start of a message. The expected lines fix a small state machine: settings
 * gather for the current area, a `Download` line gives it a path, and an end line commits it to
 * the table shared with the `DIR` lines. Table-driven tests generate one area per row and build
 * the expected log in the same loop, so row order is log order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "harness.h"

namespace {

// Runs a configuration whose Maximus file is `ctl`, and returns the log from the line
// after the start line to the line before the end line.
std::vector<std::string> run_with(const temp_dir& t, const std::string& cfg, const std::string& ctl,
                                  run_result* result = nullptr)
{
    // Both files must be in place before the run. `ctl` is written as given, so callers pass it
    // through `crlf` themselves, while `cfg` is converted in the next statement and must come with
    // plain newlines.
    write_file(t / "MAX.CTL", ctl);
    // `cfg` is appended after the log settings. NEWLOG matters when a test runs twice in one
    // directory: the second log is expected to hold none of the area lines of the first.
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nNEWLOG\n" + cfg));
    run_result r = run_zorvane(t.path);
    // Even runs that log unknown types, a dropped area or a full table are expected to end with
    // code 0, so this check holds for all callers.
    EXPECT_EQ(r.exit_code, 0);
    if (result != nullptr)
        *result = r;
    std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
    // Callers index from the front of this range, so element 0 is the first message after the
    // start line. The copy is their own and outlives the full log.
    return std::vector<std::string>(log.begin() + 1, log.end() - 1);
}

// Lies years back, far beyond the largest limit it is used with, 30 days, so the outcome does not
// hang on the day the tests run.
const std::time_t old_file = local_noon(2020, 1, 1);

}  // namespace

// `DIR 10 D` stands after the `MAX` line in the configuration, yet D is read first: the control
// file's areas join the table behind those of the `DIR` lines, wherever `MAX` is written.
TEST(Maximus, AreasOfAMaximus2FileAreMaintainedAfterTheDirLines)
{
    temp_dir t;
    // A3 gets a file as well, so the missing FILES.NEW checked at the end comes from the area
    // being dropped and not from an absent directory.
    for (const char* d : {"D", "A1", "A2", "A3", "A4"})
        write_file(t / d + "/OLD.ZIP", "", old_file);
    std::string ctl = crlf("% file areas\n"
                           "Area 1\n"
                           "\tACS\tNormal\n"
                           "\tDownload\tA1\n"
                           "\t%Days 30\n"
                           "End Area\n"
                           "\n"
                           "area 2\n"
                           "    %days 99\n"  // before the Download line, which resets it
                           "    DOWNLOAD A2\\\n"
                           "  end AREA\n"
                           "Area 3\n"
                           "\tDownload A3\n"  // no end line: the next area's begin line drops it
                           "Area 4\n"
                           " \t Download A4\n"
                           "\t%Dayz 7\n"  // four letters are compared
                           "End Area\n");
    run_result r;
    std::vector<std::string> log = run_with(t, "VERBOSE\nMAX MAX.CTL\nDIR 10 D\n", ctl, &r);
    // Nine lines cover the mode messages and the whole reading of the control file, before work on
    // the areas starts. The mode messages do not follow the order of the configuration. A1 gains a
    // closing backslash, while `A2\` already has one and is not given a second.
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 9),
              (std::vector<std::string>{
                  "~ Verbose mode on.", "~ Overwrite mode on.", "~ Indent mode on.", "~ Maximus mode on.",
                  "~ Maximus configuration path MAX.CTL.",
                  "~ Area A1\\ added for 30 days from Maximus file area.",
                  "~ Area A2\\ added for 0 days from Maximus file area.",
                  "! Maximus area 3, line 12: no end line before the next area begins at line 14, so the area is not "
                  "added.",
                  "~ Area A4\\ added for 7 days from Maximus file area.",
              }));
    // A listing line is logged for a directory that holds no FILES.BBS, so this shows which areas
    // are worked and in what order without preparing any listings.
    EXPECT_EQ(lines_with(log, "~ Reading file listing"),
              (std::vector<std::string>{"~ Reading file listing: D\\FILES.BBS...",
                                        "~ Reading file listing: A1\\FILES.BBS...",
                                        "~ Reading file listing: A2\\FILES.BBS...",
                                        "~ Reading file listing: A4\\FILES.BBS..."}));
    EXPECT_EQ(lines_with(log, "- No Kill").size(), 3u);  // D, A1 and A4; A2 is never aged
    // ADOPT is not set here, so OLD.ZIP, which no listing names, is not taken in. The next test
    // sets it and gets an entry.
    for (const char* d : {"D", "A1", "A2", "A4"})
        EXPECT_EQ(read_file(t / d + "/FILES.NEW"), "") << d;
    EXPECT_FALSE(file_exists(t / "A3/FILES.NEW"));
    EXPECT_NE(r.out.find("Reading Maximus files configuration...\n"), std::string::npos);
}

TEST(Maximus, AMaximus3FileAreaFileIsReadToo)
{
    temp_dir t;
    write_file(t / "files/utils/NEW.ZIP", "");
    // The second area has a `%Days` value but no `Download` line. It must vanish without an `~
    // Area` line, because an end line commits nothing while the path is empty.
    std::string ctl = crlf("FileArea Utils\n"
                           "\tDesc\t\tUtilities\n"
                           "\tDownload\tfiles/utils\n"
                           "\t%Days 14\n"
                           "End FileArea\n"
                           "FileArea Empty\n"
                           "\tDesc\t\tNo download path\n"
                           "\t%Days 3\n"
                           "end filearea\n");
    std::vector<std::string> log = run_with(t, "VERBOSE\nADOPT\nMAX MAX.CTL\n", ctl);
    // The closing separator follows the style of the path: `files/utils` ends in a slash, whereas
    // paths with backslashes or no separator at all get a backslash.
    EXPECT_EQ(lines_with(log, "~ Area"),
              std::vector<std::string>{"~ Area files/utils/ added for 14 days from Maximus file area."});
    EXPECT_EQ(read_file(t / "files/utils/FILES.NEW"), "NEW.ZIP       Description missing\r\n");
}

TEST(Maximus, LinesWithoutValuesSetNothing)
{
    temp_dir t;
    make_dir(t / "A");
    // The name stays under the 255-byte limit common to file systems, while the `Download` line
    // built from it comes to 259 characters.
    std::string longdir(250, 'd');
    make_dir(t / longdir);
    // There are no begin lines, so a path and an end line suffice for an area. The empty
    // `Download` lines must leave path A alone, and the empty `%Days` lines must leave the 5
    // alone. The 9 must not reach the long directory, which therefore shows 0 days.
    std::string ctl = crlf("Download A\n"
                           "Download\n"      // no blank
                           "Download \n"     // empty value
                           "%Days 5\n"
                           "%Days\n"
                           "%Days   \n"
                           "End Area\n"
                           "%Days 9\n"       // an area without a path is not committed
                           "End Area\n"
                           "Download " + longdir + "\n"  // a long line is read whole
                           "End Area\n");
    std::vector<std::string> log = run_with(t, "VERBOSE\nQUIET\nMAX MAX.CTL\n", ctl);
    EXPECT_EQ(lines_with(log, "~ Area"),
              (std::vector<std::string>{"~ Area A\\ added for 5 days from Maximus file area.",
                                        "~ Area " + longdir + "\\ added for 0 days from Maximus file area."}));
    EXPECT_TRUE(file_exists(t / longdir + "/FILES.NEW"));
}

TEST(Maximus, AFullTableTakesNoMoreAreasAndIsSaidOnce)
{
    // The table is full before the file is read, or the file fills it part way; the
    // rest of the file is not read.
    struct {
        int dir_lines;
        int max_areas;  // in the file
        // The table holds 512 directories. With 512 `DIR` lines nothing fits; with 510, areas A0
        // and A1 fill it and A2 meets the limit, so 2 are added and the remaining areas bring no
        // further message.
        size_t added;   // of them
    } cases[] = {{512, 3, 0}, {510, 200, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dir_lines) + " DIR lines, " + std::to_string(c.max_areas) + " areas");
        temp_dir t;
        // `MAX` comes before the `DIR` lines, and the first case still finds no room for an area.
        // The control file is thus read after the whole configuration, not at the `MAX` line.
        std::string cfg = "MAX MAX.CTL\nQUIET\n";
        for (int i = 0; i < c.dir_lines; ++i)
            cfg += "DIR 0 D" + std::to_string(i) + "\n";
        std::string ctl;
        for (int i = 0; i < c.max_areas; ++i)
            ctl += "Download A" + std::to_string(i) + "\n%Days 3\nEnd Area\n";
        std::vector<std::string> log = run_with(t, cfg, crlf(ctl));
        EXPECT_EQ(lines_with(log, "! Maximum"),
                  std::vector<std::string>{"! Maximum number of directories has been exceeded."});
        // None of these directories is created, so each one in the table fails to open and leaves
        // one message. Counting those messages counts the table's entries without VERBOSE.
        EXPECT_EQ(lines_with(log, "! Unable to open D").size(), static_cast<size_t>(c.dir_lines));
        EXPECT_EQ(lines_with(log, "! Unable to open A").size(), c.added);
    }
}

TEST(Maximus, AnUnreadableFileLeavesTheTableAsItWas)
{
    temp_dir t;
    make_dir(t / "D");
    // The NOWHERE directory is never made, so the control file cannot be opened. This is no fatal
    // error: the exit code stays 0 and D, from the `DIR` line, is still worked.
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nMAX NOWHERE\\MAX.CTL\nDIR 0 D\n"));
    run_result r = run_zorvane(t.path);
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.begin() + 5),
              (std::vector<std::string>{"~ Indent mode on.", "~ Maximus mode on.",
                                        "~ Maximus configuration path NOWHERE\\MAX.CTL.",
                                        "! Unable to open Maximus files configuration..."}));
    EXPECT_TRUE(file_exists(t / "D/FILES.NEW"));
    // The first test finds this screen message after a successful open; here it must be missing,
    // so it may not be printed before the file is known to be open.
    EXPECT_EQ(r.out.find("Reading Maximus"), std::string::npos);
}

// Marked and unmarked areas alternate so that a mark left over from one area would show in the
// next: the CD and listing of area 2 before area 3, the staff level of area 4 before area 5, the
// listing of area 5 before area 6.
TEST(Maximus, FileListTypeAndAcsLinesMarkTheirAreaAlone)
{
    temp_dir t;
    for (const char* d : {"files/general", "cd/disc1", "files/upload", "files/sysop", "files/docs", "cd/disc2"})
        write_file(t / d + "/README.TXT", "");
    write_file(t / "lists/CDROM1.BBS", crlf("README.TXT    About disc 1\n"));
    write_file(t / "lists/DOCS.BBS", crlf("README.TXT    About the documents\n"));
    // Unlike `%Days`, which a later `Download` line resets, a `FileList` line keeps its effect
    // when it comes first, as area 5 shows. Paths use backslashes although the directories were
    // made with slashes.
    std::string ctl = crlf("% FILEAREA.CTL: the file areas of the board\n"
                           "%\n"
                           "% An area runs from its FileArea line to its End FileArea line.\n"
                           "\n"
                           "FileArea 1\n"
                           "\tACS\t\tNormal\n"
                           "\tDesc\t\tGeneral files\n"
                           "\tDownload\tfiles\\general\n"
                           "\t%Days 60\n"
                           "End FileArea\n"
                           "\n"
                           "FileArea 2\n"
                           "\tACS\t\tNormal/1\n"
                           "\tDesc\t\tShareware CD, disc 1\n"
                           "\tDownload\tcd\\disc1\n"
                           "\tFileList\tlists\\CDROM1.BBS\n"
                           "\tType\t\tCD\n"
                           "End FileArea\n"
                           "\n"
                           "FileArea 3\n"
                           "\tACS\t\tNormal\n"
                           "\tDesc\t\tUploads, not yet checked\n"
                           "\tDownload\tfiles\\upload\n"
                           "\tType\t\tSlow  NoNew\n"
                           "\t%Days 14\n"
                           "End FileArea\n"
                           "\n"
                           "% For the staff only\n"
                           "FileArea 4\n"
                           "\tACS\t\tSysop\n"
                           "\tDesc\t\tTools of the sysop\n"
                           "\tDownload\tfiles\\sysop\n"
                           "End FileArea\n"
                           "\n"
                           "FileArea 5\n"
                           "    acs       Normal\n"
                           "    filelist  lists\\DOCS.BBS\n"  // before the Download line: it counts all the same
                           "    desc      Documents\n"
                           "    download  files\\docs\n"
                           "end filearea\n"
                           "\n"
                           "% A disc without a listing of its own\n"
                           "FileArea 6\n"
                           "\tACS\tNormal\n"
                           "\tDesc\tShareware CD, disc 2\n"
                           "\tDownload\tcd\\disc2\n"
                           "\tType\tstaged cd\n"
                           "End FileArea\n");
    std::vector<std::string> log = run_with(t, "VERBOSE\nMAX MAX.CTL\n", ctl);
    // The marks are logged after the area's own line, whatever the order of lines in the control
    // file: area 5 names its listing before its path, but the message about the path still comes
    // first.
    EXPECT_EQ(lines_with(log, "~ Area"),
              (std::vector<std::string>{
                  "~ Area files\\general\\ added for 60 days from Maximus file area.",
                  "~ Area cd\\disc1\\ added for 0 days from Maximus file area.",
                  "~ Area cd\\disc1\\ is on a CD-ROM: nothing is written or deleted in it.",
                  "~ Area cd\\disc1\\ keeps its listing in lists\\CDROM1.BBS.",
                  "~ Area files\\upload\\ added for 14 days from Maximus file area.",
                  "~ Area files\\sysop\\ added for 0 days from Maximus file area.",
                  "~ Area files\\sysop\\ is for the staff (ACS Sysop): it is left out of the file lists.",
                  "~ Area files\\docs\\ added for 0 days from Maximus file area.",
                  "~ Area files\\docs\\ keeps its listing in lists\\DOCS.BBS.",
                  "~ Area cd\\disc2\\ added for 0 days from Maximus file area.",
                  "~ Area cd\\disc2\\ is on a CD-ROM: nothing is written or deleted in it.",
              }));
    // `Slow`, `NoNew` and `staged` leave no mark in the log, yet they are known words and must not
    // raise the warning for unknown types.
    EXPECT_TRUE(lines_with(log, "! Maximus").empty());
    // Every area is worked; where an area with a FileList line reads its listing is
    // not asked here.
    std::vector<std::string> reading = lines_with(log, "~ Reading file listing");
    // Six listings for six areas: being for the staff or on a CD-ROM does not take an area out of
    // the work.
    EXPECT_EQ(reading.size(), 6u);
    for (const char* d : {"files\\general", "files\\upload", "files\\sysop", "cd\\disc2"}) {
        std::string line = std::string("~ Reading file listing: ") + d + "\\FILES.BBS...";
        EXPECT_NE(std::find(reading.begin(), reading.end(), line), reading.end()) << line;
    }

    // Without VERBOSE the marks are set in silence.
    log = run_with(t, "MAX MAX.CTL\n", ctl);
    EXPECT_TRUE(lines_with(log, "~ Area").empty());
}

TEST(Maximus, TypeWordsInAnyOrderAndCase)
{
    struct {
        const char* line;
        bool cd;
        bool unknown;  // said in the log
    } cases[] = {
        {"Type CD", true, false},
        {"type cd", true, false},
        {"TYPE Slow Staged NoNew", false, false},
        {"Type NoNew\tCD", true, false},
        {"Type\tSlow  CD\tStaged", true, false},
        {"Type nonew", false, false},
        {"Type CDROM", false, true},
        {"Type CD Fast", true, true},  // the other words still count
        {"Type Slow,CD", false, true},  // only blanks and tabs separate the words
        {"Type", false, false},
        {"Types CD", false, false},  // no Type line
    };
    temp_dir t;
    std::string ctl;
    std::vector<std::string> expected_areas;
    std::vector<std::string> expected_unknown;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string dir = "A" + std::to_string(i) + "\\";
        // Each row becomes four lines, with the type line third. `dir` ends in a backslash
        // already, so the log must show it unchanged.
        ctl += std::string("FileArea ") + std::to_string(i) + "\n\tDownload\t" + dir + "\n\t" + cases[i].line +
               "\nEnd FileArea\n";
        expected_areas.push_back("~ Area " + dir + " added for 0 days from Maximus file area.");
        if (cases[i].cd)
            expected_areas.push_back("~ Area " + dir + " is on a CD-ROM: nothing is written or deleted in it.");
        if (cases[i].unknown) {
            std::string normalized = cases[i].line;
            std::replace(normalized.begin(), normalized.end(), '\t', ' ');
            expected_unknown.push_back("! Maximus area " + std::to_string(i) + ", line " + std::to_string(4 * i + 3) +
                                       ": unknown area type ignored: " + normalized);
        }
    }
    std::vector<std::string> log = run_with(t, "VERBOSE\nQUIET\nMAX MAX.CTL\n", crlf(ctl));
    EXPECT_EQ(lines_with(log, "~ Area"), expected_areas);
    std::vector<std::string> unknown;
    for (const std::string& line : lines_with(log, "! Maximus area")) {
        // Other warnings open with the same words, such as the one for a missing end line, so the
        // message text is checked as well.
        if (line.find("unknown area type") != std::string::npos)
            unknown.push_back(line);
    }
    EXPECT_EQ(unknown, expected_unknown);
}

// The level is the first word up to a slash, compared whole and without regard to case. Hence
// `sysop/1234` counts, while `SysopX`, `Asst` and `Normal/Sysop` do not. The log repeats the word
// as written, with its slash part.
TEST(Maximus, AnAcsOfTheStaffHidesItsArea)
{
    struct {
        const char* line;
        const char* staff;  // the level the log names, or empty: not for the staff
    } cases[] = {
        {"ACS Sysop", "Sysop"},
        {"ACS Normal", ""},
        {"acs sysop/1234", "sysop/1234"},
        {"ACS Normal/1", ""},
        {"ACS\tAsstSysop", "AsstSysop"},
        {"ACS Asst", ""},
        {"ACS CLERK", "CLERK"},
        {"ACS SysopX", ""},
        {"ACS Hidden/5 Normal", "Hidden/5"},  // the first word counts
        {"ACS Normal/Sysop", ""},
        {"ACS Clerk", "Clerk"},
        {"ACS", ""},
        {"ACS Hidden", "Hidden"},
        {"ACSS Sysop", ""},  // no ACS line
    };
    temp_dir t;
    std::string ctl;
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string dir = "A" + std::to_string(i) + "\\";
        // The `ACS` line stands before the `Download` line, so these rows also show that setting
        // the path does not clear the staff mark.
        ctl += std::string("FileArea ") + std::to_string(i) + "\n\t" + cases[i].line + "\n\tDownload\t" + dir +
               "\nEnd FileArea\n";
        expected.push_back("~ Area " + dir + " added for 0 days from Maximus file area.");
        if (*cases[i].staff != '\0')
            expected.push_back("~ Area " + dir + " is for the staff (ACS " + cases[i].staff +
                               "): it is left out of the file lists.");
    }
    std::vector<std::string> log = run_with(t, "VERBOSE\nQUIET\nMAX MAX.CTL\n", crlf(ctl));
    EXPECT_EQ(lines_with(log, "~ Area"), expected);
}

TEST(Maximus, FileListLinesWithoutAValueSetNothing)
{
    temp_dir t;
    // Area C checks that `lists\C.BBS`, named before an end line that had no path to commit, is
    // forgotten there and does not pass to the next area. The listing of B is an absolute path
    // with slashes, which the log must repeat unaltered.
    std::string ctl = crlf("Download A\n"
                           "FileList\n"
                           "FileList \n"
                           "End Area\n"
                           "Download B\n"
                           "FileList /srv/bbs/lists/B.BBS\n"
                           "FileList\n"  // keeps the listing named before
                           "End Area\n"
                           "FileList lists\\C.BBS\n"  // an area without a path is not committed
                           "End Area\n"
                           "Download C\n"
                           "End Area\n");
    std::vector<std::string> log = run_with(t, "VERBOSE\nQUIET\nMAX MAX.CTL\n", ctl);
    EXPECT_EQ(lines_with(log, "~ Area"),
              (std::vector<std::string>{"~ Area A\\ added for 0 days from Maximus file area.",
                                        "~ Area B\\ added for 0 days from Maximus file area.",
                                        "~ Area B\\ keeps its listing in /srv/bbs/lists/B.BBS.",
                                        "~ Area C\\ added for 0 days from Maximus file area."}));
}
