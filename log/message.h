// Messages formatted like printf over byte strings: "%s" a text (put in as the text
// writer says, by default byte for byte, NUL bytes and all), "%d" a signed decimal,
// "%%" a percent sign. The format is always a literal of the program's own; what
// arguments hold never changes how the message is formed.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

struct msg_arg {
    msg_arg(std::string_view t) : text(t), is_text(true) {}
    msg_arg(const std::string& t) : text(t), is_text(true) {}
    msg_arg(const char* t) : text(t), is_text(true) {}
    msg_arg(long long n) : number(n) {}
    msg_arg(long n) : number(n) {}
    msg_arg(int n) : number(n) {}
    msg_arg(unsigned n) : number(n) {}

    std::string_view text;
    long long number = 0;
    bool is_text = false;
};

// How a text argument goes into a message.
using text_writer = void (*)(std::string& out, std::string_view text);
void append_as_is(std::string& out, std::string_view text);  // byte for byte

std::string format_message(std::string_view format, std::initializer_list<msg_arg> args,
                           text_writer put_text = append_as_is);
