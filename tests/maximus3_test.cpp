// A Maximus 3 FILEAREA.CTL as sysops keep it: a board moved from DOS with its drive
// letters, divisions for the staff, tabs and blanks after values, CR LF and LF lines
// mixed, comments of both kinds, mixed case, Override and Barricade lines, ACS levels
// with keys, discs on read-only directories, an old path kept as a symbolic link, and
// the slips a sysop makes. Every area the import cannot take is said with its name and
// its line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "harness.h"

namespace {

// On the program's scale of dates, year since 1980 times 512 plus month times 32 plus day,
// `recent` is 22644 and `ancient` is 22401. The one Killing line expected below has the limit
// 22621 for 30 days. `recent` also stays above the limits of the 60 and 90 day areas, so only
// files dated `ancient` are old enough to be killed.
const std::time_t recent = local_noon(2024, 3, 20);
const std::time_t ancient = local_noon(2023, 12, 1);

// The file's lines: those up to the first division end in CR LF, the divisions' in
// LF, the rest in CR LF again.
const char* const crlf_head =
    "% FILEAREA.CTL - file areas of The Dark Tower BBS\n"
    "% Maximus 3: an area runs from its FileArea line to its End FileArea line.\n"
    ";\n"
    "; ---- Areas for everyone ----\n"
    "\n"
    "FileArea Uploads\n"
    "\tACS\t\tNormal\n"
    "\tDesc\t\tNew uploads, not yet checked\n"
    "\tDownload\tD:\\MAX\\FILE\\UPLOAD\\  \n"  // blanks after the path
    "\tUpload\t\tD:\\MAX\\FILE\\UPLOAD\\\n"
    "\t%Days\t30\n"
    "End FileArea\n"
    "\n"
    "; The day's uploads, over the uploads' directory\n"
    "FileArea Today\n"
    "\tACS\t\tNormal\n"
    "\tDesc\t\tToday's uploads\n"
    "\tDownload\tD:\\MAX\\FILE\\UPLOAD\\\n"
    "\tFileList\tD:\\MAX\\LISTS\\TODAY.BBS\n"
    "End FileArea\n"
    "\n";
// The nesting matters here. sysop.tools gives itself the level Normal inside a division of level
// Sysop/1234, and sysop.mail.doors has no ACS line at all, two divisions deep. Both have to be
// kept out of the file list, while utils.dos with its level Normal/1 has to stay in it.
const char* const lf_divisions =
    "FileDivisionBegin utils Normal utils.bbs Utilities for DOS and OS/2\n"
    "  FileArea utils.dos\n"
    "\tDesc\tDOS utilities\n"
    "\tACS\tNormal/1\n"
    "\tdownload\td:\\max\\file\\utildos\\\t\n"  // lower case, a tab after the path
    "\t%Days 90\n"
    "  End  FileArea\n"  // two blanks
    "  FileArea utils.os2\n"
    "\tDesc\tOS/2 utilities\n"
    "\tDownload\tD:\\MAX\\FILE\\UTILOS2\n"
    "\tFileList\tD:\\MAX\\LISTS\\UTILOS2.BBS \t\n"
    "\tBarricade\tD:\\MAX\\BARR\\UTILS.BAR\n"
    "  end\tfilearea\n"
    "FileDivisionEnd\n"
    "\n"
    "FileDivisionBegin sysop Sysop/1234 sysop.bbs For the staff\n"
    "  FileArea sysop.tools\n"
    "\tACS\tNormal\n"  // the division's level counts
    "\tDesc\tTools of the sysop\n"
    "\tDownload\tD:\\MAX\\FILE\\SYSOP\n"
    "  End FileArea\n"
    "  FileDivisionBegin sysop.mail Clerk mail.bbs Mail doors\n"
    "    FileArea sysop.mail.doors\n"
    "\tDownload\tD:\\MAX\\FILE\\DOORS\n"
    "    End FileArea\n"
    "  FileDivisionEnd\n"
    "FileDivisionEnd\n";
// Three of these areas must be left out: Games for its unmapped drive, Empty for its missing
// Download line, Last for its missing end line. Last has to stay the final area of the text, since
// anything after it would change which problem is reported. The other slips, in Pascal, Music and
// Text, cost a single line and not the area.
const char* const crlf_tail =
    "\n"
    "FILEAREA Graphics\n"
    "    DESC      Pictures\n"
    "    DOWNLOAD  D:\\MAX\\FILE\\GRAPHICS\n"
    "    %DAYS 60\n"
    "END FILEAREA\n"
    "\n"
    "FileArea Pascal\n"
    "\tACS\t\tNormal\n"
    "\tOverride\tDownload\tSysop\n"
    "\tDesc\t\tTurbo Pascal sources\n"
    "\tDownload\tD:\\MAX\\FILE\\PASCAL\\\n"
    "\t%Days\t\t3O\n"  // a letter O
    "End FileArea\n"
    "\n"
    "% The discs, on a drive of their own\n"
    "FileArea Disc1\n"
    "\tACS\t\tNormal\n"
    "\tDesc\t\tShareware CD, disc 1\n"
    "\tDownload\tcdrom\\disc1\n"
    "\tFileList\tD:\\MAX\\LISTS\\CDROM1.BBS\n"
    "\tType\t\tCD\n"
    "End FileArea\n"
    "FileArea Disc2\n"
    "\tACS\t\tNormal\n"
    "\tDesc\t\tShareware CD, disc 2\n"
    "\tDownload\tcdrom\\disc2\n"
    "\tType\t\tCD Slow\n"
    "End FileArea\n"
    "\n"
    "FileArea Games\n"
    "\tDesc\t\tGames\n"
    "\tDownload\tE:\\GAMES\\\n"  // a drive that no DRIVE line maps
    "End FileArea\n"
    "\n"
    "; Where the uploads were before: a link to them now\n"
    "FileArea Mirror\n"
    "\tDesc\t\tThe uploads, by their old path\n"
    "\tDownload\tuploads\n"
    "End FileArea\n"
    "\n"
    "FileArea Docs\n"
    "\tACS\t\tHidden/7\n"
    "\tDesc\t\tDocuments of the staff\n"
    "\tDownload\tD:\\MAX\\FILE\\DOCS\n"
    "End FileArea\n"
    "\n"
    "FileArea Empty\n"
    "\tDesc\t\tAn area that lost its path\n"
    "\tUpload\t\tD:\\MAX\\FILE\\EMPTY\n"
    "End FileArea\n"
    "\n"
    "FileArea Music\n"
    "\tDesc\t\tMusic\n"
    "\tDownload\tD:\\MAX\\FILE\\MUSIC\n"
    "\tType\t\tCD Fast\n"
    "End FileArea\n"
    "\n"
    "FileArea Text\n"
    "\tDesc\n"
    "\tDownload\tD:\\MAX\\FILE\\TEXT\n"
    "End FileArea\n"
    "\n"
    "FileArea Last\n"
    "\tDesc\t\tThe area the file ends in\n"
    "\tDownload\tD:\\MAX\\FILE\\LAST\n";

// Only the head and the tail go through crlf(). The divisions are joined as they are, which is
// what makes the line ends mixed.
const std::string ctl = crlf(crlf_head) + lf_divisions + crlf(crlf_tail);

// The number of the line of the file that holds `text`, counting from 1.
long line_of(const std::string& text)
{
    // The expected line numbers are looked up in the text and not written down, so lines can be
    // added to the file without renumbering the expectations.
    std::vector<std::string> lines = split_lines(ctl);
    // The first line that holds the text wins and case counts, so a caller must pass something
    // that appears in no earlier line. A bare "Desc" would find the Uploads area, which is why the
    // test finds the Desc line of Text through the path on the line after it.
    auto at = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    // An ASSERT cannot be used in a function that returns a value, so a text that is not found
    // only records a failure. The function then returns one more than the number of lines, and the
    // comparison that uses it fails too.
    EXPECT_NE(at, lines.end()) << text;
    // The distance counts from 0 and the log counts from 1: "3O" is in the element with index 60,
    // so the result is 61.
    return static_cast<long>(at - lines.begin()) + 1;
}

std::string at_line(const std::string& area, long line)
{
    return "! Maximus area " + area + ", line " + std::to_string(line) + ": ";
}

// The board moved from DOS: its drive D: is the directory d.
struct board : board_run {
    // Sets up a directory for every area but Games, Empty and Last, which are never worked. Each
    // file is either listed or not, present or not, and recent or ancient, so that what becomes of
    // it shows which rule was applied.
    board()
    {
        write_file(t / "d/MAX/FILEAREA.CTL", ctl);
        // OLD.ZIP is there but ancient, and GONE.ZIP is never created. One line should go because
        // its file is killed, the other because its file is missing.
        write_file(t / "d/MAX/FILE/UPLOAD/FILES.BBS", crlf("OLD.ZIP       The oldest upload\n"
                                                           "GONE.ZIP      An upload the sysop deleted\n"));
        write_file(t / "d/MAX/FILE/UPLOAD/OLD.ZIP", "o", ancient);
        // Neither of the two new files is in the uploads' own listing, so both are there to be
        // adopted. Taking off 3600 seconds puts NEW0.ZIP at 11:00 of the same day.
        write_file(t / "d/MAX/FILE/UPLOAD/NEW0.ZIP", "0", recent - 3600);
        write_file(t / "d/MAX/FILE/UPLOAD/NEW1.ZIP", "1", recent);
        // NEW1.ZIP is left out on purpose. This listing shares the uploads' directory, and if its
        // area adopted files too, NEW1.ZIP would turn up in it.
        write_file(t / "d/MAX/LISTS/TODAY.BBS", crlf("NEW0.ZIP      Today's first upload\n"
                                                     "GONE.ZIP      An upload the sysop deleted\n"));
        // The directory is made in upper case while the control file names it in lower case.
        // TOOL.ZIP reaches the file list only if the path is found whatever its case.
        write_file(t / "d/MAX/FILE/UTILDOS/FILES.BBS", crlf("TOOL.ZIP      A DOS tool\n"));
        write_file(t / "d/MAX/FILE/UTILDOS/TOOL.ZIP", "t", recent);
        write_file(t / "d/MAX/FILE/UTILOS2/OS2TOOL.ZIP", "t", recent);
        // The listing is empty and lies outside the area's directory, so the adopted OS2TOOL.ZIP
        // shows that the FileList path was taken without the blank and tab after it.
        write_file(t / "d/MAX/LISTS/UTILOS2.BBS", "");
        write_file(t / "d/MAX/FILE/SYSOP/FILES.BBS", crlf("SECRET.ZIP    The sysop's own\n"));
        write_file(t / "d/MAX/FILE/SYSOP/SECRET.ZIP", "s", recent);
        write_file(t / "d/MAX/FILE/DOORS/FILES.BBS", crlf("DOOR.ZIP      A door\n"));
        write_file(t / "d/MAX/FILE/DOORS/DOOR.ZIP", "d", recent);
        write_file(t / "d/MAX/FILE/GRAPHICS/FILES.BBS", crlf("PIC.GIF       A picture\n"));
        write_file(t / "d/MAX/FILE/GRAPHICS/PIC.GIF", "p", recent);
        write_file(t / "d/MAX/FILE/PASCAL/FILES.BBS", crlf("OLDPAS.ZIP    Turbo Pascal 3 sources\n"));
        // This file is as old as the OLD.ZIP that gets killed. It survives only because the area's
        // %Days value is no number.
        write_file(t / "d/MAX/FILE/PASCAL/OLDPAS.ZIP", "p", ancient);
        write_file(t / "d/MAX/LISTS/CDROM1.BBS", crlf("DISC1.ZIP     On the first disc\n"));
        write_file(t / "cdrom/disc1/DISC1.ZIP", "1", ancient);
        // EXTRA.ZIP is in no listing. The listing of this disc is kept in LISTS, which can be
        // written, so the file can be adopted although the disc itself is read-only.
        write_file(t / "cdrom/disc1/EXTRA.ZIP", "x", ancient);
        write_file(t / "cdrom/disc2/FILES.BBS", crlf("DISC2.ZIP     On the second disc\n"));
        write_file(t / "cdrom/disc2/DISC2.ZIP", "2", ancient);
        // This has to come after the discs' files are written, because a directory of mode 0555
        // takes no new files from an ordinary user.
        for (const char* disc : {"cdrom/disc1", "cdrom/disc2"})
            EXPECT_EQ(::chmod((t / disc).c_str(), 0555), 0);
        // The target is relative and is resolved from the directory that holds the link, the root
        // of the board, so it leads to the same directory as the Uploads area.
        EXPECT_EQ(::symlink("d/MAX/FILE/UPLOAD", (t / "uploads").c_str()), 0);
        write_file(t / "d/MAX/FILE/DOCS/FILES.BBS", crlf("DOC.TXT       The staff's handbook\n"));
        write_file(t / "d/MAX/FILE/DOCS/DOC.TXT", "d", recent);
        // This directory stays writable. When the log calls the area read-only, that comes from
        // its Type line and not from the permissions.
        write_file(t / "d/MAX/FILE/MUSIC/FILES.BBS", "");
        write_file(t / "d/MAX/FILE/TEXT/FILES.BBS", "");
    }

