// One directory configured as several areas: the same area configured twice is worked
// and listed once; areas with listings of their own over one directory are all worked,
// but only the first adopts and ages the directory's files.
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness.h"

namespace {

const std::time_t recent = local_noon(2024, 3, 20);
const std::time_t ancient = local_noon(2023, 12, 1);

// A board whose Maximus file MAX.CTL holds `ctl`.
struct shared_test : board_run {
    run_result run(const std::string& cfg_lines, const std::string& ctl = "")
    {
        write_file(t / "MAX.CTL", crlf(ctl));
        return board_run::run(cfg_lines);
    }
};

}  // namespace

TEST(SharedDirs, AnAreaConfiguredAgainIsWorkedAndListedOnce)
{
    shared_test s;
    for (const char* name : {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP"})
        write_file(s.t / "Files/Util/" + std::string(name), "x", recent);
    write_file(s.t / "Files/Util/FILES.BBS", crlf("ONE.ZIP       One\nTWO.ZIP       Two\nTHREE.ZIP     Three\n"));
    ASSERT_EQ(::symlink("Files", (s.t / "old").c_str()), 0);
    run_result r = s.run("ADOPT\nALLFILES ALL.TXT\nMAX MAX.CTL\nDIR 30 Files\\Util\nDIR 0 files/util/\nDIR 0 old/Util\n",
                         "FileArea Util\n\tDownload\tFILES\\UTIL\\\n\tACS\tSysop\nEnd FileArea\n");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(s.logged("!"),
              (std::vector<std::string>{
                  "! Area Files\\Util\\ is configured again as files/util/: it is worked and listed once, as "
                  "Files\\Util\\.",
                  "! Area Files\\Util\\ is configured again as old/Util/: it is worked and listed once, as Files\\Util\\.",
                  "! Area Files\\Util\\ is configured again as FILES\\UTIL\\: it is worked and listed once, as "
                  "Files\\Util\\.",
              }));
    EXPECT_EQ(s.logged("# ").size(), 1u);
    // The staff's configuration keeps the area out of the lists.
    EXPECT_EQ(s.file("ALL.TXT").find("ONE.ZIP"), std::string::npos) << s.file("ALL.TXT");
    EXPECT_NE(s.file("ALL.TXT").find("in 0 areas"), std::string::npos) << s.file("ALL.TXT");

    s.run("ALLFILES ALL.TXT\nDIR 30 Files\\Util\nDIR 0 files/util/\n");
    EXPECT_NE(s.file("ALL.TXT").find("Total: 3 files, 3 bytes in 1 area"), std::string::npos) << s.file("ALL.TXT");
}

// A Maximus area of the day's uploads beside the uploads area, over one directory: the
// uploads area adopts and ages, the day's area keeps to its own lines.
TEST(SharedDirs, OfAreasOverOneDirectoryOnlyTheFirstAdoptsAndAges)
{
    shared_test s;
    write_file(s.t / "UP/OLD.ZIP", "o", ancient);
    write_file(s.t / "UP/NEW.ZIP", "n", recent);
    write_file(s.t / "UP/MORE.ZIP", "m", recent);
    write_file(s.t / "UP/FILES.LST", crlf("OLD.ZIP       Old\nMORE.ZIP      Not today\n"));
    write_file(s.t / "UP/FILES.BBS", crlf("NEW.ZIP       Today's\nGONE.ZIP      Gone today\nNEW.ZIP       Again\n"));
    write_file(s.t / "LISTS/TODAY.BBS", crlf("NEW.ZIP       Today's\nOLD.ZIP       Not today\n"));
    run_result r = s.run("VERBOSE\nFILE FILES.LST\nKILLOLD\nNODUPE\nMISSING\nADOPT\nWRITE\nMAX MAX.CTL\nDIR 30 UP\n",
                         "FileArea Today\n Download UP\n FileList LISTS\\TODAY.BBS\n %Days 1\nEnd FileArea\n"
                         "FileArea Uploads\n Download UP\nEnd FileArea\n");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(s.logged("~ Area UP\\ of"),
              (std::vector<std::string>{
                  "~ Area UP\\ of LISTS\\TODAY.BBS shares its directory with the area of UP\\FILES.LST, which adopts "
                  "and ages its files: this one is kept for its duplicates and missing lines only.",
                  "~ Area UP\\ of UP\\FILES.BBS shares its directory with the area of UP\\FILES.LST, which adopts and "
                  "ages its files: this one is kept for its duplicates and missing lines only.",
              }));
    EXPECT_EQ(s.logged("- "), std::vector<std::string>{"- Killing: UP\\OLD.ZIP filedate = 22401 limit = 22621 "});
    EXPECT_EQ(s.logged("+ "), std::vector<std::string>{"+ Adopted file: NEW.ZIP"});
    EXPECT_EQ(s.logged("~ Killing"), std::vector<std::string>{"~ Killing files old 30 days old."});
    // The DIR area's listing adopts the upload, not the Maximus area's listing beside it.
    EXPECT_EQ(s.file("UP/FILES.LST"), crlf("MORE.ZIP      Not today\nNEW.ZIP       Description missing\n"));
    EXPECT_EQ(s.file("LISTS/TODAY.BBS"), crlf("NEW.ZIP       Today's\n"));
    EXPECT_EQ(s.file("UP/FILES.BBS"), crlf("NEW.ZIP       Again\n"));
}

// FILE names the listing of the DIR areas; a Maximus area's listing is FILES.BBS, as
// Maximus reads it, whatever FILE says.
TEST(SharedDirs, AMaximusAreasListingIsFilesBbsWhateverFileSays)
{
    for (const char* write : {"", "WRITE\n"}) {
        SCOPED_TRACE(*write ? "WRITE" : "without WRITE");
        shared_test s;
        write_file(s.t / "MAXAREA/FILES.BBS", crlf("TOOL.ZIP      A tool\n"));
        write_file(s.t / "MAXAREA/TOOL.ZIP", "t", recent);
        write_file(s.t / "MAXAREA/NEW.ZIP", "n", recent);
        write_file(s.t / "DIRAREA/FILES.LST", crlf("DIR.ZIP       Of the DIR area\n"));
        write_file(s.t / "DIRAREA/DIR.ZIP", "d", recent);
        s.run(std::string("ADOPT\nFILE FILES.LST\n") + write + "ALLFILES ALL.TXT\nDIR 0 DIRAREA\nMAX MAX.CTL\n",
              "FileArea Max\n Download MAXAREA\nEnd FileArea\n");
        EXPECT_EQ(s.logged("+ "), std::vector<std::string>{"+ Adopted file: NEW.ZIP"});
        EXPECT_FALSE(file_exists(s.t / "MAXAREA/FILES.LST"));
        std::string target = *write ? "MAXAREA/FILES.BBS" : "MAXAREA/FILES.NEW";
        EXPECT_EQ(s.file(target), crlf("TOOL.ZIP      A tool\nNEW.ZIP       Description missing\n"));
        EXPECT_NE(s.file("ALL.TXT").find("A tool"), std::string::npos) << s.file("ALL.TXT");
        EXPECT_NE(s.file("ALL.TXT").find("Of the DIR area"), std::string::npos) << s.file("ALL.TXT");
    }
}

// Over one directory, a listing FILE renames and a Maximus area's FILES.BBS have one
// FILES.NEW: the later area would replace the earlier one's, and is left as it was.
// With WRITE each replaces its own listing.
TEST(SharedDirs, AnAreaWhoseNewListingIsAnotherOnesIsLeftAlone)
{
    for (const char* write : {"", "WRITE\n"}) {
        SCOPED_TRACE(*write ? "WRITE" : "without WRITE");
        shared_test s;
        write_file(s.t / "UP/FILES.LST", crlf("ONE.ZIP       Of the DIR area\n"));
        write_file(s.t / "UP/FILES.BBS", crlf("ONE.ZIP       Of the Maximus area\n"));
        write_file(s.t / "UP/ONE.ZIP", "1", recent);
        s.run(std::string("FILE FILES.LST\n") + write + "DIR 0 UP\nMAX MAX.CTL\n",
              "FileArea Up\n Download UP\nEnd FileArea\n");
        if (*write) {
            EXPECT_TRUE(s.logged("!").empty());
            EXPECT_EQ(s.logged("# ").size(), 2u);
        } else {
            EXPECT_EQ(s.logged("!"), std::vector<std::string>{"! UP\\FILES.NEW is a listing file of the area of "
                                                              "UP\\FILES.LST too, so the area is left as it was."});
            EXPECT_EQ(s.file("UP/FILES.NEW"), crlf("ONE.ZIP       Of the DIR area\n"));
        }
    }
}
