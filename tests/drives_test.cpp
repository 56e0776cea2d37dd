// DRIVE lines: a board moved from DOS keeps its drive letters in every path of its
// files, and a DRIVE line says which directory of this host a letter stands for.
#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/drives.h"
#include "harness.h"

// Rows with a letter must leave exactly one entry in cfg.drives, rows with 0 must leave none and
// one message in cfg.held. The keyword and the letter are taken in either case and the letter is
// stored as a capital, so "drive e: files" gives 'E' with "files". The directory is kept as
// written: a relative one is not made absolute here.
TEST(Drives, DriveLinesMapTheirLetterAndRefuseWhatMapsNothing)
{
    struct {
        const char* line;
        char letter;  // 0: refused, said
        const char* dir;
    } cases[] = {
        {"DRIVE D: /srv/bbs/d", 'D', "/srv/bbs/d"},
        {"drive e: files", 'E', "files"},
        {"DRIVE  F:  /mnt/cd", 'F', "/mnt/cd"},
        {"DRIVES G: /g", 'G', "/g"},  // five letters are compared
        {"DRIVE D:", 0, ""},
        {"DRIVE /srv/bbs/d", 0, ""},
        {"DRIVE DD: /x", 0, ""},
        {"DRIVE 1: /x", 0, ""},
        {"DRIVE D: /x ", 0, ""},  // a line that ends in a blank has no value
        {"DRIVE D: E:\\X", 0, ""},  // a directory of this host has no drive letter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row needs a new run_config, since drives and held collect what the lines leave, and
        // an earlier row's entry would upset the counts.
        run_config cfg;
        apply_config_line(c.line, cfg);
        if (c.letter == 0) {
            EXPECT_TRUE(cfg.drives.empty());
            // The message quotes the whole line unchanged, so for "DRIVE D: /x " the blank that
            // caused the refusal is still at its end.
            EXPECT_EQ(cfg.held, std::vector<std::string>{
                                    std::string("! DRIVE line without a drive letter and a directory of this host "
                                                "ignored: ") + c.line});
        } else {
            // ASSERT stops the test here on a wrong count, because the next lines index drives[0].
            ASSERT_EQ(cfg.drives.size(), 1u);
            EXPECT_EQ(cfg.drives[0].letter, c.letter);
            EXPECT_EQ(cfg.drives[0].dir, c.dir);
            EXPECT_TRUE(cfg.held.empty());
        }
    }
    // A later line for a letter replaces the earlier one.
    run_config cfg;
    // D and d are the same drive: the second line overwrites the entry instead of adding one, so a
    // lookup never has two to choose from.
    apply_config_line("DRIVE D: /one", cfg);
    apply_config_line("DRIVE d: /two", cfg);
    ASSERT_EQ(cfg.drives.size(), 1u);
    EXPECT_EQ(cfg.drives[0].dir, "/two");
}