    // `cfg_lines` must be whole lines, each with its "\n", or the DRIVE line would run on from the
    // last of them. The call names board_run because this function hides the one it inherits.
    run_result run(const std::string& cfg_lines)
    {
        // The DRIVE line after the MAX line whose path it maps: it counts wherever it stands.
        return board_run::run("MAX D:\\MAX\\FILEAREA.CTL\n" + cfg_lines + "DRIVE D: d\n");
    }
};

}  // namespace

// Runs the whole board once with aging, adopting and the removal of missing lines all switched on,
// then checks the log, the listings and the file list against each other. The vectors are compared
// whole, so an extra line, a lost one or a change of order fails as well.
TEST(Maximus3, EveryAreaIsTakenAsMaximusTakesItOrSaidWithItsNameAndLine)
{
    board b;
    run_result r = b.run("VERBOSE\nKILLOLD\nMISSING\nADOPT\nWRITE\nALLFILES ALLFILES.TXT\n");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

    // 17 areas: 14 taken, the link to the uploads worked as the uploads they are, three
    // said and left out.
    EXPECT_EQ(b.logged("~ Reading file listing"),
              (std::vector<std::string>{
                  "~ Reading file listing: d/MAX/FILE/UPLOAD/FILES.BBS...",
                  "~ Reading file listing: d/MAX/LISTS/TODAY.BBS...",
                  "~ Reading file listing: d/max/file/utildos/FILES.BBS...",
                  "~ Reading file listing: d/MAX/LISTS/UTILOS2.BBS...",
                  "~ Reading file listing: d/MAX/FILE/SYSOP/FILES.BBS...",
                  "~ Reading file listing: d/MAX/FILE/DOORS/FILES.BBS...",
                  "~ Reading file listing: d/MAX/FILE/GRAPHICS/FILES.BBS...",
                  "~ Reading file listing: d/MAX/FILE/PASCAL/FILES.BBS...",
                  "~ Reading file listing: d/MAX/LISTS/CDROM1.BBS...",
                  "~ Reading file listing: cdrom\\disc2\\FILES.BBS...",
                  "~ Reading file listing: d/MAX/FILE/DOCS/FILES.BBS...",
                  "~ Reading file listing: d/MAX/FILE/MUSIC/FILES.BBS...",
                  "~ Reading file listing: d/MAX/FILE/TEXT/FILES.BBS...",
              }));
    // The first six come from the import, in the order of the control file, and the last three
    // from working the areas. As the list is complete, it also shows that Override and Barricade
    // lines, and areas without an ACS, bring no complaint. For Empty the line is that of its end,
    // one after its Upload line, since only there is the path known to be missing.
    EXPECT_EQ(b.logged("!"),
              (std::vector<std::string>{
                  at_line("Pascal", line_of("3O")) + "%Days 3O is no number, so the area is never aged.",
                  at_line("Games", line_of("FileArea Games")) +
                      "E:\\GAMES\\: no DRIVE line maps its drive E: (a line DRIVE E: followed by the drive's "
                      "directory on this host would), so the area is not added.",
                  at_line("Empty", line_of("FILE\\EMPTY") + 1) + "no Download line, so the area is not added.",
                  at_line("Music", line_of("CD Fast")) + "unknown area type ignored: Type  CD Fast",
                  at_line("Text", line_of("FILE\\TEXT") - 1) + "Desc without a text ignored.",
                  at_line("Last", line_of("FileArea Last")) +
                      "no end line before the file ends, so the area is not added.",
                  "! Area d/MAX/FILE/UPLOAD/ is configured again as uploads\\: it is worked and listed once, as "
                  "d/MAX/FILE/UPLOAD/.",
                  "! cdrom\\disc2\\ is read-only: its findings are only reported, and nothing was written there.",
                  "! d/MAX/FILE/MUSIC/ is read-only: its findings are only reported, and nothing was written there.",
              }));
    // The area's own level is Normal, so the reason given must name the division the level comes
    // from. Docs, checked next, has a level of its own, and no division is named.
    EXPECT_EQ(b.logged("~ Area d/MAX/FILE/SYSOP/ is for"),
              std::vector<std::string>{"~ Area d/MAX/FILE/SYSOP/ is for the staff (ACS Sysop/1234 of division sysop): "
                                       "it is left out of the file lists."});
    EXPECT_EQ(b.logged("~ Area d/MAX/FILE/DOCS/ is for"),
              std::vector<std::string>{
                  "~ Area d/MAX/FILE/DOCS/ is for the staff (ACS Hidden/7): it is left out of the file lists."});
    EXPECT_EQ(b.logged("~ Area d/MAX/FILE/UPLOAD/ of"),
              std::vector<std::string>{"~ Area d/MAX/FILE/UPLOAD/ of d/MAX/LISTS/TODAY.BBS shares its directory with "
                                       "the area of d/MAX/FILE/UPLOAD/FILES.BBS, which adopts and ages its files: "
                                       "this one is kept for its duplicates and missing lines only."});

    // The uploads adopt and age; the day's uploads only lose the lines of gone files.
    EXPECT_EQ(b.file("d/MAX/FILE/UPLOAD/FILES.BBS"), crlf("NEW0.ZIP      Description missing\n"
                                                          "NEW1.ZIP      Description missing\n"));
    EXPECT_FALSE(file_exists(b.t / "d/MAX/FILE/UPLOAD/OLD.ZIP"));
    EXPECT_EQ(b.file("d/MAX/LISTS/TODAY.BBS"), crlf("NEW0.ZIP      Today's first upload\n"));
    // 22401 is (43 << 9) + (12 << 5) + 1, the first of December 2023. The limit is the value of 27
    // March 2024, 22651, less the area's 30 days. The subtraction is made on the packed value, not
    // on the calendar.
    EXPECT_EQ(b.logged("- "),
              std::vector<std::string>{"- Killing: d/MAX/FILE/UPLOAD/OLD.ZIP filedate = 22401 limit = 22621 "});
    // A listing named with a blank and a tab after it is the area's listing.
    EXPECT_EQ(b.file("d/MAX/LISTS/UTILOS2.BBS"), crlf("OS2TOOL.ZIP   Description missing\n"));
    // %Days 3O ages nothing; nothing is written or deleted on the discs.
    EXPECT_TRUE(file_exists(b.t / "d/MAX/FILE/PASCAL/OLDPAS.ZIP"));
    EXPECT_EQ(b.file("d/MAX/LISTS/CDROM1.BBS"), crlf("DISC1.ZIP     On the first disc\n"
                                                     "EXTRA.ZIP     Description missing\n"));
    EXPECT_EQ(b.file("cdrom/disc2/FILES.BBS"), crlf("DISC2.ZIP     On the second disc\n"));
    // No Killing line where nothing can be killed: the discs and the day's uploads.
    EXPECT_EQ(b.logged("~ Killing").size(), 9u);

    // The staff's areas, by their own level or a division's, are not in the list.
    std::string all = b.file("ALLFILES.TXT");
    for (const char* name : {"NEW0.ZIP", "TOOL.ZIP", "OS2TOOL.ZIP", "PIC.GIF", "DISC1.ZIP", "DISC2.ZIP"})
        EXPECT_NE(all.find(name), std::string::npos) << name << "\n" << all;
    for (const char* name : {"SECRET.ZIP", "DOOR.ZIP", "DOC.TXT"})
        EXPECT_EQ(all.find(name), std::string::npos) << name << "\n" << all;
    // The 13 areas worked less the three of the staff: sysop.tools, sysop.mail.doors and Docs.
    // Areas with an empty listing count, and so does Pascal, whose Override line does not make it
    // an area for the staff.
    EXPECT_NE(all.find("in 10 areas"), std::string::npos) << all;
}

