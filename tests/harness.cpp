/*
 * Starts a program in a forked child under chosen limits, user, environment and wrapper, then
 * turns the files it leaves into values that tests compare. Every start goes through run_program,
 * which gathers exit status and output; the run_zorvane overloads and board_run::run only prepare
 * its arguments. The strace helpers build run_options for it, and calls_counted reads what such a
 * run wrote. The log readers build on split_lines, while made_fixed and list_row serve comparisons
 * of whole lists.
 */
#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

run_result run_zorvane(const std::string& cwd, const std::vector<std::string>& args, long file_size_limit)
{
    run_options opt;
    opt.file_size_limit = file_size_limit;
    return run_zorvane(cwd, args, opt);
}

std::vector<std::string> without_leak_check()
{
    // The new setting comes after what the caller's environment holds, since the sanitizer lets a
    // later option override an earlier one. With the variable unset the result is
    // "ASAN_OPTIONS=:detect_leaks=0".
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {"ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0"};
}

// An absolute path, because run_program starts its command with execv, which does not search PATH.
const char* const strace = "/usr/bin/strace";

run_options counting_calls(const std::string& calls, const std::string& into)
{
    run_options opt;
    opt.env = without_leak_check();
    opt.wrapper = {strace, "-qq", "-o", into, "-e", "trace=" + calls};
    return opt;
}

std::map<std::string, int> calls_counted(const std::string& from)
{
    std::map<std::string, int> calls;
    // A trace line such as "openat(AT_FDCWD, ..." counts under "openat". A line without a
    // parenthesis counts under its whole text.
    for (const std::string& line : split_lines(read_file(from)))
        ++calls[line.substr(0, line.find('('))];
    return calls;
}

run_options killed_at_call(const std::string& calls, int n)
{
    run_options opt;
    opt.env = without_leak_check();
    opt.wrapper = {strace, "-qq", "-o", "/dev/null", "-e", "trace=" + calls,
                   "-e", "inject=" + calls + ":signal=KILL:when=" + std::to_string(n)};
    return opt;
}

int unprivileged_user()
{
    const passwd* pw = ::getpwnam("nobody");
    // The -1 equals run_options' default for user, so the result can be assigned there as it is
    // and then changes no user.
    return ::geteuid() == 0 && pw != nullptr && pw->pw_uid != 0 ? static_cast<int>(pw->pw_uid) : -1;
}

run_result run_zorvane(const std::string& cwd, const std::vector<std::string>& args, const run_options& opt)
{
    return run_program(ZORVANE_BIN, cwd, args, opt);
}

run_result run_program(const std::string& bin, const std::string& cwd, const std::vector<std::string>& args,
                       const run_options& opt)
{
    // Output goes to files rather than pipes, so a program that writes much cannot block while the
    // parent waits. They lie in a directory of their own, apart from `cwd`.
    temp_dir io;
    std::string out_path = io / "out", err_path = io / "err";
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Opened before the directory, the limits and the user change, so none of these affects
        // reaching the files. Any setup step that fails ends the child with 127, as does a failed
        // execv.
        int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(cwd.c_str()) != 0)
            ::_exit(127);
        if (opt.file_size_limit != 0) {
            // The ignored signal stays ignored across execv. Without that, SIGXFSZ would end the
            // program at the limit instead of letting its write fail.
            struct rlimit lim = {static_cast<rlim_t>(opt.file_size_limit), static_cast<rlim_t>(opt.file_size_limit)};
            ::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
                ::_exit(127);
        }
        if (opt.open_files_limit != 0) {
            struct rlimit lim = {static_cast<rlim_t>(opt.open_files_limit), static_cast<rlim_t>(opt.open_files_limit)};
            if (::setrlimit(RLIMIT_NOFILE, &lim) != 0)
                ::_exit(127);
        }
        if (opt.user >= 0) {
            const passwd* pw = ::getpwuid(static_cast<uid_t>(opt.user));
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups.
            if (pw == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(pw->pw_gid) != 0 ||
                ::setuid(pw->pw_uid) != 0)
                ::_exit(127);
        }
        // putenv keeps the pointer and makes no copy; the strings in `opt` live until execv
        // replaces the process.
        for (const std::string& e : opt.env)
            ::putenv(const_cast<char*>(e.c_str()));
        std::vector<std::string> copy = opt.wrapper;
        copy.push_back(bin);
        copy.insert(copy.end(), args.begin(), args.end());
        // argv points into the strings of `copy`, so `copy` must not change from here on. A
        // wrapper's first word becomes the program executed, with `bin` and its arguments
        // following it.
        std::vector<char*> argv;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (opt.kill_after_us >= 0) {
        // Killed then unless it has ended before. The child is not reaped before the
        // kill, so its pid cannot have been reused.
        struct timespec delay = {opt.kill_after_us / 1000000, (opt.kill_after_us % 1000000) * 1000};
        // The descriptor becomes readable when the child ends, so the wait can stop early. Where
        // it cannot be had, the full delay is slept and the signal sent regardless, which does
        // nothing to a child that has already ended.
        int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        pollfd p{ended, POLLIN, 0};
        int r;
        do {
            r = ended >= 0 ? ::ppoll(&p, 1, &delay, nullptr) : ::nanosleep(&delay, &delay);
        } while (r < 0 && errno == EINTR);
        if (ended < 0 || r == 0)
            ::kill(pid, SIGKILL);
        if (ended >= 0)
            ::close(ended);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run_result r;
    // A program ended by a signal reports 128 plus its number, so SIGKILL gives 137.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before LF is dropped; any other stays in its line. Thus "a\r\n\r\nb"
        // gives "a", "" and "b", and a final line end adds no empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += text[i];
        }
    }
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

