// The file areas of today's Maximus, kept in config/areas/file/areas.toml as that
// Maximus writes it: every key of each table present, empty strings where a value is
// unset, divisions nested by dotted keys. The run starts in Maximus's directory, as
// the paths of the file are relative to it.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const std::time_t recent = local_noon(2024, 3, 25);
// Old enough that KILLOLD would delete the file in an area with a day limit of a few years or
// less.
const std::time_t ancient = local_noon(2020, 1, 1);

// The tables differ where the program has to decide something. The area tools allows Normal
// itself, but its division staff.tools lies under staff, whose ACS is Sysop. The area uploads
// pairs a known type with an unknown one, disc1 keeps its listing outside its own directory, and
// lost has no download path. New tables may go anywhere, since the expected line numbers are
// looked up in this text.
const char* const areas_toml = R"(# File areas
# Written by the Maximus configuration editor.

[[division]]
name = "Utilities"
key = "utils"
description = "Utilities for every system"
acs = "Normal"
display_file = ""
level = 0

[[division]]
name = "DOS utilities"
key = "utils.dos"
description = "Utilities for DOS"
acs = "Normal"
display_file = "misc/utildos"
level = 1

[[division]]
name = "Staff"
key = "staff"
description = "For the staff"
acs = "Sysop"
display_file = ""
level = 0

[[division]]
name = "Staff tools"
key = "staff.tools"
description = "Tools of the staff"
acs = "Normal"
display_file = ""
level = 1

[[area]]
name = "general"
description = "General files"
acs = "Normal"
division = ""
download = "data/files/general"
upload = "data/files/general"
filelist = ""
barricade = ""
types = []

[[area]]
name = "util"
description = "DOS utilities"
acs = "Normal/1"
division = "utils.dos"
download = "data/files/util"
upload = ""
filelist = ""
barricade = "data/barricade/util.bar"
types = ["Slow"]

[[area]]
name = "tools"
description = "Tools of the sysop"
acs = "Normal"
division = "staff.tools"
download = "data/files/tools"
upload = ""
filelist = ""
barricade = ""
types = []

[[area]]
name = "disc1"
description = "Shareware CD, disc 1"
acs = "Normal"
division = ""
download = "cdrom/disc1"
upload = ""
filelist = "data/lists/cdrom1.bbs"
barricade = ""
types = ["CD", "Staged"]

[[area]]
name = "uploads"
description = "New uploads"
acs = "Normal"
division = ""
download = "data/files/uploads"
upload = "data/files/uploads"
filelist = ""
barricade = ""
types = ["NoNew", "Fast"]

[[area]]
name = "lost"
description = "An area whose path was taken out"
acs = "Normal"
division = ""
download = ""
upload = ""
filelist = ""
barricade = ""
types = []
)";

// The number of the line of the [[area]] table named `name`.
std::string area_line(const std::string& name)
{
    std::vector<std::string> lines = split_lines(areas_toml);
    for (size_t i = 1; i < lines.size(); ++i) {
        // Division tables have name lines too and the first match wins, so an area must not share
        // its name with a division.
        if (lines[i] == "name = \"" + name + "\"")
            return std::to_string(i);
    }
    // FAIL and the ASSERT macros return without a value and cannot be used in a function that
    // returns a string. This one records the failure and goes on.
    ADD_FAILURE() << name;
    return {};
}

// Maximus's directory, with the areas its areas.toml names.
struct maximus_dir : board_run {
    maximus_dir()
    {
        write_file(t / "config/areas/file/areas.toml", areas_toml);
        write_file(t / "data/files/general/FILES.BBS", crlf("README.TXT    About the board\n"));
        write_file(t / "data/files/general/README.TXT", "r", recent);
        // Not in the listing, so ADOPT has to add it, and old, so it would show if KILLOLD aged
        // the area.
        write_file(t / "data/files/general/OLD.ZIP", "o", ancient);
        write_file(t / "data/files/util/FILES.BBS", "");
        write_file(t / "data/files/util/PKZ204G.EXE", "p", recent);
        write_file(t / "data/files/tools/FILES.BBS", crlf("SECRET.ZIP    The sysop's own\n"));
        // Recent like the others, so that only the staff's division can keep it out of NEW.TXT.
        write_file(t / "data/files/tools/SECRET.ZIP", "s", recent);
        write_file(t / "cdrom/disc1/DISC1.ZIP", "1", recent);
        // GONE.ZIP gives MISSING a line to drop, which shows that the listing of a CD area is
        // still rewritten, as it lies outside the disc.
        write_file(t / "data/lists/cdrom1.bbs", crlf("DISC1.ZIP     On the disc\nGONE.ZIP      Not on it\n"));
        write_file(t / "data/files/uploads/FILES.BBS", crlf("UPLOAD.ZIP    Just in\n"));
        write_file(t / "data/files/uploads/UPLOAD.ZIP", "u", recent);
    }
};

}  // namespace

