/*
 * Checks how DOS file habits are laid over the host's file system: names matched without regard to
 * case, 8.3 names, packed dates, read-only files, and text with CR LF line ends that Ctrl-Z
 * closes. Apart from the name check, the tests build their files in a temp_dir and compare results
 * with what is on disk. The folder tests open a folder and then read it before they search, remove
 * or rename through it. Several cases need a host file system that tells upper from lower case.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/clock.h"
#include "dos/folder.h"
#include "dos/path.h"
#include "dos/text_file.h"
#include "harness.h"

namespace {

// Walks the search until it returns a nonzero code, then sorts the names, so that no test depends
// on the order in which they are found.
std::vector<std::string> search(const folder& f)
{
    std::vector<std::string> names;
    dir_search s;
    find_t found;
    for (int err = find_first(f, s, found); err == 0; err = find_next(f, s, found))
        names.push_back(found.name);
    std::sort(names.begin(), names.end());
    return names;
}

find_t find_one(const folder& f, const std::string& name)
{
    dir_search s;
    find_t found;
    for (int err = find_first(f, s, found); err == 0; err = find_next(f, s, found)) {
        if (found.name == name)
            return found;
    }
    // This failure doesn't stop the test: the caller goes on with an empty find_t, and its own
    // expectations then fail as well.
    ADD_FAILURE() << name << " not found";
    return {};
}

}  // namespace

TEST(Paths, ComponentsAreFoundIgnoringCaseAndNewNamesKeepTheirSpelling)
{
    temp_dir t;
    write_file(t / "files/util/files.bbs", "x");
    EXPECT_EQ(host_path(t.path + "\\FILES\\UTIL\\FILES.BBS"), t / "files/util/files.bbs");
    EXPECT_EQ(host_path(t.path + "/Files/Util/"), t / "files/util");
    // The folders take their spelling from the disk, while the missing last name keeps the
    // caller's upper case.
    EXPECT_EQ(host_path(t.path + "\\FILES\\UTIL\\NEW.TXT"), t / "files/util/NEW.TXT");
    // Once a part is missing there is nothing below it to match, so the rest is taken as it is
    // spelled.
    EXPECT_EQ(host_path(t.path + "\\NOPE\\UTIL"), t / "NOPE/UTIL");
    EXPECT_EQ(host_path(""), ".");
    EXPECT_EQ(host_path("C:\\FILES"), "C:/FILES");  // a drive letter is only a name here
}

TEST(Paths, ValidDosNames)
{
    for (const char* ok : {"A", "FOO.ZIP", "12345678.123", "ZORVANE.$$$", "READ-ME.TXT", "\x80\xb0.ZIP", "X.Y"})
        EXPECT_TRUE(valid_dos_name(ok)) << ok;
    // The limits are 8 characters before the dot and 3 after it: 123456789.ZIP has 9 and FOO.ZIPX
    // has 4. A dot may neither begin nor end a name, nor occur twice.
    for (const char* bad : {"", ".profile", "123456789.ZIP", "FOO.ZIPX", "A.B.C", "FOO.", "HAS SPACE.TXT",
                            "X+Y.ZIP", "A,B", "A;B", "A=B", "A[1]", "A|B", "A\"B", "A*", "A?", "A<B", "A\nB"})
        EXPECT_FALSE(valid_dos_name(bad)) << bad;
}

TEST(Folder, SearchReturnsPlainFilesWithValidNamesInUpperCase)
{
    temp_dir t;
    write_file(t / "foo.zip", "12345");
    write_file(t / "README", "");
    write_file(t / ".hidden", "");
    write_file(t / "longfilename.txt", "");
    write_file(t / "a.b.c", "");
    write_file(t / "x+y.zip", "");
    make_dir(t / "SUBDIR");
    // A pipe and a subdirectory have valid names but are no plain files, so the search must pass
    // over them; a link to a plain file counts as one.
    ASSERT_EQ(::mkfifo((t / "PIPE").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("foo.zip", (t / "LINK.ZIP").c_str()), 0);

    folder f;
    ASSERT_EQ(folder_open(t.path, f), 0);
    ASSERT_EQ(folder_read(f), 0);
    EXPECT_EQ(search(f), (std::vector<std::string>{"FOO.ZIP", "LINK.ZIP", "README"}));
    EXPECT_EQ(find_one(f, "FOO.ZIP").size, 5u);
    EXPECT_EQ(find_one(f, "FOO.ZIP").attrib, attr_archive);
}

TEST(Folder, OneFileStandsForEveryCaseOfItsName)
{
    temp_dir t;
    write_file(t / "files.bbs", "lower");
    write_file(t / "Files.Bbs", "mixed");
    write_file(t / "FILES.BBS", "upper");
    write_file(t / "other.txt", "x");
    folder f;
    ASSERT_EQ(folder_open(t.path, f), 0);
    ASSERT_EQ(folder_read(f), 0);
    EXPECT_EQ(search(f), (std::vector<std::string>{"FILES.BBS", "OTHER.TXT"}));
    EXPECT_EQ(folder_path(f, "files.bbs"), t / "files.bbs");  // an exact spelling wins
    // No file has this exact spelling, and of the three that match without regard to case the
    // upper-case one is taken.
    EXPECT_EQ(folder_path(f, "fIlEs.BbS"), t / "FILES.BBS");
    EXPECT_EQ(folder_path(f, "OTHER.TXT"), t / "other.txt");
    EXPECT_EQ(folder_path(f, "NEW.TXT"), t / "NEW.TXT");
}

TEST(Folder, PackedDatesAndTheirClamp)
{
    temp_dir t;
    write_file(t / "A", "", local_noon(2024, 3, 27));
    write_file(t / "OLD", "", local_noon(1975, 6, 1));
    write_file(t / "FUTURE", "", local_noon(2150, 1, 1));
    folder f;
    ASSERT_EQ(folder_open(t.path, f), 0);
    ASSERT_EQ(folder_read(f), 0);
    // The year counts from 1980 in the bits from 9 up, the month sits in bits 5 to 8 and the day
    // in the low five: 2024 gives 44, so the date packs to 22528 + 96 + 27 = 22651.
    EXPECT_EQ(find_one(f, "A").wr_date, (44 << 9) | (3 << 5) | 27);
    EXPECT_EQ(find_one(f, "A").wr_time, 12 << 11);
    // Years before 1980 can't be packed, so 1975 becomes 1 January 1980, not just the year 1980
    // with its own month and day.
    EXPECT_EQ(find_one(f, "OLD").wr_date, (0 << 9) | (1 << 5) | 1);
    // Seven bits hold at most 127 for the year, so 2150 becomes the last day that fits, 31
    // December 2107.
    EXPECT_EQ(find_one(f, "FUTURE").wr_date, (127 << 9) | (12 << 5) | 31);
}

TEST(Folder, ReadOnlyFilesAreNotDeletedEvenForRoot)
{
    temp_dir t;
    write_file(t / "keep.zip", "data");
    write_file(t / "gone.zip", "data");
    ASSERT_EQ(::chmod((t / "keep.zip").c_str(), 0444), 0);
    folder f;
    ASSERT_EQ(folder_open(t.path, f), 0);
    ASSERT_EQ(folder_read(f), 0);
    EXPECT_EQ(find_one(f, "KEEP.ZIP").attrib, attr_archive | attr_read_only);
    // The host decides a deletion by the directory's permissions, not the file's, so the refusal
    // has to come from folder_remove itself.
    EXPECT_EQ(folder_remove(f, "KEEP.ZIP"), EACCES);
    EXPECT_TRUE(file_exists(t / "keep.zip"));
    EXPECT_EQ(folder_remove(f, "GONE.ZIP"), 0);
    EXPECT_FALSE(file_exists(t / "gone.zip"));
    // The folder isn't read again after the removal, so its own record must have dropped the name.
    EXPECT_FALSE(folder_has(f, "GONE.ZIP"));
    EXPECT_EQ(folder_remove(f, "GONE.ZIP"), ENOENT);
}

TEST(Folder, RenameNeverReplacesAFileOfAnyCase)
{
    temp_dir t;
    write_file(t / "ZORVANE.$$$", "new");
    write_file(t / "files.new", "old");
    folder f;
    ASSERT_EQ(folder_open(t.path, f), 0);
    ASSERT_EQ(folder_read(f), 0);
    // On the host these are two different names and a plain rename would succeed, leaving
    // files.new and FILES.NEW side by side.
    EXPECT_EQ(folder_rename(f, "ZORVANE.$$$", "FILES.NEW"), EEXIST);
    EXPECT_EQ(read_file(t / "files.new"), "old");
    EXPECT_EQ(read_file(t / "ZORVANE.$$$"), "new");
    EXPECT_EQ(folder_remove(f, "FILES.NEW"), 0);
    EXPECT_EQ(folder_rename(f, "zorvane.$$$", "FILES.NEW"), 0);
    EXPECT_EQ(read_file(t / "FILES.NEW"), "new");
    EXPECT_FALSE(file_exists(t / "ZORVANE.$$$"));
    make_dir(t / "SUB");
    // SUB was made after folder_read, so this answer has to come from a look at the disk.
    EXPECT_EQ(folder_rename(f, "SUB", "OTHER"), EISDIR);
}

TEST(TextFiles, ReadingDropsCrAndStopsAtCtrlZ)
{
    temp_dir t;
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL, and the literal is split after \x1a because the
    // a and f of "after" would otherwise be read as more hex digits.
    write_file(t / "in", "one\r\ntw\ro\n\0\xb0\xff\n\nlast\x1a" "after\n"s);
    text_in in;
    ASSERT_EQ(text_open_read(t / "in", in), 0);
    std::vector<std::pair<std::string, bool>> got;
    std::string line;
    bool ended;
    while (text_read_line(in, line, ended))
        got.emplace_back(line, ended);
    EXPECT_EQ(in.err, text_cut_short);  // "after" would be lost without a word
    std::vector<std::pair<std::string, bool>> want = {
        {"one", true}, {"two", true}, {std::string("\0\xb0\xff", 3), true}, {"", true}, {"last", false}};
    EXPECT_EQ(got, want);

    // Ctrl-Zs alone after the first, as a file transfer pads a file, are no text.
    write_file(t / "padded", "last\r\n" + std::string(100000, '\x1a'));
    // The reader still holds text_cut_short from the first file, so the 0 expected below also
    // shows that the old error is cleared.
    ASSERT_EQ(text_open_read(t / "padded", in), 0);
    EXPECT_TRUE(text_read_line(in, line, ended));
    EXPECT_FALSE(text_read_line(in, line, ended));
    EXPECT_EQ(in.err, 0);
}

TEST(TextFiles, ReadingTakesLongLinesWhole)
{
    temp_dir t;
    // 300000 bytes span more than four chunks of 64 KiB, so the line has to be put together from
    // several reads.
    std::string longline(300000, 'x');
    write_file(t / "in", longline + "\r\nnext");
    text_in in;
    ASSERT_EQ(text_open_read(t / "in", in), 0);
    std::string line;
    bool ended;
    ASSERT_TRUE(text_read_line(in, line, ended));
    EXPECT_EQ(line, longline);
    ASSERT_TRUE(text_read_line(in, line, ended));
    EXPECT_EQ(line, "next");
    EXPECT_FALSE(text_read_line(in, line, ended));
}

// The listing passes read lines as views into the read buffer; they must see exactly
// the lines that copies give, also where a line crosses the buffer's edge.
TEST(TextFiles, ViewsAndCopiesGiveTheSameLines)
{
    using namespace std::string_literals;
    // This is 65533 bytes; with CR LF after it, "next" starts at offset 65535 and is split after
    // its first letter by the 64 KiB edge.
    const std::string edge(64 * 1024 - 3, 'e');
    const std::vector<std::string> files = {
        "one\r\ntw\ro\n\0\xb0\xff\n\n\r\nlast\x1a"s,
        "a\r\r\nb\rc\r\n\r\r\nno end"s,
        edge + "\r\nnext\r\n" + edge + "\r\r\n" + std::string(70000, 'x') + "\r\n",
        ""s,
        "\xEF\xBB\xBF" "a\rb\r\r\nc\r" + edge + "\rd\n"s,
    };
    temp_dir t;
    for (const std::string& bytes : files) {
        write_file(t / "in", bytes);
        std::vector<std::pair<std::string, bool>> copies, views;
        text_in in;
        std::string line, spill;
        std::string_view view;
        bool ended;
        ASSERT_EQ(text_open_read(t / "in", in), 0);
        while (text_read_line(in, line, ended))
            copies.emplace_back(line, ended);
        ASSERT_EQ(text_open_read(t / "in", in), 0);
        // The pair stores a string of its own, since a view may not outlive the next read into the
        // buffer.
        while (text_read_view(in, spill, view, ended))
            views.emplace_back(view, ended);
        EXPECT_EQ(views, copies);
    }
}

// A byte-order mark is no part of the first line; a file whose lines end in a CR alone
// is read by them, and so is such a file once lines ending in CR LF were appended. A
// single CR within an LF file's first line is dropped, as every other CR there.
TEST(TextFiles, AByteOrderMarkAndCrLineEnds)
{
    using namespace std::string_literals;
    // After the 4 bytes of "a\rb\r" this run ends at offset 65534, which puts the CR at 65535 and
    // its LF at 65536.
    const std::string edge(64 * 1024 - 5, 'e');  // a CR LF across the first chunk's end
    // In "a\rb\rc\r\n" two single CRs come before the first LF, and each ends a line; in "a\rb\n"
    // there is just one, and it is dropped to give "ab". The CR of a CR LF pair is not a single
    // one, so "a\r\r\n" also has just one.
    struct {
        std::string bytes;
        bool bom;
        std::vector<std::string> lines;
    } cases[] = {
        {"\xEF\xBB\xBFone\r\ntwo\r\n", true, {"one", "two"}},
        {"\xEF\xBB\xBF", true, {}},
        {"one\xEF\xBB\xBF\r\n", false, {"one\xEF\xBB\xBF"}},
        {"a\rb\rc", false, {"a", "b", "c"}},
        {"\xEF\xBB\xBF" "a\r\rb\r", true, {"a", "", "b"}},
        {"a\rb\rc\r\nd\r\n", false, {"a", "b", "c", "d"}},
        {"a\rb\n\rc\r\n", false, {"ab", "c"}},
        {"a\r\r\nb\rc\r\n", false, {"a", "bc"}},
        {"a\rb\r" + edge + "\r\nc\r\nd\re", false, {"a", "b", edge, "c", "d", "e"}},
    };
    temp_dir t;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 20));
        write_file(t / "in", c.bytes);
        text_in in;
        std::string spill;
        std::string_view view;
        bool ended;
        ASSERT_EQ(text_open_read(t / "in", in), 0);
        // Asked before the first line is read, and the reads that follow must still leave the mark
        // out.
        EXPECT_EQ(text_starts_with_bom(in), c.bom);
        std::vector<std::string> got;
        while (text_read_view(in, spill, view, ended))
            got.emplace_back(view);
        EXPECT_EQ(got, c.lines);
    }
}

TEST(TextFiles, WritingEndsLinesInCrLfAndRefusesReadOnlyFiles)
{
    temp_dir t;
    text_out out;
    ASSERT_EQ(text_open_write(t / "out", open_mode::truncate, out), 0);
    // The length is given because the text holds a NUL. Its 6 bytes become 8 in the file, one CR
    // for each of the two line ends, and the NUL and the high byte pass unchanged.
    text_write(out, std::string("a\nb\0\xb0\n", 6));
    EXPECT_EQ(text_close(out), 0);
    EXPECT_EQ(read_file(t / "out"), std::string("a\r\nb\0\xb0\r\n", 8));

    ASSERT_EQ(text_open_write(t / "out", open_mode::append, out), 0);
    text_write(out, "c\n");
    EXPECT_EQ(text_close(out), 0);
    EXPECT_EQ(read_file(t / "out"), std::string("a\r\nb\0\xb0\r\nc\r\n", 11));

    ASSERT_EQ(::chmod((t / "out").c_str(), 0444), 0);
    EXPECT_EQ(text_open_write(t / "out", open_mode::truncate, out), EACCES);
    text_in in;
    make_dir(t / "dir");
    // The host lets a directory be opened for reading and fails only when it is read, so the
    // opening has to check for one.
    EXPECT_EQ(text_open_read(t / "dir", in), EISDIR);
}
