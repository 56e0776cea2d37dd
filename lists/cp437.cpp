#include "lists/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "dos/cp437.h"
#include "dos/screen_text.h"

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

// The colours of an ANSI terminal: the foreground one of 16 (the bright ones 8 to 15),
// the background one of 8. Light grey on black is the terminal's own.
struct colour {
    int fg = 7;
    int bg = 0;
    bool bright = false;

    int shown_fg() const { return fg < 8 && bright ? fg + 8 : fg; }
    bool plain() const { return shown_fg() == 7 && bg == 0; }
};

// Sets the colours as an SGR sequence's parameters say (those between '[' and 'm'):
// reset, bright and normal, the colours of the foreground and the background, bright
// foreground colours. Others change nothing, nor does a sequence with other bytes.
void apply_sgr(colour& c, std::string_view params)
{
    if (params.find_first_not_of("0123456789;") != std::string_view::npos)
        return;
    for (;;) {
        size_t semi = params.find(';');
        std::string_view p = params.substr(0, semi);
        int n = p.size() > 3 ? -1 : 0;
        for (char d : p)
            n = n < 0 ? n : n * 10 + (d - '0');
        if (n == 0)
            c = colour{};
        else if (n == 1)
            c.bright = true;
        else if (n == 22)
            c.bright = false;
        else if (n >= 30 && n <= 37)
            c.fg = n - 30;
        else if (n == 39)
            c.fg = 7;
        else if (n >= 40 && n <= 47)
            c.bg = n - 40;
        else if (n == 49)
            c.bg = 0;
        else if (n >= 90 && n <= 97)
            c.fg = n - 90 + 8;
        if (semi == std::string_view::npos)
            return;
        params.remove_prefix(semi + 1);
    }
}

// How a text is shown: as code page 437 or UTF-8, and whether its ANSI sequences are
// taken as such. The colour the text has reached, and whether a span of it is open.
struct shown_text {
    bool utf8 = false;
    bool ansi = false;
    colour now;
    bool span_open = false;
};

void close_span(std::string& out, shown_text& t)
{
    if (t.span_open)
        out += "</span>";
    t.span_open = false;
}

void open_span(std::string& out, shown_text& t)
{
    if (t.now.plain())
        return;
    out += "<span class=\"";
    if (t.now.shown_fg() != 7)
        out += "f" + std::to_string(t.now.shown_fg());
    if (t.now.bg != 0)
        out += std::string(t.now.shown_fg() != 7 ? " " : "") + "b" + std::to_string(t.now.bg);
    out += "\">";
    t.span_open = true;
}

// Appends what the byte at bytes[i] and those it begins show; returns how many bytes
// that took.
size_t append_special(std::string& out, std::string_view bytes, size_t i, std::string_view newline, shown_text& t)
{
    const html_bytes& table = html_table();
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\n') {
        // A colour runs to its line's end at most.
        close_span(out, t);
        t.now = colour{};
        out.append(newline.data(), newline.size());
        return 1;
    }
    if (b == 0x1b && t.ansi) {
        if (size_t n = ansi_sequence(bytes.substr(i)); n != 0) {
            if (bytes[i + n - 1] == 'm') {
                close_span(out, t);
                apply_sgr(t.now, bytes.substr(i + 2, n - 3));
                open_span(out, t);
            }
            return n;
        }
    }
    if (b >= 0x80 && t.utf8) {
        if (size_t n = utf8_char(bytes.substr(i)); n > 1) {
            out.append(bytes.data() + i, n);
            return n;
        }
    }
    out += table.as[b];
    return 1;
}

// Appends the bytes as HTML text, each "\n" as `newline`.
void append_escaped(std::string& out, std::string_view bytes, std::string_view newline, shown_text t)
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
        i += append_special(out, bytes, i, newline, t);
        plain = i;
    }
    out.append(bytes.data() + plain, bytes.size() - plain);
    close_span(out, t);
}

// The character at text[i] and how many bytes it takes: a byte of code page 437, or a
// UTF-8 character where `utf8` and one is there.
char32_t char_at(std::string_view text, size_t i, bool utf8, size_t& n)
{
    auto b = static_cast<unsigned char>(text[i]);
    n = utf8 && b >= 0x80 ? utf8_char(text.substr(i)) : 0;
    if (n < 2) {
        n = 1;
        return b < 0x80 && b >= 0x20 ? b : cp437_char(b);
    }
    char32_t c = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k)
        c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return c;
}

// Box drawing, blocks, shades and the black square.
bool drawing_char(char32_t c)
{
    return c >= 0x2500 && c <= 0x25A0;
}

}  // namespace

void append_html(std::string& out, std::string_view bytes)
{
    append_escaped(out, bytes, html_table().as['\n'], shown_text{});
}

void append_html_lines(std::string& out, std::string_view text, std::string_view between)
{
    append_escaped(out, text, between, shown_text{});
}

void append_listing_text(std::string& out, std::string_view text, std::string_view between, bool utf8)
{
    shown_text t;
    t.utf8 = utf8;
    t.ansi = true;
    append_escaped(out, text, between, t);
}

bool has_colour(std::string_view text)
{
    for (size_t at = text.find('\x1b'); at != std::string_view::npos; at = text.find('\x1b', at + 1)) {
        size_t n = ansi_sequence(text.substr(at));
        if (n != 0 && text[at + n - 1] == 'm')
            return true;
    }
    return false;
}

size_t text_columns(std::string_view line, bool utf8)
{
    size_t columns = 0;
    for (size_t i = 0; i < line.size();) {
        size_t n = line[i] == '\x1b' ? ansi_sequence(line.substr(i)) : 0;
        if (n == 0) {
            ++columns;
            n = utf8 ? std::max<size_t>(utf8_char(line.substr(i)), 1) : 1;
        }
        i += n;
    }
    return columns;
}

bool is_drawing(std::string_view text, bool utf8)
{
    for (size_t i = 0, n = 0; i < text.size(); i += n) {
        if (drawing_char(char_at(text, i, utf8, n)))
            return true;
    }
    return false;
}

std::string drawing_words(std::string_view text, bool utf8)
{
    std::string words;
    bool gap = false;
    for (size_t i = 0, n = 0; i < text.size(); i += n) {
        if (text[i] == '\x1b' && (n = ansi_sequence(text.substr(i))) != 0)
            continue;
        auto b = static_cast<unsigned char>(text[i]);
        char32_t c = char_at(text, i, utf8, n);
        if (b < 0x20 || b == 0x7F || c == ' ' || c == 0xA0 || drawing_char(c)) {
            gap = true;
            continue;
        }
        if (gap && !words.empty())
            words += ' ';
        gap = false;
        words.append(text.data() + i, n);
    }
    return words;
}
