/*
 * Builds a message in one walk over the format, taking arguments in order; is_text, not the
 * conversion letter, decides how each goes in.
 */
#include "run/message.h"

std::string format_message(std::string_view format, std::initializer_list<msg_arg> args)
{
    std::string out;
    out.reserve(format.size() + 32);
    const msg_arg* arg = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // A percent sign ending the format, as in "100%", is kept.
        if (c != '%' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        char conv = format[++i];
        if (conv == '%') {
            out += '%';
        } else if (arg != args.end()) {
            if (arg->is_text)
                out.append(arg->text.data(), arg->text.size());
            else
                out += std::to_string(arg->number);
            ++arg;
        }
    }
    return out;
}
