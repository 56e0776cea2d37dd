// A list path ending in .zip: a ZIP archive holding the text list, the same bytes a
// text list of the same run holds, also where an area is taken back.
#include <gtest/gtest.h>

#include "harness.h"
#include "zip_read.h"

namespace {

struct zip_area {
    temp_dir t;

    // Runs with these list lines; returns the time range the run began in.
    using when = std::pair<std::time_t, std::time_t>;
    when run(const std::string& lists, const run_options& opt = {})
    {
        write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nNEWLOG\nQUIET\nBBSNAME The Board\n" + lists +
                                           "DIR 30 Big area A\nDIR 30 B\n"));
        write_file(t / "ZORVANE.LOG", "", local_noon(2024, 3, 27));
        std::time_t before = std::time(nullptr);
        EXPECT_EQ(run_zorvane(t.path, {}, opt).exit_code, 0);
        return {before, std::time(nullptr)};
    }

    // The one entry of the archive, checked to be named `name` and dated when the run `began`.
    std::string entry(const std::string& zip, const std::string& name, when began)
    {
        std::vector<entry_read> got = read_zip(t / zip, true);
        if (got.size() != 1) {
            ADD_FAILURE() << zip << " holds " << got.size() << " entries";
            return {};
        }
        EXPECT_EQ(got[0].name, name);
        // The entry keeps the DOS time's two seconds.
        EXPECT_GE(got[0].mtime, began.first - 2);
        EXPECT_LE(got[0].mtime, began.second);
        return made_fixed(got[0].data, began.first, began.second);
    }
};

void make_areas(const zip_area& z, int files)
{
    std::string listing = "  A header line\n";
    for (int i = 0; i < files; ++i) {
        std::string name = "F" + std::to_string(100000 + i).substr(1) + ".ZIP";
        listing += name + "  description " + std::to_string(i) + "\n";
        write_file(z.t / ("A/" + name), std::string(static_cast<size_t>(i % 3000), 'f'),
                   local_noon(2024, 3, i % 2 == 0 ? 25 : 1));
    }
    write_file(z.t / "A/FILES.BBS", crlf(listing));
    write_file(z.t / "B/FILES.BBS", crlf("--- A comment ---\nX.ZIP  x desc\n"));
    write_file(z.t / "B/X.ZIP", "x", local_noon(2024, 3, 10));
}

}  // namespace

TEST(ZipList, TheArchivesHoldTheTextListsOfTheRun)
{
    zip_area z;
    make_areas(z, 3000);
    auto text_run = z.run("ALLFILES ALL.TXT\nNEWFILES 7 NEW.TXT\n");
    std::string all = made_fixed(read_file(z.t / "ALL.TXT"), text_run.first, text_run.second);
    std::string fresh = made_fixed(read_file(z.t / "NEW.TXT"), text_run.first, text_run.second);
    auto zip_run = z.run("ALLFILES Files.zip\nNEWFILES 7 NEW.ZIP\n");
    EXPECT_EQ(z.entry("Files.zip", "FILES.TXT", zip_run), all);
    EXPECT_EQ(z.entry("NEW.ZIP", "NEW.TXT", zip_run), fresh);
    EXPECT_EQ(lines_with(log_lines(z.t / "ZORVANE.LOG"), "~ ALLFILES"),
              std::vector<std::string>{"~ ALLFILES list written to Files.zip: 3001 files, 4498501 bytes in 2 areas."});
}

// The BBS changes a listing while the lists are written: the area is taken back from
// the lists and written anew, and the archive, which cannot take back what it has
// deflated, is made anew from its text.
TEST(ZipList, AnAreaTakenBackLeavesTheArchiveAsTheTextList)
{
    zip_area z;
    make_areas(z, 20000);
    run_options opt;
    opt.env = {"LD_PRELOAD=" ZORVANE_MOMENTS, "MOMENT_AT=read:2:8", "MOMENT_FILE=" + (z.t / "A/FILES.BBS"),
               "MOMENT_TEXT=F00001.ZIP  A new description\r\n"};
    auto text_run = z.run("ALLFILES ALL.TXT\n", opt);
    std::string all = made_fixed(read_file(z.t / "ALL.TXT"), text_run.first, text_run.second);
    ASSERT_NE(all.find("A new description"), std::string::npos);
    make_areas(z, 20000);
    EXPECT_EQ(z.entry("ALL.ZIP", "ALL.TXT", z.run("ALLFILES ALL.ZIP\n", opt)), all);
}