// How the end of an area may be written, and values with blanks or tabs after them.
TEST(Maximus3, EndLinesAndValuesAsEditorsLeaveThem)
{
    // The two words may be in any case, with any run of blanks and tabs before, between and after
    // them, and the second may be Area or FileArea. Words run together, End alone or a longer
    // second word do not end an area.
    struct {
        const char* end;
        bool ends;
    } cases[] = {
        {"End FileArea", true}, {"End  FileArea", true}, {"End\tFileArea", true}, {"  end \t filearea  ", true},
        {"End Area", true},     {"END   AREA", true},    {"EndFileArea", false},  {"End", false},
        {"End FileAreas", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        temp_dir t;
        write_file(t / "A/FILES.BBS", "");
        write_file(t / "B/FILES.BBS", "");
        write_file(t / "MAX.CTL", crlf(std::string("FileArea A\n Download A \t \n FileList LISTS\\A.BBS\t\n ") + c.end +
                                       "\nFileArea B\n Download B\nEnd FileArea\n"));
        write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nVERBOSE\nMAX MAX.CTL\n"));
        ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
        std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
        std::vector<std::string> added = lines_with(log, "~ Area");
        if (c.ends) {
            EXPECT_EQ(added, (std::vector<std::string>{"~ Area A\\ added for 0 days from Maximus file area.",
                                                       "~ Area A\\ keeps its listing in LISTS\\A.BBS.",
                                                       "~ Area B\\ added for 0 days from Maximus file area."}));
            EXPECT_TRUE(lines_with(log, "! Maximus").empty());
        } else {
            EXPECT_EQ(added, std::vector<std::string>{"~ Area B\\ added for 0 days from Maximus file area."});
            EXPECT_EQ(lines_with(log, "! Maximus"),
                      std::vector<std::string>{"! Maximus area A, line 1: no end line before the next area begins at "
                                               "line 5, so the area is not added."});
        }
    }
}

// Problems of an area the import meets are each said with its name and line.
TEST(Maximus3, EveryProblemOfAnAreaIsSaid)
{
    temp_dir t;
    write_file(t / "MAX.CTL", crlf("FileArea One\n"
                                   "  Download\n"
                                   "  Download A\n"
                                   "  FileList  \t\n"
                                   "  %Days\n"
                                   "  %Days thirty\n"
                                   "  ACS\n"
                                   "  Type\n"
                                   "End FileArea\n"
                                   "End FileArea\n"
                                   "FileDivisionEnd\n"
                                   "FileDivisionBegin open\n"
                                   "  FileArea Two\n"
                                   "  Download B\n"
                                   "FileDivisionBegin inner Normal\n"
                                   "  Desc No path\n"
                                   "  End FileArea\n"));
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nMAX MAX.CTL\n"));
    ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
    EXPECT_EQ(lines_with(log_lines(t / "ZORVANE.LOG"), "! Maximus"),
              (std::vector<std::string>{
                  "! Maximus area One, line 2: Download without a path ignored.",
                  "! Maximus area One, line 4: FileList without a path ignored.",
                  "! Maximus area One, line 5: %Days without a number ignored.",
                  "! Maximus area One, line 6: %Days thirty is no number, so the area is never aged.",
                  "! Maximus area One, line 7: ACS without a level ignored.",
                  "! Maximus area One, line 8: Type without a word ignored.",
                  "! Maximus files configuration, line 10: an end line outside any area ignored.",
                  "! Maximus files configuration, line 11: FileDivisionEnd outside any division ignored.",
                  "! Maximus division open, line 12: no ACS, so it keeps none of its areas from callers.",
                  "! Maximus area Two, line 13: no end line before division inner begins at line 15, so the area "
                  "is not added.",
                  "! Maximus area without a name, line 17: no Download line, so the area is not added.",
                  "! Maximus division open, line 12: no FileDivisionEnd before the file ends.",
                  "! Maximus division inner, line 15: no FileDivisionEnd before the file ends.",
              }));
}
