#include "listing/diz.h"

#include <vector>

namespace {

constexpr char esc = 0x1b;
constexpr char ctrl_z = 0x1a;

bool in_range(char c, int lo, int hi)
{
    auto u = static_cast<unsigned char>(c);
    return u >= lo && u <= hi;
}

// Where the escape sequence that starts at `i` ends: a control sequence ("ESC [",
// parameters, intermediates, a final byte), or ESC with intermediates and a final
// byte, or ESC and one byte. An unfinished sequence ends where it breaks off.
size_t skip_escape(std::string_view t, size_t i)
{
    ++i;
    if (i < t.size() && t[i] == '[') {
        ++i;
        while (i < t.size() && in_range(t[i], 0x30, 0x3f))
            ++i;
        while (i < t.size() && in_range(t[i], 0x20, 0x2f))
            ++i;
        return i < t.size() && in_range(t[i], 0x40, 0x7e) ? i + 1 : i;
    }
    while (i < t.size() && in_range(t[i], 0x20, 0x2f))
        ++i;
    return i < t.size() && in_range(t[i], 0x30, 0x7e) ? i + 1 : i;
}

// The text up to the first Ctrl-Z, which ends a DOS text file (ANSI art keeps its
// SAUCE record after it), without escape sequences and control characters. A tab
// becomes a blank, so that the words it parts stay apart.
std::string clean(std::string_view raw)
{
    raw = raw.substr(0, raw.find(ctrl_z));
    std::string out;
    for (size_t i = 0; i < raw.size();) {
        char c = raw[i];
        if (c == esc) {
            i = skip_escape(raw, i);
            continue;
        }
        if (c == '\t')
            out += ' ';
        else if (c == '\n' || !(in_range(c, 0x00, 0x1f) || c == 0x7f))
            out += c;
        ++i;
    }
    return out;
}

std::vector<std::string> kept_lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty() || !lines.empty())
            lines.push_back(line);
        if (lines.size() == max_diz_lines)
            break;
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

}  // namespace

std::string format_diz(std::string_view raw, int indent)
{
    std::vector<std::string> lines = kept_lines(clean(raw));
    std::string margin(indent > 1 ? indent : 1, ' ');
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += margin;
        out += lines[i];
        out += '\n';
    }
    return out;
}
