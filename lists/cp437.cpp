#include "lists/cp437.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "dos/cp437.h"

namespace {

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
            t.as[b] = cp437_utf8(static_cast<unsigned char>(b));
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

void append_html(std::string& out, std::string_view bytes)
{
    append_escaped(out, bytes, html_table().as['\n']);
}

void append_html_lines(std::string& out, std::string_view text, std::string_view between)
{
    append_escaped(out, text, between);
}
