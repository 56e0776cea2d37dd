/*
 * Measures escape sequences and UTF-8 characters, and turns tabs into blanks by the columns they
 * take. expand_tabs goes over a line twice: scan_utf8 first judges it whole, since one invalid
 * byte makes continuation bytes take columns too. The copy then tracks the column and passes every
 * byte but tabs unchanged.
 */
#include "dos/screen_text.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char esc = '\x1b';

bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Whether the eight bytes at `p` are all ASCII: most of a listing is.
bool ascii8(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return (w & 0x8080808080808080ull) == 0;
}

}  // namespace

std::size_t ansi_sequence(std::string_view text)
{
    if (text.size() < 3 || text[0] != esc || text[1] != '[')
        return 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b >= '@' && b <= '~')
            return i + 1;
        if (b < 0x20 || b > 0x3F)  // neither a parameter nor an intermediate byte
            return 0;
    }
    return 0;
}

std::size_t utf8_char(std::string_view text)
{
    if (text.empty())
        return 0;
    auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms, and F5 up would pass U+10FFFF, so they give 0
    // like a stray continuation byte.
    std::size_t n = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    if (n == 0 || text.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (!continuation(static_cast<unsigned char>(text[i])))
            return 0;
    }
    auto b1 = static_cast<unsigned char>(text[1]);
    // The forms that are too long, the surrogates and what lies past U+10FFFF.
    if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F) || (b0 == 0xF0 && b1 < 0x90) ||
        (b0 == 0xF4 && b1 > 0x8F))
        return 0;
    return n;
}

void scan_utf8(utf8_scan& s, std::string_view piece)
{
    std::size_t i = 0;
    while (s.valid && i < piece.size()) {
        if (i + 8 <= piece.size() && ascii8(piece.data() + i)) {
            i += 8;
            continue;
        }
        std::size_t n = utf8_char(piece.substr(i));
        s.valid = n != 0;
        s.beyond_ascii = s.beyond_ascii || n > 1;
        // At an invalid byte n is 0, but `valid` is then false, which ends the loop.
        i += n;
    }
}

void expand_tabs(std::string& out, std::string_view line)
{
    utf8_scan scan;
    scan_utf8(scan, line);
    bool utf8 = shown_as_utf8(scan);
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size();) {
        char c = line[i];
        if (c == '\t') {
            // From column 3 the next stop is 8, five blanks; from column 8 it is 16, so a tab
            // gives at least one.
            std::size_t next = (column / 8 + 1) * 8;
            out.append(next - column, ' ');
            column = next;
            ++i;
            continue;
        }
        std::size_t n = c == esc ? ansi_sequence(line.substr(i)) : 0;
        if (n == 0) {
            n = 1;
            // In UTF-8 only a character's first byte moves the column: C3 A9 counts one, but two
            // otherwise.
            column += !(utf8 && continuation(static_cast<unsigned char>(c)));
        }
        out.append(line.data() + i, n);
        i += n;
    }
}
