#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "dos/text_file.h"
#include "dos/zip_file.h"
#include "harness.h"
#include "zip_read.h"

namespace {

const std::time_t run_start = local_noon(2024, 3, 15);

// Lines as a file list holds them, each different from the one before, about `size`
// bytes in all.
std::string list_text(size_t size)
{
    static const char* const words[] = {"utility", "for", "DOS", "the", "BBS", "door", "game", "archive",
                                        "shareware", "v2.1", "update", "with", "source", "(C)", "docs"};
    std::string text;
    std::uint32_t seed = 12345;
    for (int n = 0; text.size() < size; ++n) {
        seed = seed * 1103515245u + 12345u;
        text += "FILE" + std::to_string(n) + ".ZIP  " + std::to_string(seed % 900000) + "  03-15-24  ";
        for (std::uint32_t w = 0; w < 3 + seed % 9; ++w)
            text += std::string(words[(seed >> (w + 3)) % 15]) + " ";
        text += "\r\n";
    }
    return text;
}

// Writes `pieces` as the entry `name` of the archive at `target`; returns the commit's outcome.
int write_zip(const std::string& target, const std::string& name, const std::vector<std::string>& pieces)
{
    zip_file z;
    if (int err = zip_open(target, name, run_start, z); err != 0)
        return err;
    for (const std::string& piece : pieces) {
        zip_write(z, piece);
        zip_start(z);
    }
    return zip_commit(z);
}

}  // namespace

// The entry is named as DOS holds a name: of the base name, the characters a DOS name
// allows, in upper case, eight at most.
TEST(ZipFile, EntryNameIsTheBaseNameAsDosHoldsItWithTxt)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"FILES\\ALLFILES.ZIP", "ALLFILES.TXT"},
        {"new.zip", "NEW.TXT"},
        {"allfiles.zip", "ALLFILES.TXT"},
        {"lists/v1.2/All.Files.Zip", "ALLFILES.TXT"},
        {"ALL.FILES.ZIP", "ALLFILES.TXT"},
        {"lists\\NOEXT", "NOEXT.TXT"},
        {"the whole list of files.zip", "THEWHOLE.TXT"},
        {"a+b=c[1].zip", "ABC1.TXT"},
        {"lists/+++.zip", "FILES.TXT"},
        {".zip", "FILES.TXT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zip_entry_name(c.path), c.name) << c.path;
}

// The pieces, a large one among them, come back as one entry, read through the central
// directory and from the start alike, and by unzip where it is installed.
TEST(ZipFile, PiecesReadBackAsOneEntry)
{
    temp_dir dir;
    std::vector<std::string> pieces = {"ALL FILES\r\n", "", list_text(3 << 20), "one more line\r\n",
                                       list_text(200 * 1024)};
    std::string text;
    for (const std::string& piece : pieces)
        text += piece;
    zip_file first;
    ASSERT_EQ(zip_open(dir / "ALLFILES.ZIP", "ALLFILES.TXT", run_start, first), 0);
    zip_write(first, pieces[0]);
    // Moved while open, as a list is when the lists around it grow.
    std::vector<zip_file> held;
    held.push_back(std::move(first));
    for (size_t i = 1; i < pieces.size(); ++i) {
        zip_write(held[0], pieces[i]);
        zip_start(held[0]);
    }
    ASSERT_EQ(zip_commit(held[0]), 0);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"ALLFILES.ZIP"});

    std::string zip = read_file(dir / "ALLFILES.ZIP");
    EXPECT_LT(zip.size(), text.size() / 3) << "deflated";
    // Version 2.0 is enough to extract it (no Zip64), and it ends with its end record:
    // nothing pads it.
    ASSERT_GE(zip.size(), 22u);
    EXPECT_EQ(zip.substr(0, 6), std::string("PK\x03\x04\x14\x00", 6));
    EXPECT_EQ(zip.substr(zip.size() - 22, 4), std::string("PK\x05\x06"));
    for (bool seekable : {true, false}) {
        std::vector<entry_read> entries = read_zip(dir / "ALLFILES.ZIP", seekable);
        ASSERT_EQ(entries.size(), 1u) << seekable;
        EXPECT_EQ(entries[0].name, "ALLFILES.TXT");
        EXPECT_EQ(entries[0].mtime, run_start);
        EXPECT_TRUE(entries[0].data == text) << seekable << ": " << entries[0].data.size() << " bytes";
    }

    const std::string unzip = "/usr/bin/unzip";
    if (!file_exists(unzip))
        GTEST_SKIP() << "unzip is not installed";
    EXPECT_EQ(run_program(unzip, dir.path, {"-tq", "ALLFILES.ZIP"}).exit_code, 0);
    run_result listed = run_program(unzip, dir.path, {"-Z1", "ALLFILES.ZIP"});
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_EQ(listed.out, "ALLFILES.TXT\n");
    run_result piped = run_program(unzip, dir.path, {"-p", "ALLFILES.ZIP"});
    EXPECT_EQ(piped.exit_code, 0);
    EXPECT_TRUE(piped.out == text) << piped.out.size() << " bytes";
}

