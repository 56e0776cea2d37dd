#include <gtest/gtest.h>

#include "harness.h"

namespace {

// Runs a configuration whose Maximus file is `ctl`, and returns the log from the line
// after the start line to the line before the end line.
std::vector<std::string> run_with(const temp_dir& t, const std::string& cfg, const std::string& ctl,
                                  run_result* result = nullptr)
{
    write_file(t / "MAX.CTL", ctl);
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nNEWLOG\n" + cfg));
    run_result r = run_zorvane(t.path);
    EXPECT_EQ(r.exit_code, 0);
    if (result != nullptr)
        *result = r;
    std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
    return std::vector<std::string>(log.begin() + 1, log.end() - 1);
}

const std::time_t old_file = local_noon(2020, 1, 1);

}  // namespace

TEST(Maximus, AreasOfAMaximus2FileAreMaintainedAfterTheDirLines)
{
    temp_dir t;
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
                           "\tDownload A3\n"  // no end line: the next Download overwrites it
                           "Area 4\n"
                           " \t Download A4\n"
                           "\t%Dayz 7\n"  // four letters are compared
                           "End Area\n");
    run_result r;
    std::vector<std::string> log = run_with(t, "VERBOSE\nMAX MAX.CTL\nDIR 10 D\n", ctl, &r);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 8),
              (std::vector<std::string>{
                  "~ Verbose mode on.", "~ Overwrite mode on.", "~ Indent mode on.", "~ Maximus mode on.",
                  "~ Maximus configuration path MAX.CTL.",
                  "~ Area A1\\ added for 30 days from Maximus file area.",
                  "~ Area A2\\ added for 0 days from Maximus file area.",
                  "~ Area A4\\ added for 7 days from Maximus file area.",
              }));
    EXPECT_EQ(lines_with(log, "~ Reading file listing"),
              (std::vector<std::string>{"~ Reading file listing: D\\FILES.BBS...",
                                        "~ Reading file listing: A1\\FILES.BBS...",
                                        "~ Reading file listing: A2\\FILES.BBS...",
                                        "~ Reading file listing: A4\\FILES.BBS..."}));
    EXPECT_EQ(lines_with(log, "- No Kill").size(), 3u);  // D, A1 and A4; A2 is never aged
    for (const char* d : {"D", "A1", "A2", "A4"})
        EXPECT_EQ(read_file(t / d + "/FILES.NEW"), "") << d;
    EXPECT_FALSE(file_exists(t / "A3/FILES.NEW"));
    EXPECT_NE(r.out.find("Reading Maximus files configuration...\n"), std::string::npos);
}

TEST(Maximus, AMaximus3FileAreaFileIsReadToo)
{
    temp_dir t;
    write_file(t / "files/utils/NEW.ZIP", "");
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
    EXPECT_EQ(lines_with(log, "~ Area"),
              std::vector<std::string>{"~ Area files/utils/ added for 14 days from Maximus file area."});
    EXPECT_EQ(read_file(t / "files/utils/FILES.NEW"), "NEW.ZIP       Description missing\r\n");
}

TEST(Maximus, LinesWithoutValuesSetNothing)
{
    temp_dir t;
    make_dir(t / "A");
    std::string longdir(250, 'd');
    make_dir(t / longdir);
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
        size_t added;   // of them
    } cases[] = {{512, 3, 0}, {510, 200, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dir_lines) + " DIR lines, " + std::to_string(c.max_areas) + " areas");
        temp_dir t;
        std::string cfg = "MAX MAX.CTL\nQUIET\n";
        for (int i = 0; i < c.dir_lines; ++i)
            cfg += "DIR 0 D" + std::to_string(i) + "\n";
        std::string ctl;
        for (int i = 0; i < c.max_areas; ++i)
            ctl += "Download A" + std::to_string(i) + "\n%Days 3\nEnd Area\n";
        std::vector<std::string> log = run_with(t, cfg, crlf(ctl));
        EXPECT_EQ(lines_with(log, "! Maximum"),
                  std::vector<std::string>{"! Maximum number of directories has been exceeded."});
        EXPECT_EQ(lines_with(log, "! Unable to open D").size(), static_cast<size_t>(c.dir_lines));
        EXPECT_EQ(lines_with(log, "! Unable to open A").size(), c.added);
    }
}

TEST(Maximus, AnUnreadableFileLeavesTheTableAsItWas)
{
    temp_dir t;
    make_dir(t / "D");
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nMAX NOWHERE\\MAX.CTL\nDIR 0 D\n"));
    run_result r = run_zorvane(t.path);
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.begin() + 5),
              (std::vector<std::string>{"~ Indent mode on.", "~ Maximus mode on.",
                                        "~ Maximus configuration path NOWHERE\\MAX.CTL.",
                                        "! Unable to open Maximus files configuration..."}));
    EXPECT_TRUE(file_exists(t / "D/FILES.NEW"));
    EXPECT_EQ(r.out.find("Reading Maximus"), std::string::npos);
}
