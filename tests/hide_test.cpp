#include <gtest/gtest.h>

#include "config/config_file.h"
#include "harness.h"

TEST(Hide, HideLinesTakeTheirPathAsWritten)
{
    struct {
        const char* line;
        const char* hide;  // empty: none taken
        const char* held;  // empty: none
    } cases[] = {
        {"HIDE files\\sysop", "files\\sysop", ""},
        {"hide /srv/bbs/private/", "/srv/bbs/private/", ""},
        {"HIDE Tools of the sysop files\\sysop", "files\\sysop", ""},  // the value is after the last blank
        {"HIDES X", "X", ""},  // four letters are compared
        {"HIDDEN X", "", ""},
        {"HID X", "", ""},
        {"HIDE", "", "! HIDE line without a path ignored: HIDE"},
        {"HIDE X ", "", "! HIDE line without a path ignored: HIDE X "},
    };
    for (const auto& c : cases) {
        run_config cfg;
        apply_config_line(c.line, cfg);
        EXPECT_EQ(cfg.hide, *c.hide == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.hide})
            << c.line;
        EXPECT_EQ(cfg.held, *c.held == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.held})
            << c.line;
    }
}

TEST(Hide, APathNamesAnAreaIgnoringCaseAndATrailingSeparator)
{
    // The areas: DIR files\util, DIR files/games/, DIR Files\Misc\ and the Maximus area
    // cd\disc1, which the HIDE lines, read before it, still name.
    struct {
        const char* path;
        bool names;
    } cases[] = {
        {"files\\util", true},
        {"FILES\\UTIL", true},
        {"files\\util\\", true},
        {"files\\util/", true},      // either separator ends a path
        {"files/util", false},       // the separators within stay as configured
        {"files/games", true},
        {"FILES/GAMES/", true},
        {"files\\games\\", false},
        {"files\\misc", true},
        {"files\\misc\\\\", false},  // one separator is ignored, not two
        {"files\\uti", false},
        {"files\\utility", false},
        {"util", false},
        {"\\files\\util", false},
        {"CD\\DISC1\\", true},
    };
    temp_dir t;
    for (const char* d : {"files/util", "files/games", "Files/Misc", "cd/disc1"})
        make_dir(t / d);
    write_file(t / "MAX.CTL", crlf("FileArea 1\n\tDownload\tcd\\disc1\nEnd FileArea\n"));
    std::string cfg = "LOG ZORVANE.LOG\nVERBOSE\nQUIET\n";
    std::vector<std::string> unnamed;
    for (const auto& c : cases) {
        cfg += std::string("HIDE ") + c.path + "\n";
        if (!c.names)
            unnamed.push_back(std::string("! HIDE ") + c.path + " names no area of the table.");
    }
    cfg += "DIR 0 files\\util\nDIR 0 files/games/\nDIR 0 Files\\Misc\\\nMAX MAX.CTL\n";
    write_file(t / "ZORVANE.CFG", crlf(cfg));
    run_result r = run_zorvane(t.path);
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
    EXPECT_EQ(lines_with(log, "! HIDE"), unnamed);
    // They are said once the table is complete, before any area is worked.
    auto first_hide = std::find(log.begin(), log.end(), unnamed.front());
    auto current_date = std::find_if(log.begin(), log.end(),
                                     [](const std::string& line) { return line.rfind("~ Current date", 0) == 0; });
    EXPECT_LT(first_hide, current_date);
    // A hidden area is worked as any other.
    EXPECT_EQ(lines_with(log, "~ Reading file listing").size(), 4u);
}

TEST(Hide, WithoutHideLinesNothingIsSaid)
{
    temp_dir t;
    make_dir(t / "D");
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nDIR 0 D\n"));
    EXPECT_EQ(run_zorvane(t.path).exit_code, 0);
    EXPECT_TRUE(lines_with(log_lines(t / "ZORVANE.LOG"), "! HIDE").empty());
}
