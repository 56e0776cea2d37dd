#include <gtest/gtest.h>

#include "harness.h"
#include "listing/name_field.h"
#include "listing/reader.h"

TEST(NameField, FirstTwelveCharactersCutAtTheFirstBlank)
{
    struct {
        const char* line;
        const char* name;
    } cases[] = {
        {"FOO.ZIP     A tool", "FOO.ZIP"},
        {"FOO.ZIP", "FOO.ZIP"},  // a line holding only a name names that file
        {"  carried on", ""},
        {"", ""},
        {"12345678.123description", "12345678.123"},
        {"FOO.ZIP\tTabbed", "FOO.ZIP\tTabb"},  // only a blank ends the name
    };
    for (const auto& c : cases)
        EXPECT_EQ(name_field(c.line), c.name) << c.line;
}

namespace {

// The duplicate check over a listing, with the messages it logs.
std::vector<std::string> dupes_of(const std::string& listing, bool nodupe, listing_table& table)
{
    temp_dir t;
    write_file(t / "FILES.BBS", crlf(listing));
    text_in in;
    EXPECT_EQ(text_open_read(t / "FILES.BBS", in), 0);
    EXPECT_EQ(read_listing(in, table), 0);
    run_state run;
    run.cfg.settings.dupe = nodupe;
    EXPECT_EQ(text_open_write(t / "LOG", open_mode::truncate, run.log.out), 0);
    find_dupes(run, run.cfg.settings, table);
    text_close(run.log.out);
    return split_lines(read_file(t / "LOG"));
}

}  // namespace

TEST(FindDupes, OneNotedMessagePerPairInLineOrder)
{
    listing_table table;
    auto log = dupes_of("FOO.ZIP a\n  more\nBAR.ZIP b\nfoo.zip c\n\n  \nBAR.ZIP d\nFoo.Zip e\n", false, table);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "% Duplicate description noted: FOO.ZIP",
                       "% Duplicate description noted: FOO.ZIP",
                       "% Duplicate description noted: BAR.ZIP",
                       "% Duplicate description noted: foo.zip",
                   }));
    EXPECT_EQ(table.files, table.dup_file);  // nothing marked
}

TEST(FindDupes, NodupeMarksEveryLineOfASetButTheLast)
{
    listing_table table;
    auto log = dupes_of("FOO.ZIP a\nfoo.zip b\nONE.ZIP\nFOO.ZIP c\n", true, table);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "% Duplicate description removed: FOO.ZIP",
                       "% Duplicate description removed: foo.zip",
                   }));
    ASSERT_EQ(table.files.size(), 4u);
    EXPECT_EQ(table.dup_file, (std::vector<std::string>{"", "", "ONE.ZIP", "FOO.ZIP"}));
}

TEST(FindDupes, LinesWithoutANameAreNoDuplicates)
{
    listing_table table;
    EXPECT_TRUE(dupes_of("\n\n  one\n  one\n", true, table).empty());
    EXPECT_TRUE(table.files.empty());
}
