// Maximus file areas as Maximus defines them: a listing kept elsewhere (FileList),
// areas on a CD-ROM, areas for the staff and areas the new-files list leaves out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

const std::time_t recent = local_noon(2024, 3, 20);
const std::time_t ancient = local_noon(2023, 12, 1);

struct areas_test {
    temp_dir t;

    // Runs with these lines after the log's, the Maximus file `ctl` read last; the log
    // is dated so that files are aged against 2024-03-27.
    run_result run(const std::string& cfg_lines, const std::string& ctl, const run_options& opt = {})
    {
        write_file(t / "MAX.CTL", crlf(ctl));
        write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\n" + cfg_lines + "MAX MAX.CTL\n"));
        write_file(t / "ZORVANE.LOG", "", local_noon(2024, 3, 27));
        return run_zorvane(t.path, {}, opt);
    }

    std::vector<std::string> logged(const std::string& prefix) const
    {
        return lines_with(log_lines(t / "ZORVANE.LOG"), prefix);
    }

    std::set<std::string> names_in(const std::string& rel) const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(t / rel))
            names.insert(e.path().filename().string());
        return names;
    }
};

// Two discs whose listings lie in one directory: each area's files are only read, its
// listing is maintained as any other, and the two areas' files there do not collide.
const std::string two_discs = "FileArea Disc1\n"
                              "\tDesc\t\tFirst disc\n"
                              "\tDownload\tCD1\n"
                              "\tFileList\tLISTS\\CDROM1.BBS\n"
                              "\tType\t\tCD\n"
                              "\t%Days\t\t30\n"
                              "End FileArea\n"
                              "FileArea Disc2\n"
                              "\tDownload\tCD2\n"
                              "\tFileList\tLISTS/CDROM2.BBS\n"
                              "\tType\t\tSlow CD Staged\n"
                              "End FileArea\n";

void make_discs(const areas_test& a)
{
    write_file(a.t / "CD1/OLD.ZIP", "o", ancient);
    write_file(a.t / "CD1/ONE.ZIP", "1", recent);
    write_file(a.t / "CD1/UNLISTED.ZIP", "u", recent);
    write_file(a.t / "CD2/TWO.ZIP", "2", recent);
    write_file(a.t / "LISTS/CDROM1.BBS", "OLD.ZIP  old\r\nONE.ZIP  one\r\nGONE.ZIP  gone\r\n");
    write_file(a.t / "LISTS/CDROM2.BBS", "TWO.ZIP  two\r\n");
}

}  // namespace

TEST(Areas, CdRomAreasKeepTheirListingsApartInOneDirectory)
{
    const std::string new1 = "OLD.ZIP  old\r\nONE.ZIP  one\r\nUNLISTED.ZIP  Description missing\r\n";
    for (bool write : {false, true}) {
        SCOPED_TRACE(write ? "WRITE" : "to the new listings");
        areas_test a;
        make_discs(a);
        run_result r = a.run(std::string(write ? "WRITE\n" : "") + "KILLOLD\nMISSING\nADOPT\n", two_discs);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        // Nothing is written, created or deleted on a disc.
        EXPECT_EQ(a.names_in("CD1"), (std::set<std::string>{"OLD.ZIP", "ONE.ZIP", "UNLISTED.ZIP"}));
        EXPECT_EQ(a.names_in("CD2"), std::set<std::string>{"TWO.ZIP"});
        EXPECT_EQ(a.logged("- "), std::vector<std::string>{
                                      "- No Kill: CD1\\OLD.ZIP would have been deleted. filedate = 22401 limit = 22621 "});
        EXPECT_EQ(a.logged("* "), std::vector<std::string>{"* Missing file: GONE.ZIP  gone"});
        EXPECT_EQ(a.logged("!"), std::vector<std::string>{});
        if (write) {
            EXPECT_EQ(a.names_in("LISTS"), (std::set<std::string>{"CDROM1.BBS", "CDROM2.BBS"}));
            EXPECT_EQ(read_file(a.t / "LISTS/CDROM1.BBS"), new1);
            EXPECT_EQ(a.logged("#"), (std::vector<std::string>{"# Writing LISTS\\CDROM1.$$$ to LISTS\\CDROM1.BBS.",
                                                               "# Writing LISTS/CDROM2.$$$ to LISTS/CDROM2.BBS."}));
        } else {
            EXPECT_EQ(a.names_in("LISTS"),
                      (std::set<std::string>{"CDROM1.BBS", "CDROM1.NEW", "CDROM2.BBS", "CDROM2.NEW"}));
            EXPECT_EQ(read_file(a.t / "LISTS/CDROM1.NEW"), new1);
            EXPECT_EQ(read_file(a.t / "LISTS/CDROM2.NEW"), "TWO.ZIP  two\r\n");
            EXPECT_EQ(a.logged("#"), (std::vector<std::string>{"# Writing LISTS\\CDROM1.$$$ to LISTS\\CDROM1.NEW.",
                                                               "# Writing LISTS/CDROM2.$$$ to LISTS/CDROM2.NEW."}));
        }
        EXPECT_NE(r.out.find("Reading file listing: LISTS\\CDROM1.BBS...\n"), std::string::npos) << r.out;
    }
}

