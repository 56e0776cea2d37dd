#include "log/log_text.h"

#include <array>

#include "dos/cp437.h"

namespace {

bool as_is(unsigned char b)
{
    return b >= 0x20 && b < 0x7F;
}

// What each byte that is not as it is becomes.
const std::array<std::string, 256>& log_bytes()
{
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 0x20; ++b)
            t[b] = {'^', static_cast<char>(b + 0x40)};
        t[0x7F] = "^?";
        for (int b = 0x80; b <= 0xFF; ++b)
            t[b] = cp437_utf8(static_cast<unsigned char>(b));
        return t;
    }();
    return table;
}

}  // namespace

void append_log_text(std::string& out, std::string_view text)
{
    size_t plain = 0;  // the start of the bytes that go in as they are
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (as_is(b))
            continue;
        out.append(text.data() + plain, i - plain);
        out += log_bytes()[b];
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}
