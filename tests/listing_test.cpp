/*
 * Runs the whole program against small temporary directory trees and checks what it leaves behind:
 * the log findings, the rewritten listing, the files still present and the text on its output and
 * error streams. Each test fills an area with files of chosen dates and lets `area_test` write the
 * configuration and log, start the program and read the results. The log's file date acts as
 * today, so ages do not depend on the clock. Expected findings are mostly compared as complete
 * ordered lists, so an extra line or a changed order of steps fails a test as surely as a missing
 * line.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "harness.h"

namespace {

// Packs a date as the log prints it: years since 1980 from bit 9 up, the month in bits 5 to 8, the
// day in bits 0 to 4. 1 December 2023 gives 43 * 512 + 12 * 32 + 1 = 22401. A month therefore
// spans 32 values, and dates compare in calendar order as plain numbers. Day 0 and dates that no
// calendar has, such as 29 February 2023, pack just as well, and the tests use both as limits.
constexpr std::uint16_t packed(int year, int month, int day)
{
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// An area run: a configuration, a log dated on the reference day, and the program.
struct area_test {
    temp_dir t;

    // Writes ZORVANE.CFG (a LOG line first) and a log dated `ref`, and runs.
    run_result run(const std::string& cfg_lines, std::time_t ref = local_noon(2024, 3, 27))
    {
        // Both files are written afresh at each call, so a second run in the same test starts from
        // an empty log and its findings are its own. The area files stay as the previous run left
        // them.
        write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nNEWLOG\n" + cfg_lines));
        // The modification time is what matters here: the program takes its reference date from
        // it, and every age limit is counted back from that day.
        write_file(t / "ZORVANE.LOG", "", ref);
        return run_zorvane(t.path);
    }
    // The log from the reference date line to the end line, both left out.
    std::vector<std::string> findings() const { return log_findings(t / "ZORVANE.LOG"); }
    std::string file(const std::string& rel) const { return read_file(t / rel); }
    bool has(const std::string& rel) const { return file_exists(t / rel); }
};

// With the default reference day, 27 March 2024, and an age of 30 the limit is 22651 - 30 = 22621,
// which is 29 February 2024. `recent` lies after it and `ancient` before it, so the tests can use
// them as "not old" and "old".
const std::time_t recent = local_noon(2024, 3, 20);
const std::time_t ancient = local_noon(2023, 12, 1);

}  // namespace

// One pass with all the changing options on. The order of the findings shows the order of the
// work: duplicates come out while the listing is read, then old files are killed, then entries
// without a file are dropped, then unlisted files are adopted, and last the new listing is put in
// place.
TEST(Pass, TheRoadOfOneDirectory)
{
    area_test a;
    // The name on disk is in lower case while the configuration and the log use upper case with
    // backslashes, so this also covers finding paths without regard to case.
    write_file(a.t / "files/util/files.bbs", crlf("TOOLS.ZIP     Tools, first version\n"
                                                  "OLDTOOL.ZIP   Old tool\n"
                                                  "TOOLS.ZIP     Tools, second version\n"));
    write_file(a.t / "files/util/TOOLS.ZIP", "t", recent);
    write_file(a.t / "files/util/OLDTOOL.ZIP", "o", ancient);
    write_file(a.t / "files/util/NEWUP.ZIP", "n", recent);
    run_result r = a.run("KILLOLD\nNODUPE\nMISSING\nADOPT\nDIR 30 FILES\\UTIL\n");

    EXPECT_EQ(r.exit_code, 0);
    // OLDTOOL.ZIP appears twice on purpose: killing the file makes its own entry a missing one in
    // the same pass, so the listing needs no second run to catch up.
    EXPECT_EQ(a.findings(), (std::vector<std::string>{
                                "~ Killing files old 30 days old.",
                                "% Duplicate description removed: TOOLS.ZIP",
                                "- Killing: FILES\\UTIL\\OLDTOOL.ZIP filedate = " +
                                    std::to_string(packed(2023, 12, 1)) +
                                    " limit = " + std::to_string(packed(2024, 2, 29)) + " ",
                                "* Missing file: OLDTOOL.ZIP   Old tool",
                                "+ Adopted file: NEWUP.ZIP",
                                "# Writing FILES\\UTIL\\ZORVANE.$$$ to FILES\\UTIL\\FILES.NEW.",
                            }));
    // Of two entries for one name the later one survives. The adopted name is padded to column 14,
    // the indent used when no INDENT line is given: nine characters and five blanks.
    EXPECT_EQ(a.file("files/util/FILES.NEW"), "TOOLS.ZIP     Tools, second version\r\n"
                                              "NEWUP.ZIP     Description missing\r\n");
    EXPECT_FALSE(a.has("files/util/OLDTOOL.ZIP"));
    EXPECT_FALSE(a.has("files/util/ZORVANE.$$$"));
    // The commit removes the target before it renames the temporary file. On a first run there is
    // no FILES.NEW, so that removal reports an error, which does not stop the rename.
    EXPECT_EQ(r.err, "remove: No such file or directory\n");
    EXPECT_NE(r.out.find("Reading file listing: FILES\\UTIL\\FILES.BBS...\n"), std::string::npos);
}

// Without KILLOLD, NODUPE, MISSING and ADOPT the same four conditions are only noted. Nothing is
// deleted, and FILES.NEW comes out as an exact copy of the listing, duplicates and missing entries
// included.
TEST(Pass, DefaultSettingsOnlyReport)
{
    area_test a;
    std::string listing = crlf("TOOLS.ZIP     one\nOLDTOOL.ZIP   Old tool\nGONE.ZIP      gone\ntools.zip     two\n");
    write_file(a.t / "AREA/FILES.BBS", listing);
    write_file(a.t / "AREA/TOOLS.ZIP", "t", recent);
    write_file(a.t / "AREA/OLDTOOL.ZIP", "o", ancient);
    write_file(a.t / "AREA/NEWUP.ZIP", "n", recent);
    run_result r = a.run("DIR 30 AREA\n");

    EXPECT_EQ(a.findings(), (std::vector<std::string>{
                                "% Duplicate description noted: TOOLS.ZIP",
                                "- No Kill: AREA\\OLDTOOL.ZIP would have been deleted. filedate = " +
                                    std::to_string(packed(2023, 12, 1)) +
                                    " limit = " + std::to_string(packed(2024, 2, 29)) + " ",
                                "* Missing file noted: GONE.ZIP      gone",
                                "+ No Adoption: NEWUP.ZIP would have been adopted",
                                "# Writing AREA\\ZORVANE.$$$ to AREA\\FILES.NEW.",
                            }));
    EXPECT_EQ(a.file("AREA/FILES.BBS"), listing);
    EXPECT_EQ(a.file("AREA/FILES.NEW"), listing);
    EXPECT_TRUE(a.has("AREA/OLDTOOL.ZIP"));
    EXPECT_EQ(r.err, "remove: No such file or directory\n");

    r = a.run("DIR 30 AREA\n");  // FILES.NEW now exists and is replaced
    EXPECT_EQ(r.err, "");
    // OLDTOOL.ZIP is reported again because the first run left it on disk.
    EXPECT_EQ(lines_with(a.findings(), "- No Kill").size(), 1u);
}

// WRITE makes the listing itself the target, so no FILES.NEW appears. The error stream stays empty
// because the removal before the rename finds a file to remove.
TEST(Pass, WriteModeReplacesTheListing)
{
    area_test a;
    write_file(a.t / "AREA/MY.LST", crlf("KEEP.ZIP  kept\nGONE.ZIP  gone\n"));
    write_file(a.t / "AREA/KEEP.ZIP", "k", recent);
    // FILE stands before WRITE here, and the target is MY.LST. With the two lines the other way
    // round the target is FILES.BBS, as TheTargetIsNoAreaFile shows.
    run_result r = a.run("FILE MY.LST\nWRITE\nMISSING\nDIR 30 AREA\n");
    EXPECT_EQ(a.file("AREA/MY.LST"), "KEEP.ZIP  kept\r\n");
    EXPECT_FALSE(a.has("AREA/FILES.NEW"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(lines_with(a.findings(), "#"), std::vector<std::string>{"# Writing AREA\\ZORVANE.$$$ to AREA\\MY.LST."});
}

// A target that cannot be replaced must cost neither listing: the old one keeps its content and
// the finished new one stays under its temporary name. The log then says where it waits, and has
// no "# Writing" line that would claim success.
TEST(Pass, AReadOnlyTargetStaysAndTheNewListingWaits)
{
    area_test a;
    write_file(a.t / "AREA/FILES.BBS", crlf("KEEP.ZIP  kept\n"));
    write_file(a.t / "AREA/KEEP.ZIP", "k", recent);
    write_file(a.t / "AREA/FILES.NEW", "old target");
    // POSIX lets a file without write permission be removed from a writable directory. The refusal
    // expected below therefore has to come from the program looking at the mode of the file, not
    // from the system.
    ASSERT_EQ(::chmod((a.t / "AREA/FILES.NEW").c_str(), 0444), 0);
    run_result r = a.run("DIR 30 AREA\n");
    EXPECT_EQ(r.err, "remove: Permission denied\nrename: File exists\n");
    EXPECT_EQ(a.file("AREA/FILES.NEW"), "old target");
    EXPECT_EQ(a.file("AREA/ZORVANE.$$$"), "KEEP.ZIP  kept\r\n");
    EXPECT_EQ(lines_with(a.findings(), "!"),
              std::vector<std::string>{
                  "! Unable to replace AREA\\FILES.NEW: Permission denied. The new listing waits as AREA\\ZORVANE.$$$."});
    EXPECT_TRUE(lines_with(a.findings(), "#").empty());
}

// A file is old only when its packed date is below the limit, and the limit is a subtraction on
// packed numbers, not on calendar days. FEB28.ZIP is 27 days old by the calendar, yet an age of 30
// kills it: 28 February packs to one less than the limit, day 29 of month 2.
TEST(Scan, AgeingCountsOnThePackedDate)
{
    area_test a;
    // Against the 27th of month 3 an age of 30 gives day 29 of month 2, which 2023 lacks.
    write_file(a.t / "A/FEB28.ZIP", "", local_noon(2023, 2, 28));
    write_file(a.t / "A/MAR01.ZIP", "", local_noon(2023, 3, 1));
    write_file(a.t / "B/ON.ZIP", "", local_noon(2023, 3, 22));  // on the limit: not old
    write_file(a.t / "B/BEFORE.ZIP", "", local_noon(2023, 3, 21));
    // These names belong to the program itself. However old they are, ageing must pass over them,
    // or a run would delete its own listing.
    for (const char* own : {"ZORVANE.$$$", "FILES.NEW", "FILES.BBS"})
        write_file(a.t / "B/" + own, "", local_noon(2001, 1, 1));
    for (const char* d : {"C", "D", "E"})
        write_file(a.t / d + "/OLD.ZIP", "", local_noon(2001, 1, 1));
    // KILLOLD comes after the DIR lines and still holds for them, so the directories are worked
    // only once the configuration has been read to its end.
    a.run("DIR 30 A\nDIR 5 B\nDIR 0 C\nDIR -5 D\nDIR E\nKILLOLD\n", local_noon(2023, 3, 27));

    std::vector<std::string> ageing = lines_with(a.findings(), "-");
    EXPECT_EQ(ageing, (std::vector<std::string>{
                          "- Killing: A\\FEB28.ZIP filedate = " + std::to_string(packed(2023, 2, 28)) +
                              " limit = " + std::to_string(packed(2023, 2, 29)) + " ",
                          "- Killing: B\\BEFORE.ZIP filedate = " + std::to_string(packed(2023, 3, 21)) +
                              " limit = " + std::to_string(packed(2023, 3, 22)) + " ",
                      }));
    EXPECT_TRUE(a.has("A/MAR01.ZIP") && a.has("B/ON.ZIP"));
    // No age, a negative one and one without digits age nothing.
    for (const char* d : {"C", "D", "E"})
        EXPECT_TRUE(a.has(std::string(d) + "/OLD.ZIP")) << d;
    // The heading is logged for each directory, also where the age turns out to age nothing. A
    // missing or unreadable age is shown as 0, a negative one as it was given.
    EXPECT_EQ(lines_with(a.findings(), "~ Killing files old"),
              (std::vector<std::string>{"~ Killing files old 30 days old.", "~ Killing files old 5 days old.",
                                        "~ Killing files old 0 days old.", "~ Killing files old -5 days old.",
                                        "~ Killing files old 0 days old."}));
}

// Plain subtraction breaks at New Year, because the packed month field has 16 values and a year
// uses 12. Counted as 12 months of 32 days, 10 January less 30 is day 12 of the month before, so
// 12 December. For 26 March less 365: 2 * 32 + 26 = 90, 90 - 365 + 384 = 109 = 3 * 32 + 13, which
// is 13 April of the year before.
TEST(Scan, AgesReachBackAcrossNewYearAsTwelveMonthsOf32Days)
{
    struct date {
        int year, month, day;
    };
    struct {
        date ref;
        int age;
        date limit;
        std::vector<date> old, young;  // files that the limit makes old (oldest first), and not
    } cases[] = {
        // 21 days old, and still not old: the limit is 12 December, not in August.
        {{2026, 1, 10}, 30, {2025, 12, 12}, {{2025, 8, 1}, {2025, 12, 11}}, {{2025, 12, 12}, {2025, 12, 20}}},
        {{2026, 3, 26}, 365, {2025, 4, 13}, {{2025, 4, 12}}, {{2025, 4, 13}, {2025, 8, 14}}},
        // Day 0 of a month is a limit just before its day 1.
        {{2026, 3, 5}, 5, {2026, 3, 0}, {{2026, 2, 28}}, {{2026, 3, 1}}},
        {{2027, 1, 31}, 31, {2027, 1, 0}, {{2026, 12, 31}}, {{2027, 1, 1}}},
    };
    for (const auto& c : cases) {
        std::string limit = std::to_string(packed(c.limit.year, c.limit.month, c.limit.day));
        SCOPED_TRACE("age " + std::to_string(c.age) + ", limit " + limit);
        area_test a;
        std::vector<std::string> expected;
        // The name carries the date, so each file in a case gets its own: 1 August 2025 becomes
        // 25_801.ZIP. With at most seven characters before the dot it remains a valid DOS name,
        // which the program needs in order to see the file at all.
        auto name_of = [](const date& d) {
            return std::to_string(d.year % 100) + "_" + std::to_string(d.month * 100 + d.day) + ".ZIP";
        };
        for (const date& d : c.old) {
            write_file(a.t / "A/" + name_of(d), "", local_noon(d.year, d.month, d.day));
            expected.push_back("- No Kill: A\\" + name_of(d) + " would have been deleted. filedate = " +
                               std::to_string(packed(d.year, d.month, d.day)) + " limit = " + limit + " ");
        }
        for (const date& d : c.young)
            write_file(a.t / "A/" + name_of(d), "", local_noon(d.year, d.month, d.day));
        // No KILLOLD here: the files are only reported, which is enough to show where the limit
        // falls.
        a.run("DIR " + std::to_string(c.age) + " A\n", local_noon(c.ref.year, c.ref.month, c.ref.day));
        // The search returns the oldest first, and so come the ageing lines.
        EXPECT_EQ(lines_with(a.findings(), "-"), expected);
    }
}

// The limit must not be squeezed into 16 unsigned bits when it goes below zero. 7713 - 9999 =
// -2286 would turn into 63250, a limit above every date used here, and yesterday's file would be
// killed.
TEST(Scan, AnAgeBeyondTheReferenceDateAgesNothing)
{
    area_test a;
    // 1 January 1995 packs to 7713: an age of 9999 would wrap round to a limit in the future.
    write_file(a.t / "A/NEW.ZIP", "", local_noon(1994, 12, 31));
    a.run("DIR 9999 A\nKILLOLD\n", local_noon(1995, 1, 1));
    EXPECT_TRUE(a.has("A/NEW.ZIP"));
    EXPECT_TRUE(lines_with(a.findings(), "-").empty());
}

// A kill that fails leaves the file where it was, so its entry is not missing and must stay in the
// listing even with MISSING on.
TEST(Scan, AReadOnlyFileIsNotKilledAndStaysListed)
{
    area_test a;
    write_file(a.t / "A/FILES.BBS", crlf("LOCKED.ZIP  keep me\n"));
    write_file(a.t / "A/LOCKED.ZIP", "", ancient);
    // Removing a file needs write permission on its directory only, so the system would allow this
    // one to go. Its own mode has to be checked by the program.
    ASSERT_EQ(::chmod((a.t / "A/LOCKED.ZIP").c_str(), 0444), 0);
    a.run("KILLOLD\nMISSING\nDIR 30 A\n");
    EXPECT_EQ(lines_with(a.findings(), "!"), std::vector<std::string>{"! Unable to kill LOCKED.ZIP"});
    EXPECT_TRUE(a.has("A/LOCKED.ZIP"));
    EXPECT_EQ(a.file("A/FILES.NEW"), "LOCKED.ZIP  keep me\r\n");
}

// Each file here is ancient and KILLOLD and ADOPT are both on, so any name that slipped into the
// scan would show up as killed or adopted. Only the name that is no DOS name is mentioned in the
// log; the hidden file and the subdirectory are passed over in silence.
TEST(Scan, OwnAndIgnoredFilesAreNeitherListedAgedNorAdopted)
{
    area_test a;
    // The entry names an ignored file that does exist. It must not be reported as missing either,
    // although the scan leaves that file out.
    write_file(a.t / "A/files.lst", crlf("THUMBS.DB  a listed ignored file\n"));
    for (const char* name : {"thumbs.db", "ZORVANE.$$$", "FILES.NEW", ".hidden", "long name.zip"})
        write_file(a.t / "A/" + std::string(name), "", ancient);
    make_dir(a.t / "A/SUBDIR");
    // The date is set after the directory has been made, so that SUBDIR would count as old if
    // directories were aged.
    set_mtime(a.t / "A/SUBDIR", ancient);
    a.run("FILE FILES.LST\nIGNORE thumbs.db\nKILLOLD\nADOPT\nDIR 30 A\n");
    EXPECT_EQ(a.findings(), (std::vector<std::string>{
                                "~ Killing files old 30 days old.",
                                "~ Files of A\\ not seen, since their names are no DOS names: \"long name.zip\".",
                                "# Writing A\\ZORVANE.$$$ to A\\FILES.NEW.",
                            }));
    for (const char* name : {"thumbs.db", ".hidden", "long name.zip", "SUBDIR"})
        EXPECT_TRUE(a.has("A/" + std::string(name))) << name;
}

// Long lines, a NUL, high bytes and tabs must come through unchanged. A reader with a fixed buffer
// would split the 290 and 400 character lines and take the rest for new entries; one built on C
// strings would cut the line at the NUL.
TEST(Rewrite, LinesAreReadWholeAndCopiedByteForByte)
{
    area_test a;
    using namespace std::string_literals;
    // The `s` suffix on the ART.ZIP literal keeps its length. Without it the text would end at the
    // embedded NUL and the test would lose what it is meant to check.
    std::string listing = "LONG.ZIP  "s + std::string(290, 'd') + "\r\n" + "SOLO.ZIP\r\n" +
                          "ART.ZIP   \xb0\xb1\xb2 \0 nul\tand tab\r\n"s + "  " + std::string(400, 'c') + "\r\n";
    write_file(a.t / "A/FILES.BBS", listing);
    for (const char* f : {"LONG.ZIP", "SOLO.ZIP", "ART.ZIP"})
        write_file(a.t / "A/" + std::string(f), "", recent);
    a.run("MISSING\nADOPT\nDIR 30 A\n");
    EXPECT_EQ(a.file("A/FILES.NEW"), listing);
    EXPECT_EQ(a.findings(), std::vector<std::string>{"# Writing A\\ZORVANE.$$$ to A\\FILES.NEW."});
}

// An empty line or one that starts with a blank has no name of its own and shares the fate of the
// entry above it. Dropping GONE.ZIP or the first DUP.ZIP takes the continuation along, while lines
// before the first entry are kept, having no entry that could remove them.
TEST(Rewrite, LinesWithoutANameGoWithTheNamedLineAbove)
{
    area_test a;
    write_file(a.t / "A/FILES.BBS", crlf("  Area header above the first entry\n"
                                         "\n"
                                         "GONE.ZIP   gone file\n"
                                         "  gone, continued\n"
                                         "KEEP.ZIP   kept\n"
                                         "  kept, continued\n"
                                         "\n"
                                         "DUP.ZIP    first\n"
                                         "  first, continued\n"
                                         "DUP.ZIP    second\n"
                                         "  second, continued\n"));
    write_file(a.t / "A/KEEP.ZIP", "", recent);
    write_file(a.t / "A/DUP.ZIP", "", recent);
    a.run("MISSING\nNODUPE\nDIR 30 A\n");
    // The duplicate is logged before the missing file although GONE.ZIP stands higher in the
    // listing: duplicates are known from the listing alone, missing files only after the directory
    // has been searched.
    EXPECT_EQ(a.findings(), (std::vector<std::string>{
                                "% Duplicate description removed: DUP.ZIP",
                                "* Missing file: GONE.ZIP   gone file",
                                "# Writing A\\ZORVANE.$$$ to A\\FILES.NEW.",
                            }));
    EXPECT_EQ(a.file("A/FILES.NEW"), crlf("  Area header above the first entry\n"
                                          "\n"
                                          "KEEP.ZIP   kept\n"
                                          "  kept, continued\n"
                                          "\n"
                                          "DUP.ZIP    second\n"
                                          "  second, continued\n"));
}

// Entries match files in either direction of case: a lower case entry with an upper case file, and
// the reverse. The comparison must not alter the text, so the listing is written back with the
// spelling it had.
TEST(Rewrite, NamesIgnoreCase)
{
    area_test a;
    std::string listing = crlf("tools.zip   lower case, as many listings are\nMixed.Zip   mixed\n");
    write_file(a.t / "A/files.bbs", listing);
    write_file(a.t / "A/TOOLS.ZIP", "", recent);
    write_file(a.t / "A/mixed.zip", "", recent);
    a.run("MISSING\nADOPT\nNODUPE\nFILE Files.Bbs\nDIR 30 A\n");
    EXPECT_EQ(a.findings(), std::vector<std::string>{"# Writing A\\ZORVANE.$$$ to A\\FILES.NEW."});
    EXPECT_EQ(a.file("A/FILES.NEW"), listing);
}

// A last line without a line end gets one when it is copied. Otherwise the first adopted entry
// would be joined to it and become part of its description.
TEST(Rewrite, EveryLineWrittenEndsInALineEnd)
{
    area_test a;
    write_file(a.t / "A/FILES.BBS", "GONE.ZIP  no more\r\nLAST.ZIP  without line end");
    write_file(a.t / "A/LAST.ZIP", "", recent);
    write_file(a.t / "A/NEW.ZIP", "", recent);
    a.run("ADOPT\nDIR 30 A\n");
    EXPECT_EQ(a.file("A/FILES.NEW"), "GONE.ZIP  no more\r\nLAST.ZIP  without line end\r\n"
                                     "NEW.ZIP       Description missing\r\n");

    // With nothing adopted after it, the unfinished line is also the one that is logged. The
    // finding must end there and not run into the next log line.
    write_file(a.t / "B/FILES.BBS", "GONE.ZIP  the last line, without line end");
    a.run("DIR 30 B\n");
    EXPECT_EQ(a.findings(), (std::vector<std::string>{
                                "* Missing file noted: GONE.ZIP  the last line, without line end",
                                "# Writing B\\ZORVANE.$$$ to B\\FILES.NEW.",
                            }));
}

// EIGHTCHR.ZIP fills all twelve columns of the indent and still gets a blank after it. Area B has
// no listing, so its entry is the first line of a new one.
TEST(Adopt, EntriesAreIndentedAndADroppedLineStillCounts)
{
    area_test a;
    write_file(a.t / "A/FILES.BBS", crlf("DUP.ZIP  one\nDUP.ZIP  two\n"));
    write_file(a.t / "A/DUP.ZIP", "", recent);
    write_file(a.t / "A/EIGHTCHR.ZIP", "", recent);
    write_file(a.t / "B/EIGHTCHR.ZIP", "", recent);
    a.run("ADOPT\nNODUPE\nINDENT 12\nDIR 30 A\n");
    EXPECT_EQ(a.file("A/FILES.NEW"), crlf("DUP.ZIP  two\nEIGHTCHR.ZIP Description missing\n"));
    a.run("ADOPT\nINDENT 0\nDIR 30 B\n");
    EXPECT_EQ(a.file("B/FILES.NEW"), crlf("EIGHTCHR.ZIP Description missing\n"));
}

// A name that reaches the indent keeps one blank before its description: run into the
// name, the description would make the line name another file, which the next run
// reports missing while it adopts the file once more, a line more every night.
TEST(Adopt, ANameAsLongAsTheIndentOrLongerKeepsABlankBeforeTheDescription)
{
    // The description starts at the indent or one column past the name, whichever is further
    // right. Indent 7 with a seven character name gives one blank, indent 14 gives seven.
    struct {
        const char* indent;
        const char* name;
        const char* line;
    } cases[] = {
        {"0", "A.ZIP", "A.ZIP Description missing"},
        {"7", "ABC.ZIP", "ABC.ZIP Description missing"},                // as long as the indent
        {"8", "ABCDEFG.ZIP", "ABCDEFG.ZIP Description missing"},        // longer
        {"12", "EIGHTCHR.ZIP", "EIGHTCHR.ZIP Description missing"},     // the longest name
        {"14", "ABC.ZIP", "ABC.ZIP       Description missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("INDENT ") + c.indent + ", " + c.name);
        area_test a;
        write_file(a.t / "A/FILES.BBS", crlf("KEPT.ZIP  kept\n"));
        write_file(a.t / "A/KEPT.ZIP", "", recent);
        write_file(a.t / ("A/" + std::string(c.name)), "", recent);
        // WRITE puts the adopted entry into FILES.BBS itself, which the second run then reads.
        // Without it the second run would start from the old listing and adopt the file again.
        const std::string cfg = std::string("WRITE\nADOPT\nINDENT ") + c.indent + "\nALLFILES ALL.TXT\nDIR 30 A\n";
        a.run(cfg);
        const std::string listing = crlf("KEPT.ZIP  kept\n" + std::string(c.line) + "\n");
        EXPECT_EQ(a.file("A/FILES.BBS"), listing);
        // The lists show the adopted entry as the listing names it.
        std::string name = c.name;
        // The line break in front of the row ties the match to the start of a line, so a name with
        // extra characters before it would not pass.
        EXPECT_NE(a.file("ALL.TXT").find(crlf("\n" + list_row(name, "0", "2024-03-20", "Description missing"))),
                  std::string::npos)
            << a.file("ALL.TXT");

        // The next run finds the file listed: it adopts nothing, and no line is missing.
        a.run(cfg);
        EXPECT_EQ(a.findings(), (std::vector<std::string>{
                                    "# Writing A\\ZORVANE.$$$ to A\\FILES.BBS.",
                                    "~ ALLFILES list written to ALL.TXT: 2 files, 0 bytes in 1 area.",
                                }));
        EXPECT_EQ(a.file("A/FILES.BBS"), listing);
    }
}

// The order of the search decides the order of the adopted entries. Five of the files share one
// second, so only the nanoseconds, and after them the names, can sort them: A, B and EARLY at 0,
// MIDDLE at half a second, LATE at 0.9.
TEST(Adopt, FilesComeOldestFirstThenByName)
{
    area_test a;
    // Created in another order than they are returned: by last-write time to the
    // nanosecond, equal times by name.
    struct {
        const char* name;
        long ns;  // after the second of `recent`
    } files[] = {{"LATE.ZIP", 900000000}, {"B.ZIP", 0}, {"EARLY.ZIP", 0}, {"A.ZIP", 0}, {"MIDDLE.ZIP", 500000000}};
    for (const auto& f : files) {
        write_file(a.t / "A/" + f.name, "");
        // The first value is the access time, the second the modification time. Writing the file
        // sets its own time, so this has to come after `write_file`.
        struct timespec times[2] = {{recent, f.ns}, {recent, f.ns}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (a.t / "A/" + f.name).c_str(), times, 0), 0);
    }
    write_file(a.t / "A/OLDEST.ZIP", "", recent - 86400);
    a.run("ADOPT\nDIR 30 A\n");
    const std::vector<std::string> order = {"OLDEST.ZIP", "A.ZIP", "B.ZIP", "EARLY.ZIP", "MIDDLE.ZIP", "LATE.ZIP"};
    std::vector<std::string> adopted, entries;
    for (const std::string& name : order) {
        adopted.push_back("+ Adopted file: " + name);
        entries.push_back(name + std::string(14 - name.size(), ' ') + "Description missing");
    }
    EXPECT_EQ(lines_with(a.findings(), "+"), adopted);
    EXPECT_EQ(split_lines(a.file("A/FILES.NEW")), entries);
}

// If the listing cannot be read or the temporary file cannot be created, the directory is given up
// before anything is aged or adopted. OLD.ZIP survives KILLOLD, and no heading for killing is
// logged. Working on without the listing would treat listed files as new ones. The run itself
// carries on with the next DIR line and ends with exit code 0.
TEST(Pass, ADirectoryThatCannotBeWorkedIsLeftAlone)
{
    area_test a;
    make_dir(a.t / "A/FILES.BBS");  // the listing is a directory
    write_file(a.t / "A/OLD.ZIP", "", ancient);
    run_result r = a.run("KILLOLD\nADOPT\nDIR 30 A\nDIR 30 NOWHERE\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(a.findings(), (std::vector<std::string>{
                                "! Unable to open A\\FILES.BBS file...",
                                "! A\\FILES.BBS: Is a directory. The directory is left as it was.",
                                "! Unable to open NOWHERE\\ZORVANE.$$$ temp file...",
                                "! NOWHERE\\: No such file or directory. The directory is left as it was.",
                            }));
    // For NOWHERE the complaint is about the temporary file and not the listing, which shows that
    // the temporary file is opened first.
    EXPECT_NE(r.out.find("Unable to open temporary file NOWHERE\\ZORVANE.$$$...\n"), std::string::npos);
    EXPECT_TRUE(a.has("A/OLD.ZIP"));
    EXPECT_FALSE(a.has("A/ZORVANE.$$$"));
    EXPECT_FALSE(a.has("A/FILES.NEW"));
}

// A listing that does not exist is no reason to stop, unlike one that exists but cannot be read.
// The open failure is logged, the listing counts as empty, and the adopted files make up the first
// one.
TEST(Pass, ANewAreaGetsAFirstListing)
{
    area_test a;
    write_file(a.t / "A/NEW.ZIP", "", recent);
    run_result r = a.run("ADOPT\nDIR 30 A\n");
    EXPECT_EQ(a.findings(), (std::vector<std::string>{
                                "! Unable to open A\\FILES.BBS file...",
                                "+ Adopted file: NEW.ZIP",
                                "# Writing A\\ZORVANE.$$$ to A\\FILES.NEW.",
                            }));
    EXPECT_NE(r.out.find("Unable to open files.bbs file...\n"), std::string::npos);
    EXPECT_EQ(a.file("A/FILES.NEW"), "NEW.ZIP       Description missing\r\n");
}

// The commit may start only when the temporary file has been written completely. After a failed
// write both existing listings keep their content, the partial file is deleted and no "# Writing"
// line is logged, whether the target is FILES.NEW or, with WRITE, FILES.BBS.
TEST(Pass, AFailedWriteCommitsNothing)
{
    area_test a;
    std::string listing;
    // The hundred lines of a little over 1000 bytes come to about 100 KB, well past the 64 KiB
    // limit, so the write is sure to fail partway.
    for (int i = 0; i < 100; ++i) {
        std::string name = "F" + std::to_string(i) + ".ZIP";
        listing += name + "   " + std::string(1000, 'x') + "\r\n";
        write_file(a.t / "A/" + name, "", recent);
    }
    write_file(a.t / "A/FILES.BBS", listing);
    write_file(a.t / "A/FILES.NEW", "the previous new listing\r\n");
    for (const std::string& mode : {std::string(), std::string("WRITE\n")}) {
        // The configuration is written by hand because `area_test::run` has no parameter for the
        // size limit.
        write_file(a.t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nNEWLOG\n" + mode + "DIR 30 A\n"));
        run_result r = run_zorvane(a.t.path, {}, 64 * 1024);  // a disk that fills up at 64 KiB
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(a.file("A/FILES.BBS"), listing);
        EXPECT_EQ(a.file("A/FILES.NEW"), "the previous new listing\r\n");
        EXPECT_FALSE(a.has("A/ZORVANE.$$$"));
        std::vector<std::string> log = log_lines(a.t / "ZORVANE.LOG");
        EXPECT_EQ(lines_with(log, "! Unable to write"),
                  std::vector<std::string>{
                      "! Unable to write A\\ZORVANE.$$$ temp file: File too large. Nothing was put in place."})
            << mode;
        EXPECT_TRUE(lines_with(log, "#").empty());
    }
}

// The listing read and the file written can be two different files. FILES.BBS is then no listing
// of this pass, yet as its target it must be neither killed for its age nor adopted for being
// unlisted.
TEST(Pass, TheTargetIsNoAreaFile)
{
    area_test a;
    write_file(a.t / "A/FILES.BBS", "the old listing\r\n", ancient);
    write_file(a.t / "A/OTHER.LST", crlf("KEEP.ZIP  kept\n"));
    write_file(a.t / "A/KEEP.ZIP", "", recent);
    a.run("WRITE\nFILE OTHER.LST\nKILLOLD\nADOPT\nDIR 30 A\n");
    EXPECT_EQ(a.file("A/FILES.BBS"), "KEEP.ZIP  kept\r\n");
    EXPECT_EQ(lines_with(a.findings(), "#"), std::vector<std::string>{"# Writing A\\ZORVANE.$$$ to A\\FILES.BBS."});
    EXPECT_TRUE(lines_with(a.findings(), "+").empty());
    EXPECT_TRUE(lines_with(a.findings(), "-").empty());
}

// Only files with even numbers exist, so 1500 of the 3000 entries are missing. The extra entry for
// F2998.ZIP checks that a duplicate is still recognised when thousands of names lie before it.
TEST(Pass, ListingsAndDirectoriesOfAnySize)
{
    area_test a;
    std::string listing, expected;
    for (int i = 0; i < 3000; ++i) {
        std::string line = "F" + std::to_string(i) + ".ZIP  file " + std::to_string(i) + "\r\n";
        listing += line;
        if (i % 2 == 0) {
            write_file(a.t / "A/F" + std::to_string(i) + ".ZIP", "", recent);
            expected += line;
        }
    }
    listing += "F2998.ZIP  listed twice\r\n";
    expected += "F2998.ZIP  listed twice\r\n";
    // Removes the first entry for F2998.ZIP from the expected text, since NODUPE keeps the later
    // one. The line is 22 characters long: 9 for the name, 2 blanks, 9 for the description and 2
    // for the line end.
    expected.erase(expected.find("F2998.ZIP  file 2998\r\n"), 22);
    write_file(a.t / "A/FILES.BBS", listing);
    a.run("MISSING\nNODUPE\nDIR 30 A\n");
    EXPECT_EQ(a.file("A/FILES.NEW"), expected);
    EXPECT_EQ(lines_with(a.findings(), "* Missing file:").size(), 1500u);
    EXPECT_EQ(lines_with(a.findings(), "%"), std::vector<std::string>{"% Duplicate description removed: F2998.ZIP"});
}

TEST(Pass, AnInterruptedCommitIsFinishedFirst)
{
    area_test a;
    // WRITE mode, stopped after the old listing was deleted and before the rename.
    write_file(a.t / "A/ZORVANE.$$$", crlf("KEEP.ZIP  the whole new listing\n"));
    write_file(a.t / "A/KEEP.ZIP", "", recent);
    a.run("WRITE\nDIR 30 A\n");
    EXPECT_EQ(a.findings(), (std::vector<std::string>{
                                "# Writing A\\ZORVANE.$$$ to A\\FILES.BBS, left there by an interrupted run.",
                                "# Writing A\\ZORVANE.$$$ to A\\FILES.BBS.",
                            }));
    EXPECT_EQ(a.file("A/FILES.BBS"), "KEEP.ZIP  the whole new listing\r\n");
    EXPECT_FALSE(a.has("A/ZORVANE.$$$"));
}

// Where nothing can be deleted, the pass does not say it kills old files: it only
// reports them.
TEST(Pass, AReadOnlyAreaSaysNoKillingLine)
{
    area_test a;
    write_file(a.t / "A/FILES.BBS", crlf("OLD.ZIP  old\n"));
    write_file(a.t / "A/OLD.ZIP", "", local_noon(2023, 12, 1));
    // Mode 0555 still lets the directory be read and searched, so the files can be dated and
    // reported, but nothing in it can be created, renamed or deleted.
    ASSERT_EQ(::chmod((a.t / "A").c_str(), 0555), 0);
    a.run("KILLOLD\nDIR 30 A\n");
    // The list is complete: no "~ Killing files old" heading and no "# Writing" line, although
    // KILLOLD is set. The two numbers are 1 December 2023 and 29 February 2024 in packed form.
    EXPECT_EQ(a.findings(), (std::vector<std::string>{
                                "! A\\ is read-only: its findings are only reported, and nothing was written there.",
                                "- No Kill: A\\OLD.ZIP would have been deleted. filedate = 22401 limit = 22621 ",
                            }));
    EXPECT_TRUE(a.has("A/OLD.ZIP"));
}
