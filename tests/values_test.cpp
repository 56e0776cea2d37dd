/*
 * Pins down how a configuration line is read: first the small readers of value, age, number and
 * keyword, then apply_config_line, which works one line into a run_config. Many tests are tables
 * of lines and expected results, with the line printed on a mismatch. The second group also checks
 * held, where messages about ignored or shortened lines collect, down to wording and order.
 */
#include <gtest/gtest.h>

#include <climits>

#include "config/config_file.h"
#include "config/values.h"

// Two outcomes are kept apart: without a blank there is no value at all, while a blank at the end
// gives an empty one.
TEST(Values, TakeValueIsTheTextAfterTheLastBlank)
{
    struct {
        const char* line;
        std::optional<std::string> value;
    } cases[] = {
        {"LOG C:\\BBS\\ZORVANE.LOG", "C:\\BBS\\ZORVANE.LOG"},
        {"DIR 30 junk C:\\FILES", "C:\\FILES"},
        {"LOG C:\\X ", ""},  // a trailing blank leaves the value empty
        {"LOG\tC:\\X", std::nullopt},  // a tab is no blank
        {"LOG", std::nullopt},
        {"IGNORE \xb0\xb1.ZIP", "\xb0\xb1.ZIP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(take_value(c.line), c.value) << c.line;
}

// The blank is itself one of the five characters, so four are left for the number. With four
// blanks before 30 the field holds them and the 3, and the age reads as 3. A shorter line gives
// what there is.
TEST(Values, TakeAgeIsFiveCharactersFromTheFirstBlank)
{
    struct {
        const char* line;
        std::optional<std::string> age;
        int read;
    } cases[] = {
        {"DIR 30 C:\\FILES\\UTIL", " 30 C", 30},
        {"DIR C:\\FILES\\UTIL", " C:\\F", 0},
        {"DIR    30 C:\\X", "    3", 3},  // extra blanks take the digits' places
        {"DIR 2NDHAND\\", " 2NDH", 2},
        {"DIR 7", " 7", 7},
        {"DIR -5 X", " -5 X", -5},
        {"DIR", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        auto age = take_age(c.line);
        EXPECT_EQ(age, c.age) << c.line;
        EXPECT_EQ(read_int(age.value_or("")), c.read) << c.line;
    }
}

// Leading blanks and tabs are skipped, a sign is taken, and reading stops at the first character
// that is no digit, so -12x gives -12. Text without a leading number gives 0.
TEST(Values, ReadIntReadsLikeTheCLibraryAndHoldsOverflowAtTheLimits)
{
    EXPECT_EQ(read_int("  \t-12x"), -12);
    EXPECT_EQ(read_int("+7"), 7);
    EXPECT_EQ(read_int("abc"), 0);
    EXPECT_EQ(read_int(""), 0);
    EXPECT_EQ(read_int("99999999999999999999"), INT_MAX);
    EXPECT_EQ(read_int("-99999999999999999999"), INT_MIN);
}

// A path that already ends in a separator stays as it is. A slash is added where the path has
// slashes alone; mixed/dir\x and the bare UTIL get a backslash.
TEST(Values, AddDirEntryAppendsTheSeparatorThePathUses)
{
    struct {
        const char* path;
        const char* stored;
    } cases[] = {
        {"/srv/bbs/util", "/srv/bbs/util/"},
        {"FILES\\UTIL", "FILES\\UTIL\\"},
        {"FILES\\UTIL\\", "FILES\\UTIL\\"},
        {"files/util/", "files/util/"},
        {"mixed/dir\\x", "mixed/dir\\x\\"},
        {"UTIL", "UTIL\\"},
    };
    for (const auto& c : cases) {
        std::vector<dir_entry> dirs;
        add_dir_entry(dirs, c.path, " 30");
        // Ends the test when nothing was added, as dirs[0] would not exist.
        ASSERT_EQ(dirs.size(), 1u);
        EXPECT_EQ(dirs[0].cfg_dir, c.stored) << c.path;
    }
}

// Only the first n letters count, and they must open the line: FILES matches FILE on FIL, while a
// leading blank, tab or % prevents a match. KILLOL has six letters and fails against seven.
TEST(Values, KeywordsMatchOnTheirFirstLettersIgnoringCase)
{
    struct {
        const char* line;
        const char* keyword;
        size_t n;
        bool match;
    } cases[] = {
        {"LOGFILE x", "LOG", 3, true},     {"log x", "LOG", 3, true},
        {"FILES x", "FILE", 3, true},      {"MAXIMUS x", "MAX", 3, true},
        {" LOG x", "LOG", 3, false},       {"\tLOG x", "LOG", 3, false},
        {"LO", "LOG", 3, false},           {"KILLOL", "KILLOLD", 7, false},
        {"%DIR 30 C:\\X", "DIR", 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyword_matches(c.line, c.keyword, c.n), c.match) << c.line;
}

TEST(Config, LinesSetTheSettings)
{
    run_config cfg;
    // The lines go into one run_config in this order, and the order matters: the second FILE comes
    // after WRITE, so it changes listfile but not newname.
    for (const char* line : {"dir 7 d:\\up", "INDENT 120", "FILE MY.LST", "WRITE", "FILE OTHER.LST",
                             "KILLOLD NO", "IGNORE THUMBS.DB", "MAX C:\\MAX\\FILEAREA.CTL", "DIR",
                             "DIR 30 ", "INDENT"})
        apply_config_line(line, cfg);
    const run_settings& s = cfg.settings;
    ASSERT_EQ(cfg.dirs.size(), 1u);
    EXPECT_EQ(cfg.dirs[0].cfg_dir, "d:\\up\\");
    EXPECT_EQ(read_int(cfg.dirs[0].cfg_day), 7);
    EXPECT_EQ(s.indent, 12);  // three characters from the blank
    EXPECT_EQ(s.newname, "MY.LST");  // WRITE copies the listing name at its line
    EXPECT_EQ(s.listfile, "OTHER.LST");
    EXPECT_TRUE(s.write);
    // The setting is expected on although the line says NO: the word after the keyword does not
    // turn it off.
    EXPECT_TRUE(s.killold);
    EXPECT_TRUE(s.max);
    EXPECT_EQ(s.max_dir, "C:\\MAX\\FILEAREA.CTL");
    // One IGNORE line leads to four entries, so three are there from the start and the new one
    // comes last.
    ASSERT_EQ(cfg.ign_file.size(), 4u);
    EXPECT_EQ(cfg.ign_file[3], "THUMBS.DB");
    // "DIR" (no blank) and "DIR 30 " (empty path) would name the root: they add nothing.
    ASSERT_EQ(cfg.held.size(), 3u);
    // Messages stand in the order of their lines; the bare INDENT at the end adds none.
    EXPECT_EQ(cfg.held[0], "! INDENT value longer than three characters, read as 12: INDENT 120");
    EXPECT_EQ(cfg.held[1], "! DIR line without a path ignored: DIR");
    EXPECT_EQ(cfg.held[2], "! DIR line without a path ignored: DIR 30 ");
}

TEST(Config, ValueKeywordsWithoutABlankChangeNothing)
{
    run_config cfg;
    for (const char* line : {"LOG", "FILE", "IGNORE", "MAX", "INDENT", "DIR"})
        apply_config_line(line, cfg);
    // Comparing with a fresh run_config keeps the test independent of what the defaults are.
    run_config defaults;
    EXPECT_EQ(cfg.settings.logfile, defaults.settings.logfile);
    EXPECT_EQ(cfg.settings.listfile, defaults.settings.listfile);
    EXPECT_EQ(cfg.settings.max_dir, defaults.settings.max_dir);
    EXPECT_FALSE(cfg.settings.max);
    EXPECT_EQ(cfg.settings.indent, defaults.settings.indent);
    EXPECT_EQ(cfg.ign_file.size(), defaults.ign_file.size());
    EXPECT_TRUE(cfg.dirs.empty());
}

// The blank is one of the three characters, which leaves two for the value: INDENT -99999 is read
// from " -9" as -9.
TEST(Config, IndentReadsThreeCharacters)
{
    struct {
        const char* line;
        int indent;
    } cases[] = {{"INDENT 8", 8}, {"INDENT 14", 14}, {"INDENT 120", 12}, {"INDENT 0", 0},
                 {"INDENT -99999", -9}, {"INDENT x", 0}};
    for (const auto& c : cases) {
        run_config cfg;
        apply_config_line(c.line, cfg);
        EXPECT_EQ(cfg.settings.indent, c.indent) << c.line;
    }
}

TEST(Config, TablesStopAtTheirCapacity)
{
    // A table full of DIR lines says so once, however many more follow.
    run_config cfg;
    for (int i = 0; i < 2000; ++i)
        apply_config_line("DIR 1 D" + std::to_string(i), cfg);
    // The table already holds three names, so 29 of these 30 fit into its 32 places and the last,
    // F29, brings the one message.
    for (int i = 0; i < 30; ++i)
        apply_config_line("IGNORE F" + std::to_string(i), cfg);
    EXPECT_EQ(cfg.dirs.size(), 512u);
    EXPECT_EQ(cfg.ign_file.size(), 32u);
    ASSERT_EQ(cfg.held.size(), 2u);
    EXPECT_EQ(cfg.held[0], "! Maximum number of directories has been exceeded.");
    EXPECT_EQ(cfg.held[1], "! Maximum number of IGNORES has been exceeded");
}

// The title is what lies between the age's digits and the last blank, without its outer blanks;
// those inside it stay. A number too long for the age field gives age 0, not its first four
// digits, and is still kept out of the title.
TEST(Config, DirLinesCarryTheTitleBetweenTheAgeAndThePath)
{
    struct {
        const char* line;
        const char* title;
        int age;
    } cases[] = {
        {"DIR 30 Utilities for DOS FILES\\UTIL", "Utilities for DOS", 30},
        {"DIR 30 FILES\\UTIL", "", 30},
        {"DIR FILES\\UTIL", "", 0},
        {"DIR -5 Old stuff   X", "Old stuff", -5},
        {"DIR +7  Spaced  out  X", "Spaced  out", 7},
        {"DIR    30 Pushed X", "Pushed", 3},  // the age runs past its field; the title is the same
        {"DIR 99999999999 Never aged X", "Never aged", 0},
        {"DIR Games and more X", "Games and more", 0},
        {"DIR 2NDHAND\\", "", 2},
        {"DIR 2nd hand X", "nd hand", 2},  // the age's digits are no part of the title
        {"DIR 30 \xb0\xb1 Box \xb2 X", "\xb0\xb1 Box \xb2", 30},
    };
    for (const auto& c : cases) {
        run_config cfg;
        apply_config_line(c.line, cfg);
        ASSERT_EQ(cfg.dirs.size(), 1u) << c.line;
        EXPECT_EQ(cfg.dirs[0].title, c.title) << c.line;
        EXPECT_EQ(read_int(cfg.dirs[0].cfg_day), c.age) << c.line;
        EXPECT_EQ(cfg.dirs[0].cfg_dir.back(), '\\') << c.line;
    }
}

// NEWFILES wants one blank, then one to five digits, then a blank and a path: 99999 passes, 100000
// does not, and a second blank before the 7 is refused. The number is judged before the path, so
// the bare keyword is reported for its missing number. A refused line leaves the path empty and
// the days at 0.
TEST(Config, ListLinesNeedTheirNumberAndPath)
{
    struct {
        const char* line;
        const char* allfiles;
        const char* newfiles;
        int days;
        const char* held;  // empty: none
    } cases[] = {
        {"ALLFILES C:\\BBS\\ALLFILES.TXT", "C:\\BBS\\ALLFILES.TXT", "", 0, ""},
        {"allfiles all.htm", "all.htm", "", 0, ""},
        {"ALLFILE X.TXT", "", "", 0, ""},  // all eight letters are compared
        {"ALLFILES", "", "", 0, "! ALLFILES line without a path ignored: ALLFILES"},
        {"ALLFILES X.TXT ", "", "", 0, "! ALLFILES line without a path ignored: ALLFILES X.TXT "},
        {"NEWFILES 7 NEW.TXT", "", "NEW.TXT", 7, ""},
        {"NEWFILES 0 NEW.HTM", "", "NEW.HTM", 0, ""},
        {"NEWFILES 30 junk NEW.TXT", "", "NEW.TXT", 30, ""},
        {"NEWFILE 7 X", "", "", 0, ""},
        {"NEWFILES NEW.TXT", "", "", 0, "! NEWFILES line without a number of days ignored: NEWFILES NEW.TXT"},
        {"NEWFILES -7 NEW.TXT", "", "", 0, "! NEWFILES line without a number of days ignored: NEWFILES -7 NEW.TXT"},
        {"NEWFILES 7days NEW.TXT", "", "", 0,
         "! NEWFILES line without a number of days ignored: NEWFILES 7days NEW.TXT"},
        {"NEWFILES  7 NEW.TXT", "", "", 0, "! NEWFILES line without a number of days ignored: NEWFILES  7 NEW.TXT"},
        {"NEWFILES 7", "", "", 0, "! NEWFILES line without a path ignored: NEWFILES 7"},
        {"NEWFILES 7 ", "", "", 0, "! NEWFILES line without a path ignored: NEWFILES 7 "},
        {"NEWFILES", "", "", 0, "! NEWFILES line without a number of days ignored: NEWFILES"},
        {"NEWFILES 99999 X", "", "X", 99999, ""},
        {"NEWFILES 100000 X", "", "", 0, "! NEWFILES number of days longer than five digits ignored: NEWFILES 100000 X"},
    };
    for (const auto& c : cases) {
        run_config cfg;
        apply_config_line(c.line, cfg);
        EXPECT_EQ(cfg.settings.allfiles, c.allfiles) << c.line;
        EXPECT_EQ(cfg.settings.newfiles, c.newfiles) << c.line;
        EXPECT_EQ(cfg.settings.newfiles_days, c.days) << c.line;
        // An empty text in the table stands for no message at all, so an unexpected message fails
        // the row too.
        EXPECT_EQ(cfg.held, std::string(c.held).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.held})
            << c.line;
    }
}