// Without a FileList line a disc's listing lies on the disc: the area is only reported.
TEST(Areas, ACdRomAreaWithoutAFileListIsOnlyReported)
{
    areas_test a;
    write_file(a.t / "CD/OLD.ZIP", "o", ancient);
    write_file(a.t / "CD/NEW.ZIP", "n", recent);
    write_file(a.t / "CD/FILES.BBS", "OLD.ZIP  old\r\nGONE.ZIP  gone\r\n");
    ASSERT_EQ(a.run("WRITE\nKILLOLD\nMISSING\nADOPT\n", "FileArea Disc\n Download CD\n Type CD\n %Days 30\nEnd FileArea\n")
                  .exit_code,
              0);
    EXPECT_EQ(a.names_in("CD"), (std::set<std::string>{"FILES.BBS", "NEW.ZIP", "OLD.ZIP"}));
    EXPECT_EQ(read_file(a.t / "CD/FILES.BBS"), "OLD.ZIP  old\r\nGONE.ZIP  gone\r\n");
    EXPECT_EQ(a.logged("!"), std::vector<std::string>{
                                 "! CD\\ is read-only: its findings are only reported, and nothing was written there."});
    EXPECT_EQ(a.logged("* "), std::vector<std::string>{"* Missing file noted: GONE.ZIP  gone"});
    EXPECT_EQ(a.logged("+ "), std::vector<std::string>{"+ No Adoption: NEW.ZIP would have been adopted"});
}

// The lock covers the listing: another run that holds the listings' directory holds
// the area.
TEST(Areas, AnotherRunHoldingTheListingsDirectoryHoldsTheArea)
{
    areas_test a;
    make_discs(a);
    int held = ::open((a.t / "LISTS").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);  // as another run holds it
    run_result r = a.run("MISSING\nADOPT\n", two_discs);
    ::close(held);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(a.names_in("LISTS"), (std::set<std::string>{"CDROM1.BBS", "CDROM2.BBS"}));
    EXPECT_EQ(a.logged("!"), (std::vector<std::string>{
                                 "! CD1\\: another run is working on this area. It is left to that run.",
                                 "! CD2\\: another run is working on this area. It is left to that run.",
                             }));
}