TEST(AreasToml, TheAreasOfTodaysMaximusAreMaintainedAsThoseOfAFileAreaCtl)
{
    maximus_dir m;
    run_result r = m.run("VERBOSE\nKILLOLD\nMISSING\nADOPT\nWRITE\nDIR 0 data/files/other\n"
                         "MAX config/areas/file/areas.toml\nALLFILES ALL.TXT\nNEWFILES 7 NEW.TXT\n");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // The order is that of the tables in the file. The type Slow and the barricade of util bring
    // no line here, and lost has none because it is never added.
    EXPECT_EQ(m.logged("~ Area"),
              (std::vector<std::string>{
                  "~ Area data/files/general/ added for 0 days from Maximus file area.",
                  "~ Area data/files/util/ added for 0 days from Maximus file area.",
                  "~ Area data/files/tools/ added for 0 days from Maximus file area.",
                  "~ Area data/files/tools/ is for the staff (ACS Sysop of division Staff): it is left out of the "
                  "file lists.",
                  "~ Area cdrom/disc1/ added for 0 days from Maximus file area.",
                  "~ Area cdrom/disc1/ is on a CD-ROM: nothing is written or deleted in it.",
                  "~ Area cdrom/disc1/ keeps its listing in data/lists/cdrom1.bbs.",
                  "~ Area data/files/uploads/ added for 0 days from Maximus file area.",
              }));
    // Only Fast is refused: NoNew, in the same types array, still takes effect, as UPLOAD.ZIP
    // missing from NEW.TXT shows below.
    EXPECT_EQ(m.logged("! Maximus"),
              (std::vector<std::string>{
                  "! Maximus area uploads, line " + area_line("uploads") + ": unknown area type ignored: Fast",
                  "! Maximus area lost, line " + area_line("lost") + ": no download, so the area is not added."}));
    // Never aged, as an area of a FILEAREA.CTL without %Days.
    EXPECT_TRUE(m.logged("- ").empty());
    // WRITE puts the result in FILES.BBS itself. Listed lines keep their place and the adopted one
    // follows them.
    EXPECT_EQ(m.file("data/files/general/FILES.BBS"), crlf("README.TXT    About the board\n"
                                                           "OLD.ZIP       Description missing\n"));
    EXPECT_EQ(m.file("data/files/util/FILES.BBS"), crlf("PKZ204G.EXE   Description missing\n"));
    EXPECT_EQ(m.file("data/lists/cdrom1.bbs"), crlf("DISC1.ZIP     On the disc\n"));
    std::string all = m.file("ALL.TXT");
    std::string fresh = m.file("NEW.TXT");
    for (const char* title : {"General files", "DOS utilities", "Shareware CD, disc 1", "New uploads"})
        EXPECT_NE(all.find(title), std::string::npos) << title << "\n" << all;
    EXPECT_EQ(all.find("SECRET.ZIP"), std::string::npos) << all;
    // The listing of util was empty before the run, so a file adopted in a run already shows in
    // the lists of that run.
    EXPECT_NE(fresh.find("PKZ204G.EXE"), std::string::npos) << fresh;
    // All three are recent. DISC1.ZIP is in an area of types CD and Staged, UPLOAD.ZIP in one
    // marked NoNew and SECRET.ZIP in the staff's. The first two areas do appear in ALL.TXT,
    // checked above.
    for (const char* name : {"DISC1.ZIP", "UPLOAD.ZIP", "SECRET.ZIP"})
        EXPECT_EQ(fresh.find(name), std::string::npos) << name << "\n" << fresh;
}