std::vector<std::string> log_lines(const std::string& path)
{
    std::vector<std::string> lines = split_lines(read_file(path));
    for (std::string& l : lines) {
        for (const char* mark : {" started at ", " ended at "}) {
            size_t at = l.find(mark);
            // The cut keeps the mark without its last blank, so the line ends in "started at" or
            // "ended at". Other lines pass unchanged, even if they contain a mark.
            if (l.rfind("~ Zorvane .98 beta by Dremholt", 0) == 0 && at != std::string::npos)
                l = l.substr(0, at + std::string(mark).size() - 1);
        }
    }
    return lines;
}

run_result board_run::run(const std::string& cfg_lines, std::time_t ref)
{
    write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\nNEWLOG\n" + cfg_lines));
    write_file(t / "ZORVANE.LOG", "", ref);
    return run_zorvane(t.path);
}

std::vector<std::string> board_run::logged(const std::string& prefix) const
{
    return lines_with(log_lines(t / "ZORVANE.LOG"), prefix);
}

std::vector<std::string> log_findings(const std::string& path)
{
    std::vector<std::string> out;
    bool on = false;
    for (const std::string& l : log_lines(path)) {
        if (l.rfind("~ Zorvane .98 beta by Dremholt ended", 0) == 0)
            break;
        if (on)
            out.push_back(l);
        // Set after the push, so the date line itself stays out. A log without that line yields
        // nothing.
        on = on || l.rfind("~ Current date value:", 0) == 0;
    }
    return out;
}

std::vector<std::string> lines_with(const std::vector<std::string>& all, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& l : all) {
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    }
    return out;
}

const char* const made_fixed_text = "Made YYYY-MM-DD HH:MM";

namespace {

// The local minute written as "YYYY-MM-DD HH:MM" at `at`, if that is what stands there.
bool read_minute(const std::string& text, size_t at, std::time_t& minute)
{
    const std::string shape = "dddd-dd-dd dd:dd";
    if (text.size() < at + shape.size())
        return false;
    // Only digits and separators are checked, not ranges; mktime carries a month of 13 into the
    // next year.
    for (size_t i = 0; i < shape.size(); ++i) {
        char c = text[at + i];
        if (shape[i] == 'd' ? c < '0' || c > '9' : c != shape[i])
            return false;
    }
    std::tm tm{};
    tm.tm_year = std::stoi(text.substr(at, 4)) - 1900;
    tm.tm_mon = std::stoi(text.substr(at + 5, 2)) - 1;
    tm.tm_mday = std::stoi(text.substr(at + 8, 2));
    tm.tm_hour = std::stoi(text.substr(at + 11, 2));
    tm.tm_min = std::stoi(text.substr(at + 14, 2));
    // A negative value has mktime work out whether daylight saving time applies.
    tm.tm_isdst = -1;
    minute = std::mktime(&tm);
    return true;
}

// The beginning of the local minute that `t` falls in.
std::time_t minute_of(std::time_t t)
{
    std::tm tm{};
    ::localtime_r(&t, &tm);
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

std::string made_fixed(const std::string& list, std::time_t before, std::time_t after)
{
    const std::string made = "Made ";
    size_t found = std::string::npos;
    int stamps = 0;
    std::time_t minute = 0;
    // "Made " may also occur in ordinary text; it counts only when a minute follows it.
    for (size_t at = list.find(made); at != std::string::npos; at = list.find(made, at + 1)) {
        std::time_t m;
        if (read_minute(list, at + made.size(), m)) {
            found = at;
            minute = m;
            ++stamps;
        }
    }
    if (stamps != 1) {
        ADD_FAILURE() << "the list says " << stamps << " times when it was made:\n" << list;
        return list;
    }
    const size_t stamp = std::string(made_fixed_text).size();
    // Both bounds are rounded down to their minute first: a run between 12:00:30 and 12:01:10 may
    // show 11:59 through 12:02.
    EXPECT_GE(minute, minute_of(before) - 60) << list.substr(found, stamp);
    EXPECT_LE(minute, minute_of(after) + 60) << list.substr(found, stamp);
    // The placeholder is exactly as long as the stamp, so one length serves for both and columns
    // after it keep their place.
    return list.substr(0, found) + made_fixed_text + list.substr(found + stamp);
}

std::string list_row(const std::string& name, const std::string& size, const std::string& date,
                     const std::string& desc, char mark)
{
    auto padded = [](const std::string& text, size_t width) {
        // Longer text is not cut, so it pushes the rest of the row right.
        return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
    };
    std::string row = padded(name, 12) + " " + std::string(size.size() < 7 ? 7 - size.size() : 0, ' ') + size + " ";
    if (mark != 0)
        row += std::string(1, mark) + " ";
    row += date;
    // 12 + 1 + 7 + 1 columns precede the date; with a date of 10 characters and a blank the
    // description starts at 32. The mark and its blank make that 34.
    const std::string indent(mark != 0 ? 34 : 32, ' ');
    size_t from = 0;
    for (size_t nl = desc.find('\n');; nl = desc.find('\n', from)) {
        std::string line = desc.substr(from, nl - from);
        // An empty first line adds no blank after the date, whereas an empty later line still gets
        // its indent.
        row += (from == 0 ? (line.empty() ? "" : " ") : indent) + line + "\n";
        if (nl == std::string::npos)
            return row;
        from = nl + 1;
    }
}
