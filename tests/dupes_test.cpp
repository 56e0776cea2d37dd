/*
 * Checks how single lines of a listing are classified and how repeated names among them are
 * reported. The first test calls the classifier directly, one line at a time. The others send a
 * whole listing through a file, the reader and the duplicate check, then compare the messages
 * logged and the marks left in the table. Those marks run parallel to the table's files, one for
 * each named line.
 */
#include <gtest/gtest.h>

#include "harness.h"
#include "listing/name_field.h"
#include "listing/reader.h"

TEST(ListingLine, EachLineIsReadAsTheBbsShowingItReadsIt)
{
    using k = line_kind;
    // A name is expected only for named and foreign lines; the other kinds leave it empty. Some
    // literals are split after an escape because a hex escape takes in every hex digit that
    // follows: the B of "BERALL" would otherwise join \x9a.
    struct {
        const char* line;
        line_kind kind;
        const char* name;
    } cases[] = {
        {"FOO.ZIP     A tool", k::named, "FOO.ZIP"},
        {"FOO.ZIP", k::named, "FOO.ZIP"},  // a line holding only a name names that file
        {"foo.zip  lower case", k::named, "foo.zip"},
        {"FOO.ZIP\tTabbed", k::named, "FOO.ZIP"},  // a tab ends the name too
        {"README   no extension", k::named, "README"},
        {"\x9a" "BERALL.ZIP  a CP437 letter first", k::comment, ""},
        {"  carried on", k::more, ""},
        {"\tcarried on by a tab", k::more, ""},
        {"", k::more, ""},
        {"--- Archivers ---", k::comment, ""},
        {"-FOO.ZIP   a dash first", k::comment, ""},
        {"@ for the staff only", k::hide, ""},
        {"\x1a", k::comment, ""},                       // a DOS end-of-file mark
        {"\xc9\xcd\xcd\xbb", k::comment, ""},          // a box drawn in CP437
        {"\x7f", k::comment, ""},
        {"12345678.123description", k::foreign, "12345678.123description"},
        {"A-long-upload-name.zip  listed by the BBS", k::foreign, "A-long-upload-name.zip"},
        {"NINECHARS.ZIP  base too long", k::foreign, "NINECHARS.ZIP"},
        {"FOO.ZIPX  extension too long", k::foreign, "FOO.ZIPX"},
        {"FOO.TAR.GZ  two dots", k::foreign, "FOO.TAR.GZ"},
        {"*.ZIP  every archive", k::foreign, "*.ZIP"},
        {"FOO?.ZIP", k::foreign, "FOO?.ZIP"},
        {"C:\\FILES\\FOO.ZIP  a file elsewhere", k::foreign, "C:\\FILES\\FOO.ZIP"},
        {"SUB/FOO.ZIP", k::foreign, "SUB/FOO.ZIP"},
        {".HIDDEN", k::foreign, ".HIDDEN"},
        // A byte-order mark begins no line's text: where files were joined it stands
        // before a line within the listing.
        {"\xEF\xBB\xBF" "FOO.ZIP  after a mark", k::named, "FOO.ZIP"},
        {"\xEF\xBB\xBF" "  carried on", k::more, ""},
        {"\xEF\xBB\xBF", k::more, ""},
        {"\xEF\xBB\xBF" "--- Archivers ---", k::comment, ""},
        {"\xEF\xBB" "FOO.ZIP  half a mark", k::comment, ""},
    };
    for (const auto& c : cases) {
        listing_line got = classify_line(c.line);
        // The casts let a failure print the two kinds as numbers.
        EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(c.kind)) << c.line;
        EXPECT_EQ(got.name, c.name) << c.line;
    }
}

namespace {

// The duplicate check over a listing, with the messages it logs.
std::vector<std::string> dupes_of(const std::string& listing, bool nodupe, listing_table& table)
{
    temp_dir t;
    write_file(t / "FILES.BBS", crlf(listing));
    text_in in;
    // EXPECT is used since ASSERT can only stand in a function that returns void.
    EXPECT_EQ(text_open_read(t / "FILES.BBS", in), 0);
    EXPECT_EQ(read_listing(in, table), 0);
    run_state run;
    run.cfg.settings.dupe = nodupe;
    EXPECT_EQ(text_open_write(t / "LOG", open_mode::truncate, run.log.out), 0);
    find_dupes(run, run.cfg.settings, table);
    // The log is closed before it is read back, as text could still be buffered until then.
    text_close(run.log.out);
    return split_lines(read_file(t / "LOG"));
}

}  // namespace

TEST(FindDupes, OneNotedMessagePerPairInLineOrder)
{
    listing_table table;
    // Three lines name FOO.ZIP in differing case and two name BAR.ZIP, which makes three pairs and
    // one pair, so four messages. Each gives the name as the earlier line of its pair spells it.
    // Carried-on and blank lines make no entry, hence five marks below.
    auto log = dupes_of("FOO.ZIP a\n  more\nBAR.ZIP b\nfoo.zip c\n\n  \nBAR.ZIP d\nFoo.Zip e\n", false, table);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "% Duplicate description noted: FOO.ZIP",
                       "% Duplicate description noted: FOO.ZIP",
                       "% Duplicate description noted: BAR.ZIP",
                       "% Duplicate description noted: foo.zip",
                   }));
    EXPECT_EQ(table.dup_removed, std::vector<bool>(5, false));  // nothing marked
}

TEST(FindDupes, NodupeMarksEveryLineOfASetButTheLast)
{
    listing_table table;
    // Here a message stands for a removed line, not for a pair: three lines for FOO.ZIP give two
    // messages, and the last line, "c", stays unmarked, as does the single ONE.ZIP.
    auto log = dupes_of("FOO.ZIP a\nfoo.zip b\nONE.ZIP\nFOO.ZIP c\n", true, table);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "% Duplicate description removed: FOO.ZIP",
                       "% Duplicate description removed: foo.zip",
                   }));
    ASSERT_EQ(table.files.size(), 4u);
    EXPECT_EQ(table.dup_removed, (std::vector<bool>{true, true, false, false}));
}

TEST(FindDupes, LinesWithoutANameAreNoDuplicates)
{
    listing_table table;
    // The two "  one" lines are equal but only carry on a description, so they never enter
    // table.files and there is nothing to compare.
    EXPECT_TRUE(dupes_of("\n\n  one\n  one\n", true, table).empty());
    EXPECT_TRUE(table.files.empty());
}
