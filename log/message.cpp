#include "log/message.h"

void append_as_is(std::string& out, std::string_view text)
{
    out.append(text.data(), text.size());
}

std::string format_message(std::string_view format, std::initializer_list<msg_arg> args, text_writer put_text)
{
    std::string out;
    out.reserve(format.size() + 32);
    const msg_arg* arg = args.begin();
    size_t i = 0;
    while (i < format.size()) {
        // The text up to the next conversion goes in whole, not byte by byte: every
        // finding of a run is one of these messages.
        size_t pct = format.find('%', i);
        if (pct == std::string_view::npos || pct + 1 == format.size()) {
            out.append(format.substr(i));
            break;
        }
        out.append(format.substr(i, pct - i));
        char conv = format[pct + 1];
        i = pct + 2;
        if (conv == '%') {
            out += '%';
        } else if (arg != args.end()) {
            if (arg->is_text)
                put_text(out, arg->text);
            else
                out += std::to_string(arg->number);
            ++arg;
        }
    }
    return out;
}