// A file that is no TOML is said once, with where and what; the run goes on with its
// DIR areas. So does a file of the wrong shape.
TEST(AreasToml, AFileThatIsNoTomlIsSaidAndTheDirAreasAreWorked)
{
    // The last case shows how a wrong value is weighed. A bad name or description is ignored, a
    // bad path or types drops the area, and a bad acs or an unknown division closes the area to
    // callers rather than opening it. The line given is that of the [[area]] header: the tables
    // are 3, 4, 4 and 5 lines long before the last, hence 1, 4, 8, 12 and 17.
    struct {
        const char* what;
        std::string toml;
        std::vector<std::string> said;
    } cases[] = {
        // What is wrong is the library's text.
        {"an unclosed string", "[[area]]\nname = \"util\ndownload = \"A\"\n",
         {"! areas.toml line 2, column 13: Error while parsing string: "}},
        {"a key twice", "[[area]]\nname = \"a\"\nname = \"b\"\n",
         {"! areas.toml line 3, column 8: Error while parsing key-value pair: "}},
        {"area a value", "area = 5\n",
         {"! Maximus files configuration, line 1: area is no array of tables, so it is not read."}},
        {"no area at all", "[general]\nname = \"x\"\n",
         {"! Maximus files configuration, line 1: no [[area]] table, so no area is read."}},
        {"values of the wrong kind",
         "[[area]]\nname = \"one\"\ndownload = 5\n"
         "[[area]]\nname = \"two\"\ndownload = \"A\"\nfilelist = [\"x\"]\n"
         "[[area]]\nname = 3\ndownload = \"A\"\ntypes = \"CD\"\n"
         "[[area]]\nname = \"four\"\ndownload = \"A\"\ndescription = 4\nacs = 4\n"
         "[[area]]\nname = \"five\"\ndownload = \"A\"\ndivision = \"nowhere\"\n",
         {"! Maximus area one, line 1: download is no string, so the area is not added.",
          "! Maximus area two, line 4: filelist is no string, so the area is not added.",
          "! Maximus area without a name, line 8: name is no string, ignored.",
          "! Maximus area without a name, line 8: types is no array of words, so the area is not added.",
          "! Maximus area four, line 12: description is no string, ignored.",
          "! Maximus area four, line 12: acs is no string, so the area is taken for the staff's.",
          "! Maximus area five, line 17: division nowhere is no division of the file, so the area is taken for "
          "the staff's."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir t;
        write_file(t / "areas.toml", c.toml);
        write_file(t / "D/FILES.BBS", "");
        // The areas four and five are added despite their bad values, so their download directory
        // has to exist.
        write_file(t / "A/FILES.BBS", "");
        // MAX stands before DIR, so the DIR area is worked only if the run survives the bad file.
        write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nMAX areas.toml\nDIR 0 D\n"));
        ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
        std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
        std::vector<std::string> said = lines_with(log, "! Maximus");
        // Syntax errors are logged under the file's name, errors of shape under "! Maximus". Both
        // are gathered in `said`, so an unexpected line of either kind fails the comparison.
        std::vector<std::string> parse = lines_with(log, "! areas.toml");
        for (const std::string& line : parse) {
            // 24 is the length of the expected ending.
            EXPECT_EQ(line.substr(line.size() - 24), ". No area of it is read.") << line;
            // Cuts the line after the first ": " that follows "parsing", since the colon after the
            // column number comes earlier. The library's own explanation is dropped, so its
            // wording may change without failing the test.
            said.push_back(line.substr(0, line.find(": ", line.find("parsing")) + 2));
        }
        EXPECT_EQ(said, c.said);
        // Without WRITE the new listing goes to FILES.NEW, which proves that area D was worked.
        EXPECT_TRUE(file_exists(t / "D/FILES.NEW"));
    }
}

// The file is read as a DOS text file: CR LF lines, a byte-order mark, a Ctrl-Z at
// its end.
TEST(AreasToml, ADosTextFileIsReadAsItsText)
{
    temp_dir t;
    // The mark stands directly before the first [[area]], and the Ctrl-Z is the last byte with no
    // text after it. Taken as text, either would spoil the TOML.
    write_file(t / "AREAS.TOML", "\xEF\xBB\xBF" + crlf("[[area]]\nname = \"a\"\ndownload = \"A\"\n") + "\x1a");
    write_file(t / "A/NEW.ZIP", "n", recent);
    write_file(t / "A/FILES.BBS", "");
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nADOPT\nMAX AREAS.TOML\n"));
    ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
    EXPECT_TRUE(lines_with(log_lines(t / "ZORVANE.LOG"), "!").empty());
    // The adoption proves that the area was really read, which a log without errors alone would
    // not.
    EXPECT_EQ(read_file(t / "A/FILES.NEW"), crlf("NEW.ZIP       Description missing\n"));
}
