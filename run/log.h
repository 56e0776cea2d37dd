// The run log, the record of a run, and the console lines beside it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "dos/text_file.h"
#include "run/message.h"

struct run_log {
    text_out out;
};

// Writes one message to the log. Write errors on the log are ignored: the log is
// the only place they could be reported.
void log_line(run_log& log, std::string_view format, std::initializer_list<msg_arg> args = {});

// A line on standard output, and one on the error output.
void console_line(std::string_view format, std::initializer_list<msg_arg> args = {});
void console_error(std::string_view format, std::initializer_list<msg_arg> args = {});

// The time as HH:MM:SS and the date as MM/DD/YY, now.
std::string cur_time();
std::string cur_date();
