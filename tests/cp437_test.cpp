/*
 * Checks how code page 437 bytes become UTF-8 and HTML, and how calendar dates are counted back,
 * unpacked and written. The character table is compared with iconv's, byte by byte; the HTML tests
 * then go through `html`, which returns what append_html adds to an empty string. Dates are plain
 * decimal numbers, year * 10000 + month * 100 + day, so 20240305 is 5 March 2024.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>

#include "dos/cp437.h"
#include "lists/calendar.h"
#include "lists/cp437.h"

namespace {

// What the C library's own code page 437 table makes of one byte, in UTF-8.
std::string iconv_cp437(unsigned char byte)
{
    iconv_t cd = ::iconv_open("UTF-8", "CP437");
    // Without the code page the comparisons fail and show this text; they are not skipped.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "(no CP437 in iconv)";
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inleft = 1, outleft = sizeof out;
    size_t done = ::iconv(cd, &inp, &inleft, &outp, &outleft);
    ::iconv_close(cd);
    // iconv moves outp past what it wrote, so the two pointers bound the result and no terminator
    // is needed.
    return done == static_cast<size_t>(-1) ? "(error)" : std::string(out, outp);
}

std::string html(std::string_view bytes)
{
    std::string out;
    append_html(out, bytes);
    return out;
}

}  // namespace

// The table the log and the web page both take their characters from.
TEST(Cp437, TheUpperHalfIsTheCodePageTheCLibraryKnows)
{
    // An int, because an unsigned char would wrap from 0xFF to 0 and the loop would never end.
    for (int b = 0x80; b <= 0xFF; ++b) {
        EXPECT_EQ(cp437_utf8(static_cast<unsigned char>(b)), iconv_cp437(static_cast<unsigned char>(b))) << b;
        EXPECT_EQ(html(std::string(1, static_cast<char>(b))), iconv_cp437(static_cast<unsigned char>(b))) << b;
    }
}

TEST(Cp437, ControlBytesShowTheirGraphicsAndMarkupStaysText)
{
    struct {
        // A string and not a pointer, so that the case with a NUL keeps its three bytes.
        std::string bytes;
        const char* page;
    } cases[] = {
        {"plain ASCII, kept", "plain ASCII, kept"},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", "☺☻♥♦♣♠•◘○◙♂♀♪♫☼"},
        {"\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x7f", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"},
        {std::string("a\0b", 3), "a b"},
        {"<script>&\"'</script>", "&lt;script&gt;&amp;&quot;&#39;&lt;/script&gt;"},
        {"\xc9\xcd\xbb\xba\xc8\xbc \x82\x8a\x81 \xe1\xe3", "╔═╗║╚╝ éèü ßπ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(html(c.bytes), c.page) << c.bytes;
}

// The page's text is looked at eight bytes at a time: every byte, at every place in
// and past the words of a longer text, alone and after another changed byte, comes
// out as it does on its own.
TEST(Cp437, EachByteAnywhereInALongerTextIsAsOnItsOwn)
{
    // Thirty bytes: with the tested byte 31, three words of eight and seven bytes over; with the
    // "<" in front 32, four whole words.
    const std::string plain = "abcdefghijklmnopqrstuvwxyz0123";
    for (int b = 0; b <= 0xFF; ++b) {
        std::string one(1, static_cast<char>(b));
        for (size_t at = 0; at <= plain.size(); ++at) {
            std::string text = plain.substr(0, at) + one + plain.substr(at);
            EXPECT_EQ(html(text), plain.substr(0, at) + html(one) + plain.substr(at)) << b << " at " << at;
            text = "<" + text;
            EXPECT_EQ(html(text), "&lt;" + plain.substr(0, at) + html(one) + plain.substr(at)) << b << " at " << at;
        }
    }
}

// append_html shows byte 0x0a as ◙; here each one becomes the break, which is written unescaped. A
// line feed at the end counts too, so two alone give two breaks.
TEST(Cp437, LinesAreJoinedByTheirBreak)
{
    struct {
        std::string text;
        const char* page;
    } cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"first <line>\nsecond & last", "first &lt;line&gt;<br>second &amp; last"},
        {"\n\n", "<br><br>"},
        {"a long first line, more than eight bytes\n\x01", "a long first line, more than eight bytes<br>☺"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_html_lines(out, c.text, "<br>");
        EXPECT_EQ(out, c.page) << c.text;
    }
}

// Leap years follow the Gregorian rule: the day before 1 March is the 29th in 2000 but the 28th in
// 2100.
TEST(Calendar, DaysBackAreRealCalendarDays)
{
    struct {
        std::int32_t ymd;
        std::int32_t days;
        std::int32_t before;
    } cases[] = {
        {20240327, 7, 20240320},   {20240305, 7, 20240227},  {20230305, 7, 20230226},
        {20240103, 5, 20231229},   {20240301, 1, 20240229},  {21000301, 1, 21000228},
        {20000301, 1, 20000229},   {20240327, 0, 20240327},  {20240327, 366, 20230327},
        {19800101, 1, 19791231},   {20240327, 99999, 17500613},
    };
    for (const auto& c : cases)
        EXPECT_EQ(days_before(c.ymd, c.days), c.before) << c.ymd << " - " << c.days;
    // A packed date holds the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day
    // below: 44, 3 and 27.
    EXPECT_EQ(ymd_of_packed((44 << 9) | (3 << 5) | 27), 20240327);
    std::string text;
    append_ymd(text, 20240305);
    EXPECT_EQ(text, "2024-03-05");
}

TEST(Calendar, DatesAreWrittenWithFourDigitsOfYearOrAllOfThem)
{
    struct {
        std::int32_t ymd;
        const char* text;
    } cases[] = {
        {20240305, "2024-03-05"}, {19800101, "1980-01-01"}, {21071231, "2107-12-31"},
        {99991231, "9999-12-31"}, {101231, "0010-12-31"},   {100000101, "10000-01-01"},
    };
    for (const auto& c : cases) {
        // Text already there must stay, since append_ymd adds to its end.
        std::string text = "date ";
        append_ymd(text, c.ymd);
        EXPECT_EQ(text, std::string("date ") + c.text) << c.ymd;
    }
}
