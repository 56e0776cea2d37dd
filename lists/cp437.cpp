#include "lists/cp437.h"

#include <array>
#include <cstring>

namespace {

// 0x00 to 0x1F.
constexpr char16_t low[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// 0x80 to 0xFF.
constexpr char16_t high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

std::string utf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// What each byte becomes in the page, and whether it stays as it is: most bytes of a
// listing do, and a page of 100,000 files looks at every one.
struct html_bytes {
    std::array<std::string, 256> as;
    std::array<bool, 256> kept{};
};

const html_bytes& html_table()
{
    static const html_bytes table = [] {
        html_bytes t;
        for (int b = 0; b < 256; ++b) {
            t.as[b] = utf8(cp437_char(static_cast<unsigned char>(b)));
            t.kept[b] = b >= 0x20 && b < 0x7F;
        }
        t.as['&'] = "&amp;";
        t.as['<'] = "&lt;";
        t.as['>'] = "&gt;";
        t.as['"'] = "&quot;";
        t.as['\''] = "&#39;";
        for (unsigned char b : std::string_view("&<>\"'"))
            t.kept[b] = false;
        return t;
    }();
    return table;
}

// The eight bytes at `p`, the first in the lowest bits whatever the machine's order.
std::uint64_t little_endian(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

// Of the eight bytes of w, those the page changes (below the blank, 0x7F and above,
// & < > " '), as the high bit of each. A byte above a marked one may be marked
// wrongly (a borrow runs upwards), never one below it: the lowest mark is the
// first such byte, and no mark means none.
std::uint64_t changed_bytes(std::uint64_t w)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    auto zero = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
    std::uint64_t below_blank = (w - ones * 0x20) & ~w & highs;
    std::uint64_t from_del = (w | (w + ones)) & highs;  // a carry only runs on from a marked 0xFF
    std::uint64_t quote = zero(w ^ (ones * '"'));
    std::uint64_t amp_apos = zero((w | ones) ^ (ones * '\''));  // 0x26 and 0x27
    std::uint64_t angles = zero((w | (ones * 2)) ^ (ones * '>'));  // 0x3C and 0x3E
    return below_blank | from_del | quote | amp_apos | angles;
}

// Appends the bytes as HTML text, each "\n" as `newline`.
void append_escaped(std::string& out, std::string_view bytes, std::string_view newline)
{
    const html_bytes& table = html_table();
    size_t plain = 0;  // the start of the bytes that go in as they are
    size_t i = 0;
    // Eight bytes at a time up to the first one that changes, then the few that are
    // left one by one.
    for (;;) {
        if (i + 8 <= bytes.size()) {
            std::uint64_t changed = changed_bytes(little_endian(bytes.data() + i));
            if (changed == 0) {
                i += 8;
                continue;
            }
            i += static_cast<size_t>(__builtin_ctzll(changed)) / 8;
        } else {
            while (i < bytes.size() && table.kept[static_cast<unsigned char>(bytes[i])])
                ++i;
            if (i == bytes.size())
                break;
        }
        out.append(bytes.data() + plain, i - plain);
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '\n')
            out.append(newline.data(), newline.size());
        else
            out += table.as[b];
        plain = ++i;
    }
    out.append(bytes.data() + plain, bytes.size() - plain);
}

}  // namespace

char32_t cp437_char(unsigned char byte)
{
    if (byte < 0x20)
        return low[byte];
    if (byte == 0x7F)
        return 0x2302;
    if (byte >= 0x80)
        return high[byte - 0x80];
    return byte;
}

void append_html(std::string& out, std::string_view bytes)
{
    append_escaped(out, bytes, html_table().as['\n']);
}

void append_html_lines(std::string& out, std::string_view text, std::string_view between)
{
    append_escaped(out, text, between);
}