TEST(Drives, APathWithADriveLetterLiesInItsDrivesDirectory)
{
    // One directory ends without a slash and the other with one, as the join must give exactly one
    // either way: "D:\MAX\FILE\UTIL\" becomes "/srv/d/MAX/FILE/UTIL/", and "C:\UP" becomes
    // "base/UP", not "base//UP".
    run_config cfg;
    apply_config_line("DRIVE D: /srv/d", cfg);
    apply_config_line("DRIVE C: base/", cfg);
    struct {
        const char* path;
        const char* mapped;  // nullptr: no DRIVE line maps it
    } cases[] = {
        {"D:\\MAX\\FILE\\UTIL\\", "/srv/d/MAX/FILE/UTIL/"},
        {"d:\\max\\filearea.ctl", "/srv/d/max/filearea.ctl"},
        {"D:/MAX/FILE", "/srv/d/MAX/FILE"},
        {"D:", "/srv/d"},
        {"D:\\", "/srv/d/"},
        {"D:FILES", "/srv/d/FILES"},  // relative to the drive's directory, as its current one
        {"C:\\UP", "base/UP"},
        {"C:UP", "base/UP"},
        {"E:\\GAMES", nullptr},
        {"files\\util\\", "files\\util\\"},  // no drive letter: as it is
        {"/srv/bbs", "/srv/bbs"},
        {"1:\\X", "1:\\X"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // An empty optional means only that the path names a drive without a DRIVE line. A path
        // without a drive letter, even an empty one, comes back as a value with its backslashes
        // untouched; they turn into slashes only where a drive is mapped.
        std::optional<std::string> mapped = mapped_path(cfg, c.path);
        if (c.mapped == nullptr)
            EXPECT_FALSE(mapped.has_value());
        else
            EXPECT_EQ(mapped, std::optional<std::string>(c.mapped));
    }
}

// Every path of the configuration is read through the DRIVE lines, wherever they
// stand; what lies on a drive that none maps is said and left out.
TEST(Drives, EveryPathOfTheConfigurationIsMapped)
{
    // The directory d in here plays drive D:, because the DRIVE line below gives the relative name
    // "d" and the program is run on this directory.
    temp_dir t;
    write_file(t / "d/FILES/UTIL/FILES.BBS", crlf("TOOL.ZIP      A tool\n"));
    write_file(t / "d/FILES/UTIL/TOOL.ZIP", "t");
    write_file(t / "d/FILES/UTIL/NEW.ZIP", "n");
    write_file(t / "d/FILES/SYSOP/FILES.BBS", crlf("SECRET.ZIP    The sysop's\n"));
    write_file(t / "d/FILES/SYSOP/SECRET.ZIP", "s");
    make_dir(t / "d/LOG");
    write_file(t / "d/BANNER.TXT", crlf("The banner\n"));
    // DRIVE stands last on purpose: the paths above it can be mapped only after the whole
    // configuration is read. E: and X: get no line, so each setting that uses them must be
    // reported and dropped without ending the run.
    write_file(t / "ZORVANE.CFG", crlf("LOG D:\\LOG\\ZORVANE.LOG\n"
                                       "ADOPT\n"
                                       "DIR 30 Utilities D:\\FILES\\UTIL\n"
                                       "DIR 0 D:\\FILES\\SYSOP\n"
                                       "DIR 0 E:\\FILES\\GAMES\n"
                                       "HIDE D:\\FILES\\SYSOP\n"
                                       "HIDE E:\\FILES\\GAMES\n"
                                       "ALLFILES D:\\ALLFILES.TXT\n"
                                       "NEWFILES 7 X:\\NEW.TXT\n"
                                       "HEADER D:\\BANNER.TXT\n"
                                       "FOOTER E:\\BYE.TXT\n"
                                       "MAX E:\\MAX\\FILEAREA.CTL\n"
                                       "DRIVE D: d\n"));
    run_result r = run_zorvane(t.path);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // Finding the log here already shows that the LOG path was mapped.
    std::vector<std::string> log = log_lines(t / "d/LOG/ZORVANE.LOG");
    const std::string tail = " followed by the drive's directory on this host would)";
    // The vector fixes the order too, which is not that of the configuration: MAX comes first and
    // DIR last. The DIR message also shows the area's path with a closing backslash that its line
    // lacks.
    EXPECT_EQ(lines_with(log, "!"),
              (std::vector<std::string>{
                  "! MAX E:\\MAX\\FILEAREA.CTL: no DRIVE line maps its drive E: (a line DRIVE E:" + tail +
                      ", so its areas are not read.",
                  "! NEWFILES X:\\NEW.TXT: no DRIVE line maps its drive X: (a line DRIVE X:" + tail +
                      ", so the list is not written.",
                  "! FOOTER E:\\BYE.TXT: no DRIVE line maps its drive E: (a line DRIVE E:" + tail +
                      ", so the lists are written without it.",
                  "! HIDE E:\\FILES\\GAMES: no DRIVE line maps its drive E: (a line DRIVE E:" + tail +
                      ", so it hides nothing.",
                  "! DIR E:\\FILES\\GAMES\\: no DRIVE line maps its drive E: (a line DRIVE E:" + tail +
                      ", so the area is left out.",
              }));
    EXPECT_TRUE(lines_with(log, "~ Maximus").empty());
    // NEW.ZIP is the one file on disk without a line in its listing, so a second adoption would
    // mean that an area was read wrongly.
    EXPECT_EQ(lines_with(log, "+ "), std::vector<std::string>{"+ Adopted file: NEW.ZIP"});
    // The old line stays and the adopted file follows it, with its name padded to 14 columns.
    // Without a WRITE line the result goes to FILES.NEW.
    EXPECT_EQ(read_file(t / "d/FILES/UTIL/FILES.NEW"), crlf("TOOL.ZIP      A tool\nNEW.ZIP       Description missing\n"));
    std::string all = read_file(t / "d/ALLFILES.TXT");
    EXPECT_NE(all.find(crlf("Utilities\n=========\n")), std::string::npos) << all;
    EXPECT_NE(all.find(crlf("The banner\n")), std::string::npos) << all;
    // SECRET.ZIP lies in an area that was worked, so only HIDE keeps it out. That needs the HIDE
    // and DIR paths to lead to the same directory after mapping.
    EXPECT_EQ(all.find("SECRET.ZIP"), std::string::npos) << all;
}

TEST(Drives, ALogOnADriveThatNoLineMapsEndsTheRunWith13)
{
    temp_dir t;
    // D: is mapped but L: is not, so having some DRIVE line is not enough. Unlike an unmapped
    // area, which is left out of a run that still exits with 0, an unmapped log is fatal, and its
    // message is looked for in the program's output.
    write_file(t / "ZORVANE.CFG", crlf("LOG L:\\ZORVANE.LOG\nDRIVE D: d\n"));
    run_result r = run_zorvane(t.path);
    EXPECT_EQ(r.exit_code, 13);
    EXPECT_NE(r.out.find("Unable to open log file...\nL:\\ZORVANE.LOG: no DRIVE line maps its drive L: (a line "
                         "DRIVE L: followed by the drive's directory on this host would).\n"),
              std::string::npos)
        << r.out;
}
