// The log as the night's record: text a sysop's tools read, whatever the names and
// lines it quotes hold.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

using namespace std::string_literals;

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