// The archive takes the target's name in one rename: a reader that has the old file
// open still reads the old one whole. The target's permission bits stay.
TEST(ZipFile, ReplacesTheTargetKeepingItsMode)
{
    temp_dir dir;
    std::string target = dir / "NEW.ZIP";
    write_file(target, "old list");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    text_in old;
    ASSERT_EQ(text_open_read(target, old), 0);

    zip_file z;
    ASSERT_EQ(zip_open(target, "NEW.TXT", run_start, z), 0);
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{".NEW.ZIP.$$$", "NEW.ZIP"}));
    zip_write(z, list_text(100 * 1024));
    EXPECT_EQ(read_file(target), "old list");
    ASSERT_EQ(zip_commit(z), 0);

    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"NEW.ZIP"});
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file(target).substr(0, 4), std::string("PK\x03\x04"));
    std::string line;
    bool ended;
    ASSERT_TRUE(text_read_line(old, line, ended));
    EXPECT_EQ(line, "old list");
}

TEST(ZipFile, DropLeavesTheTargetAndNoTemporaryFile)
{
    temp_dir dir;
    write_file(dir / "ALLFILES.ZIP", "old list");
    zip_file z;
    ASSERT_EQ(zip_open(dir / "ALLFILES.ZIP", "ALLFILES.TXT", run_start, z), 0);
    zip_write(z, list_text(2 << 20));
    zip_start(z);
    zip_drop(z);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"ALLFILES.ZIP"});
    EXPECT_EQ(read_file(dir / "ALLFILES.ZIP"), "old list");
}

TEST(ZipFile, SameTextAndTimeGiveTheSameBytes)
{
    temp_dir one, two;
    std::vector<std::string> pieces = {list_text(300 * 1024), list_text(1000)};
    ASSERT_EQ(write_zip(one / "ALLFILES.ZIP", "ALLFILES.TXT", pieces), 0);
    ASSERT_EQ(write_zip(two / "ALLFILES.ZIP", "ALLFILES.TXT", pieces), 0);
    EXPECT_TRUE(read_file(one / "ALLFILES.ZIP") == read_file(two / "ALLFILES.ZIP"));
}

TEST(ZipFile, MissingDirectoryFailsAtOpenLeavingNothing)
{
    temp_dir dir;
    zip_file z;
    EXPECT_EQ(zip_open(dir / "NODIR/ALLFILES.ZIP", "ALLFILES.TXT", run_start, z), ENOENT);
    zip_write(z, "text");
    EXPECT_EQ(zip_commit(z), ENOENT);
    EXPECT_TRUE(names_in(dir.path).empty());
}

// Without Zip64 the entry's sizes are 32-bit fields: text that would not fit is
// refused rather than written with its sizes cut short. (Some seconds of deflating.)
TEST(ZipFile, TextOf4GiBIsRefused)
{
    temp_dir dir;
    zip_file z;
    ASSERT_EQ(zip_open(dir / "ALLFILES.ZIP", "ALLFILES.TXT", run_start, z), 0);
    const std::string piece(1 << 20, 'a');
    std::uint64_t taken = 0;
    for (; z.err == 0 && taken < (std::uint64_t{5} << 30); taken += piece.size())
        zip_write(z, piece);
    EXPECT_EQ(z.err, EFBIG);
    EXPECT_EQ(taken, std::uint64_t{4} << 30) << "the piece past 4 GiB - 1 is the one refused";
    EXPECT_EQ(zip_commit(z), EFBIG);
    EXPECT_TRUE(names_in(dir.path).empty());
}