// A listing in the area's own directory under a name of its own: the area is locked
// once, and neither the listing nor the pass's files beside it are files of the area.
TEST(Areas, AFileListInTheAreasOwnDirectory)
{
    areas_test a;
    write_file(a.t / "A/TOOL.ZIP", "t", recent);
    write_file(a.t / "A/NEW.ZIP", "n", recent);
    write_file(a.t / "A/AREA.LST", "TOOL.ZIP  a tool\r\n");
    write_file(a.t / "A/AREA.NEW", "an earlier run's\r\n", ancient);
    ASSERT_EQ(a.run("KILLOLD\nADOPT\n", "FileArea A\n Download A\n FileList a/area.lst\n %Days 30\nEnd FileArea\n")
                  .exit_code,
              0);
    EXPECT_EQ(read_file(a.t / "A/AREA.NEW"), "TOOL.ZIP  a tool\r\nNEW.ZIP       Description missing\r\n");
    EXPECT_EQ(a.logged("+ "), std::vector<std::string>{"+ Adopted file: NEW.ZIP"});
    EXPECT_EQ(a.logged("-"), std::vector<std::string>{});
    EXPECT_EQ(a.logged("!"), std::vector<std::string>{});
}

TEST(Areas, AFileListThatCannotHaveItsNewListingBesideItIsLeftAlone)
{
    struct {
        const char* file_list;
        const char* why;
    } cases[] = {
        {"LISTS\\CD.NEW", "its temporary or new listing would take its own name"},
        {"LISTS\\CD.$$$", "its temporary or new listing would take its own name"},
        {"LISTS\\", "it names no file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file_list);
        areas_test a;
        write_file(a.t / "CD/ONE.ZIP", "1", recent);
        write_file(a.t / "LISTS/CD.NEW", "ONE.ZIP  one\r\n");
        write_file(a.t / "LISTS/CD.$$$", "ONE.ZIP  one\r\n");
        ASSERT_EQ(a.run("ADOPT\n", std::string("FileArea D\n Download CD\n FileList ") + c.file_list +
                                       "\n Type CD\nEnd FileArea\n")
                      .exit_code,
                  0);
        EXPECT_EQ(a.names_in("LISTS"), (std::set<std::string>{"CD.$$$", "CD.NEW"}));
        EXPECT_EQ(read_file(a.t / "LISTS/CD.NEW"), "ONE.ZIP  one\r\n");
        EXPECT_EQ(a.logged("!"), std::vector<std::string>{std::string("! FileList ") + c.file_list + ": " + c.why +
                                                          ". The area is left as it was."});
    }
}

// A BBS appends to a disc's listing as to any other: a WRITE pass loses no line of it.
TEST(Areas, AnUploadToADiscsListingDuringAWritePassStays)
{
    const std::string upload = "TWO.ZIP  listed while the run was working\r\n";
    for (const char* moment : {"sync", "lease", "rename"}) {
        SCOPED_TRACE(moment);
        areas_test a;
        make_discs(a);
        run_options opt;
        opt.env = {"LD_PRELOAD=" ZORVANE_MOMENTS, std::string("MOMENT_AT=") + moment,
                   "MOMENT_FILE=" + (a.t / "LISTS/CDROM1.BBS"), "MOMENT_TEXT=" + upload};
        ASSERT_EQ(a.run("WRITE\nMISSING\n", two_discs, opt).exit_code, 0);
        std::string listing = read_file(a.t / "LISTS/CDROM1.BBS");
        EXPECT_NE(listing.find(upload), std::string::npos) << listing;
        EXPECT_FALSE(file_exists(a.t / "LISTS/CDROM1.$$$"));
    }
}

// The lists leave out the areas for the staff and those a HIDE line names; the
// new-files list leaves out the areas marked NoNew, discs among them. Every area is
// maintained all the same.
TEST(Areas, TheListsLeaveOutTheStaffsAreasAndTheNewFilesListTheNoNewOnes)
{
    areas_test a;
    for (const std::string dir : {"PUB", "UPL", "OLD", "SEC"}) {
        write_file(a.t / dir + "/" + dir + ".ZIP", dir, recent);
        write_file(a.t / dir + "/FILES.BBS", dir + ".ZIP  listed\r\n");
    }
    make_discs(a);
    std::string ctl = "FileArea Public\n Download PUB\nEnd FileArea\n"
                      "FileArea Uploads\n ACS Sysop/1\n Download UPL\nEnd FileArea\n"
                      "FileArea Older\n Type NoNew\n Download OLD\nEnd FileArea\n" +
                      two_discs;
    ASSERT_EQ(a.run("ALLFILES ALL.TXT\nNEWFILES 30 NEW.TXT\nHIDE sec/\nDIR 0 SEC\\\n", ctl).exit_code, 0);
    std::string all = read_file(a.t / "ALL.TXT"), fresh = read_file(a.t / "NEW.TXT");
    for (const char* name : {"PUB.ZIP", "OLD.ZIP", "ONE.ZIP", "TWO.ZIP"})
        EXPECT_NE(all.find(name), std::string::npos) << name << "\n" << all;
    for (const char* name : {"UPL.ZIP", "SEC.ZIP"})
        EXPECT_EQ(all.find(name), std::string::npos) << name << "\n" << all;
    EXPECT_NE(fresh.find("PUB.ZIP"), std::string::npos) << fresh;
    for (const char* name : {"UPL.ZIP", "SEC.ZIP", "OLD.ZIP", "ONE.ZIP", "TWO.ZIP"})
        EXPECT_EQ(fresh.find(name), std::string::npos) << name << "\n" << fresh;
    EXPECT_NE(all.find("in 4 areas"), std::string::npos) << all;
    EXPECT_NE(fresh.find("in 1 area"), std::string::npos) << fresh;
    for (const std::string dir : {"PUB", "UPL", "OLD", "SEC"})
        EXPECT_EQ(read_file(a.t / dir + "/FILES.NEW"), dir + ".ZIP  listed\r\n") << dir;
}

// Two areas that one listing serves would each drop the other's files from it as
// missing: neither is worked. Two lines naming one area are one area.
TEST(Areas, TwoAreasSharingOneListingAreLeftAlone)
{
    areas_test a;
    write_file(a.t / "A/ONE.ZIP", "1", recent);
    write_file(a.t / "B/TWO.ZIP", "2", recent);
    write_file(a.t / "A/FILES.BBS", "ONE.ZIP  one\r\nTWO.ZIP  two\r\n");
    ASSERT_EQ(a.run("MISSING\nADOPT\nDIR 0 A\nDIR 0 A\n", "FileArea B\n Download B\n FileList A/FILES.BBS\nEnd FileArea\n")
                  .exit_code,
              0);
    EXPECT_FALSE(file_exists(a.t / "A/FILES.NEW"));
    EXPECT_EQ(a.logged("!"), (std::vector<std::string>{
                                 "! Area A\\ is configured again as A\\: it is worked and listed once, as A\\.",
                                 "! A\\FILES.BBS is a listing file of B\\ too, so the area is left as it was.",
                                 "! A/FILES.BBS is a listing file of A\\ too, so the area is left as it was.",
                             }));
}

// Two listings kept in one directory whose new listings would be one file, or one
// whose new listing is another's listing: the new listing of one would replace what
// the other keeps. Neither area is worked, and no listing is touched.
TEST(Areas, AreasWhoseListingFilesMeetAreLeftAlone)
{
    struct {
        const char* second;  // the second disc's listing, beside LISTS\A.BBS
        const char* said;    // what the first area's line says of it
    } cases[] = {
        {"LISTS\\A.LST", "LISTS\\A.$$$"},
        {"LISTS\\A.NEW", "LISTS\\A.NEW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        areas_test a;
        write_file(a.t / "CD1/ONE.ZIP", "1", recent);
        write_file(a.t / "CD2/TWO.ZIP", "2", recent);
        write_file(a.t / "LISTS/A.BBS", "ONE.ZIP  one\r\n");
        std::string second = std::string(c.second).substr(6);
        write_file(a.t / "LISTS/" + second, "TWO.ZIP  the second disc's listing\r\n");
        ASSERT_EQ(a.run("ADOPT\n", std::string("FileArea D1\n Download CD1\n FileList LISTS\\A.BBS\n Type CD\nEnd FileArea\n"
                                                "FileArea D2\n Download CD2\n FileList ") +
                                        c.second + "\n Type CD\nEnd FileArea\n")
                      .exit_code,
                  0);
        EXPECT_EQ(read_file(a.t / "LISTS/A.BBS"), "ONE.ZIP  one\r\n");
        EXPECT_EQ(read_file(a.t / "LISTS/" + second), "TWO.ZIP  the second disc's listing\r\n");
        EXPECT_EQ(a.names_in("LISTS"), (std::set<std::string>{"A.BBS", second}));
        std::vector<std::string> said = a.logged("!");
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said[0], std::string("! ") + c.said + " is a listing file of CD2\\ too, so the area is left as it was.");
    }
}

// A listing kept in another area's directory is no file of that area: it is neither
// aged, deleted, listed nor adopted there, nor are the files beside it.
TEST(Areas, AListingKeptInAnotherAreasDirectoryIsNoFileOfIt)
{
    areas_test a;
    write_file(a.t / "CD1/ONE.ZIP", "1", recent);
    write_file(a.t / "UP/NEW.ZIP", "n", recent);
    write_file(a.t / "UP/CD1.BBS", "ONE.ZIP  one\r\n", ancient);
    write_file(a.t / "UP/CD1.NEW", "an earlier run's\r\n", ancient);
    ASSERT_EQ(a.run("KILLOLD\nADOPT\nALLFILES ALL.TXT\nDIR 30 UP\n",
                    "FileArea D1\n Download CD1\n FileList UP\\CD1.BBS\n Type CD\nEnd FileArea\n")
                  .exit_code,
              0);
    EXPECT_EQ(read_file(a.t / "UP/CD1.BBS"), "ONE.ZIP  one\r\n");
    EXPECT_EQ(read_file(a.t / "UP/FILES.NEW"), "NEW.ZIP       Description missing\r\n");
    EXPECT_EQ(read_file(a.t / "UP/CD1.NEW"), "ONE.ZIP  one\r\n");
    EXPECT_EQ(a.logged("-"), std::vector<std::string>{});
    EXPECT_EQ(a.logged("+"), std::vector<std::string>{"+ Adopted file: NEW.ZIP"});
    EXPECT_EQ(read_file(a.t / "ALL.TXT").find("CD1.BBS"), std::string::npos);
}

// A FileList area whose own directory another run holds is left to that run, though
// its listing's directory is free: nothing is deleted there.
TEST(Areas, AnotherRunHoldingTheAreasOwnDirectoryHoldsTheArea)
{
    areas_test a;
    write_file(a.t / "UP/OLD.ZIP", "o", ancient);
    write_file(a.t / "UP/NEW.ZIP", "n", recent);
    write_file(a.t / "LISTS/UP.BBS", "OLD.ZIP  old\r\nNEW.ZIP  new\r\n");
    int held = ::open((a.t / "UP").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);  // as another run holds it
    run_result r = a.run("WRITE\nKILLOLD\nMISSING\n",
                         "FileArea Up\n\tDownload\tUP\n\tFileList\tLISTS\\UP.BBS\n\t%Days\t\t30\nEnd FileArea\n");
    ::close(held);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(a.names_in("UP"), (std::set<std::string>{"NEW.ZIP", "OLD.ZIP"}));
    EXPECT_EQ(read_file(a.t / "LISTS/UP.BBS"), "OLD.ZIP  old\r\nNEW.ZIP  new\r\n");
    EXPECT_EQ(a.logged("!"),
              std::vector<std::string>{"! UP\\: another run is working on this area. It is left to that run."});
}
