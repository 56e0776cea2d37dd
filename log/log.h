// The run log, the record of a run, and the console lines beside it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "dos/text_file.h"
#include "log/message.h"

struct run_log {
    text_out out;
    std::string name;     // as the configuration names it
    bool failed = false;  // a write failed, and the error output has said so
};

// Opens the log: emptied first with `empty_first`, appended to otherwise. `name` is
// the log's DOS path, as the configuration gives it. Returns 0 or the host's error.
int open_log(run_log& log, const std::string& name, bool empty_first);

// Writes one message to the log: the format as it is, each text argument as
// append_log_text writes it, so that no argument breaks the line or makes the log
// binary. An error line (marked "!") is handed to the host before this returns, so
// that a run killed after it still has it in its log. The first write that fails is
// said once on the error output, since the log cannot say it; the run goes on, and
// ends with the log's exit code.
void log_line(run_log& log, std::string_view format, std::initializer_list<msg_arg> args = {});

// Hands what the log holds to the host, for a caller that must have the log on file
// before it acts (a deletion is in the log before it is made). Not forced to the disk:
// a kill of the process loses nothing the host holds.
void log_flush(run_log& log);

// Writes out what the log holds and closes it; false when any write to it failed.
bool close_log(run_log& log);

// A line on standard output, and one on the error output.
void console_line(std::string_view format, std::initializer_list<msg_arg> args = {});
void console_error(std::string_view format, std::initializer_list<msg_arg> args = {});

// The time as HH:MM:SS and the date as MM/DD/YY, now.
std::string cur_time();
std::string cur_date();
