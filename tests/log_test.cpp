// The log as the night's record: text a sysop's tools read, whatever the names and
// lines it quotes hold.
#include <gtest/gtest.h>

#include <algorithm>

#include "harness.h"

namespace {

using namespace std::string_literals;

const std::string start_line = "~ Zorvane .98 beta by Dremholt started at";

// Runs the program under strace, killed as it enters its n-th call of one of `calls`.
run_result run_killed_at(const temp_dir& t, const std::string& calls, int n)
{
    return run_zorvane(t.path, {}, killed_at_call(calls, n));
}

// Whether the bytes are UTF-8: every sequence whole, none longer than it must be, no
// surrogate and nothing past U+10FFFF.
bool valid_utf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        int more = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        if (more < 0 || i + more >= text.size())
            return false;
        char32_t c = more == 0 ? b : b & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            unsigned char n = static_cast<unsigned char>(text[i + k]);
            if ((n >> 6) != 0x2)
                return false;
            c = c << 6 | (n & 0x3F);
        }
        constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

// The control bytes of the text other than those of its CR LF line ends.
std::string stray_controls(const std::string& text)
{
    std::string stray;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        bool line_end = (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ||
                        (b == '\n' && i > 0 && text[i - 1] == '\r');
        if ((b < 0x20 || b == 0x7F) && !line_end)
            stray += std::to_string(b) + " at " + std::to_string(i) + "; ";
    }
    return stray;
}

}  // namespace

TEST(Log, NamesAndLinesFromOutsideAreTextInIt)
{
    temp_dir t;
    write_file(t / "A/FILES.BBS", "KEEP.ZIP  kept\r\n"
                                  "GONE.ZIP  a\0b\tc\x1b[1m\x7f \xb0\xc9\xcd\xbb \x01\x1f end\r\n"s);
    write_file(t / "A/KEEP.ZIP", "keep");
    write_file(t / "ZORVANE.CFG", "LOG ZORVANE.LOG\r\nQUIET\r\nIGNORE NO\x07NAME\xe9\r\nDIR 30 A\r\n");
    ASSERT_EQ(run_zorvane(t.path).exit_code, 0);
    std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
    // Control bytes in caret notation, code page 437 bytes as UTF-8; the line the
    // configuration's complaint quotes ends where the program ends it.
    EXPECT_EQ(lines_with(log, "* "),
              std::vector<std::string>{"* Missing file noted: GONE.ZIP  a^@b^Ic^[[1m^? ░╔═╗ ^A^_ end"});
    EXPECT_EQ(lines_with(log, "! "),
              std::vector<std::string>{"! IGNORE line without a DOS file name ignored: IGNORE NO^GNAMEΘ"});
    std::string raw = read_file(t / "ZORVANE.LOG");
    EXPECT_TRUE(valid_utf8(raw));
    EXPECT_EQ(stray_controls(raw), "");
    // The listing itself keeps its bytes.
    EXPECT_EQ(read_file(t / "A/FILES.NEW"), "KEEP.ZIP  kept\r\n"
                                            "GONE.ZIP  a\0b\tc\x1b[1m\x7f \xb0\xc9\xcd\xbb \x01\x1f end\r\n"s);
}

// The log is the night's record: a run killed while it deletes old files leaves a log
// that holds its start line and the line of every file it deleted. Only the file it
// was about to delete may have its line and still be there.
TEST(Log, ARunKilledWhileDeletingLeavesEveryDeletionInItsLog)
{
    if (!file_exists(strace))
        GTEST_SKIP() << "needs strace";
    constexpr int files = 2000;
    auto name = [](int i) {
        std::string n = std::to_string(i);
        return "OLD" + std::string(4 - n.size(), '0') + n + ".ZIP";
    };
    for (int kill_at : {1, files / 2 + 7, files}) {
        SCOPED_TRACE("killed at deletion " + std::to_string(kill_at) + " of " + std::to_string(files));
        temp_dir t;
        for (int i = 0; i < files; ++i)
            write_file(t / "A/" + name(i), "", local_noon(2001, 1, 1) + i);
        write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nQUIET\nKILLOLD\nDIR 30 A\n"));
        write_file(t / "ZORVANE.LOG", "", local_noon(2024, 3, 27));
        EXPECT_NE(run_killed_at(t, "unlinkat", kill_at).exit_code, 0);

        std::vector<std::string> log = log_lines(t / "ZORVANE.LOG");
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], start_line);
        std::vector<std::string> logged;  // the names of the "- Killing" lines, in order
        for (const std::string& line : lines_with(log, "- Killing: A\\"))
            logged.push_back(line.substr(13, line.find(' ', 13) - 13));
        int gone = 0;
        std::vector<std::string> logged_and_there;
        for (int i = 0; i < files; ++i) {
            bool is_logged = std::find(logged.begin(), logged.end(), name(i)) != logged.end();
            if (!file_exists(t / "A/" + name(i))) {
                ++gone;
                EXPECT_TRUE(is_logged) << name(i) << " is gone and not in the log";
            } else if (is_logged) {
                logged_and_there.push_back(name(i));
            }
        }
        // The kill came as the run was about to delete that file.
        EXPECT_EQ(gone, kill_at - 1);
        EXPECT_EQ(logged_and_there, std::vector<std::string>{name(kill_at - 1)});
    }
}

// The start and mode lines, and every error line, are in the log before the run goes
// on: a run killed later, before any other line was handed on, still has them.
TEST(Log, ARunKilledLeavesItsStartAndItsErrorsInItsLog)
{
    if (!file_exists(strace))
        GTEST_SKIP() << "needs strace";
    const std::string date_line = "~ Current date value: " + std::to_string((44 << 9) | (3 << 5) | 27) + ".";
    struct {
        const char* what;
        const char* dirs;
        const char* calls;  // killed at the first of these
        std::vector<std::string> log;
    } cases[] = {
        {"as it locks the first area", "DIR 30 A\n", "flock", {start_line, "~ Indent mode on.", "~ Write mode on."}},
        {"as it puts A's new listing in place, after the errors of an area it cannot work",
         "DIR 30 NOWHERE\nDIR 30 A\n", "renameat,renameat2",
         {start_line, "~ Indent mode on.", "~ Write mode on.", date_line,
          "! Unable to open NOWHERE\\ZORVANE.$$$ temp file...",
          "! NOWHERE\\: No such file or directory. The directory is left as it was."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir t;
        write_file(t / "A/FILES.BBS", crlf("KEEP.ZIP  kept\n"));
        write_file(t / "A/KEEP.ZIP", "keep");
        write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nQUIET\nWRITE\n" + std::string(c.dirs)));
        write_file(t / "ZORVANE.LOG", "", local_noon(2024, 3, 27));
        EXPECT_NE(run_killed_at(t, c.calls, 1).exit_code, 0);
        EXPECT_EQ(read_file(t / "A/FILES.BBS"), crlf("KEEP.ZIP  kept\n"));
        EXPECT_EQ(log_lines(t / "ZORVANE.LOG"), c.log);
    }
}
