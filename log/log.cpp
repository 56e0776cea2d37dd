/*
 * Writes the run log and the console lines, both formed by format_message; only the log's
 * arguments go through append_log_text. After each write, flush or close, check_log looks at the
 * error held in `out`. The first one sets `failed`, which close_log turns into its result.
 */
#include "log/log.h"

#include "dos/clock.h"
#include "dos/console.h"
#include "dos/files.h"
#include "dos/path.h"
#include "log/log_text.h"

namespace {

void check_log(run_log& log)
{
    if (log.out.err == 0 || log.failed)
        return;
    log.failed = true;
    console_err(format_message("zorvane: log %s: %s\n", {log.name, dos_error_text(log.out.err)}));
}

}  // namespace

int open_log(run_log& log, const std::string& name, bool empty_first)
{
    log.name = name;
    return text_open_write(host_path(name), empty_first ? open_mode::truncate : open_mode::append, log.out);
}

void log_line(run_log& log, std::string_view format, std::initializer_list<msg_arg> args)
{
    std::string line = format_message(format, args, append_log_text);
    text_write(log.out, line);
    // The mark is looked for in the finished line, so a "%s" format whose argument begins with "!"
    // is flushed too.
    if (!line.empty() && line[0] == '!')
        text_flush(log.out);
    check_log(log);
}

void log_flush(run_log& log)
{
    text_flush(log.out);
    check_log(log);
}

bool close_log(run_log& log)
{
    // Closing comes before the check, so that an error met while closing still counts.
    text_close(log.out);
    check_log(log);
    return !log.failed;
}

void console_line(std::string_view format, std::initializer_list<msg_arg> args)
{
    console_out(format_message(format, args));
}

void console_error(std::string_view format, std::initializer_list<msg_arg> args)
{
    console_err(format_message(format, args));
}

namespace {

std::string two_digits(int n)
{
    std::string text(2, '0');
    put_two_digits(&text[0], n);
    return text;
}

std::string two_digit_triple(int a, int b, int c, char sep)
{
    return two_digits(a) + sep + two_digits(b) + sep + two_digits(c);
}

}  // namespace

std::string cur_time()
{
    // One clock reading serves all three parts; separate ones around 10:59:59 could give 10:00:00.
    dos_datetime now = dos_now();
    return two_digit_triple(now.hour, now.minute, now.second, ':');
}

std::string cur_date()
{
    dos_datetime now = dos_now();
    return two_digit_triple(now.month, now.day, now.year, '/');
}
