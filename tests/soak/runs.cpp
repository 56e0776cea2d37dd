/*
 * Starts the program as a child process, times it, kills it when planned or hung, and turns what
 * it wrote into counts and faults. run_once handles the process and leaves the board's record as
 * it is; note_run then reads the log and error file of that name and updates the record under its
 * lock; run_until_stopped repeats the pair until the stop flag is set. Two runs of one name must
 * not overlap, since the error file is emptied at each start and read back after the end.
 */
#include "runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "dos/fd.h"

namespace {

// A run that takes longer than this is hung.
constexpr long watchdog_us = 60L * 1000 * 1000;

// Waits up to `us` for the process of `pidfd` to end; true when it ended.
bool ends_within(int pidfd, long us)
{
    // The deadline is fixed once and the time left worked out anew on each turn, so interrupted
    // waits do not add up. With 0 the time is already over, and the answer is false without a look
    // at the process.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        struct timespec ts = {static_cast<time_t>(left.count() / 1000000000),
                              static_cast<long>(left.count() % 1000000000)};
        struct pollfd p = {pidfd, POLLIN, 0};
        int n = ::ppoll(&p, 1, &ts, nullptr);
        // A pidfd turns readable when its process ends; 0 means the time ran out, which the next
        // turn finds.
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Lines of a text that are whole (a killed run may leave half a line), without
// their line ends.
std::vector<std::string> whole_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool starts(const std::string& line, const std::string& prefix, std::string& rest)
{
    if (line.compare(0, prefix.size(), prefix) != 0)
        return false;
    rest = line.substr(prefix.size());
    return true;
}

std::string how_it_ended(const run_end& end)
{
    if (WIFSIGNALED(end.status))
        return "died of signal " + std::to_string(WTERMSIG(end.status)) + " (" + strsignal(WTERMSIG(end.status)) + ")";
    return "exited with status " + std::to_string(WEXITSTATUS(end.status));
}

void run_until_stopped(board& b, const std::string& name, std::uint64_t seed, bool back_to_back)
{
    rng r(seed);
    while (!b.stop) {
        if (!back_to_back)
            std::this_thread::sleep_for(std::chrono::microseconds(below(r, 2 * b.typical_run_us + 1)));
        // The stop may have come during the pause; without this second look another run would
        // start after it.
        if (b.stop)
            break;
        long kill_after = below(r, 4) == 0 ? static_cast<long>(below(r, b.typical_run_us + 1)) : -1;
        run_end end;
        if (int err = run_once(b, name, kill_after, end); err != 0) {
            std::lock_guard<std::mutex> hold(b.record);
            b.runs.faults.push_back("the program could not be run: " + std::string(std::strerror(err)));
            return;
        }
        note_run(b, name, end);
        // Only a run that ended well by itself counts, as a killed one would pull the length down.
        // From 40000 us, a run of 80000 gives (120000 + 80000) / 4 = 50000.
        if (!end.killed && !end.hung && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0)
            b.typical_run_us = (3 * b.typical_run_us + end.us) / 4;
    }
}

}  // namespace

int run_once(const board& b, const std::string& name, long kill_after_us, run_end& end)
{
    // All the child needs is made before the fork: a child of a threaded process may
    // only make calls that take no lock until it has exec'd.
    std::string errors = b.root + "/" + errors_of(name);
    std::string config = config_of(name);
    std::vector<char*> argv = {const_cast<char*>(b.program.c_str()), config.data(), nullptr};
    end = run_end{};
    end.kill_planned = kill_after_us >= 0;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid < 0)
        return errno;
    if (pid == 0) {
        // The copies made by dup2 stay open across execv while these two close. When a step fails
        // the child ends with 127, which the caller sees as an ordinary exit status, not as an
        // error of run_once.
        int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (null < 0 || err < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(b.root.c_str()) != 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The child is not reaped before the kill, so its pid names no other process.
    // By the system call: the C library's header declares it without C linkage.
    unique_fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    // Without a pidfd the end cannot be waited for, so `ended` stays false and the child is killed
    // and reaped before the error is returned.
    int err = pidfd.open() ? 0 : errno;
    bool ended = err == 0 && ends_within(pidfd.fd, end.kill_planned ? kill_after_us : watchdog_us);
    if (!ended)
        ::kill(pid, SIGKILL);
    while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
    }
    end.us = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    // The signal may come after the child has ended but before it is reaped; the child then keeps
    // its own status, and a planned kill has missed.
    bool by_kill = !ended && WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGKILL;
    end.killed = by_kill && end.kill_planned;
    end.hung = by_kill && !end.kill_planned;
    return err;
}

void note_run(board& b, const std::string& name, const run_end& end)
{
    std::string log, errors;
    read_all(b.root + "/" + log_of(name), log);
    read_all(b.root + "/" + errors_of(name), errors);
    // Taken after the files are read, so that slow reading does not hold up the others.
    std::lock_guard<std::mutex> hold(b.record);
    run_record& runs = b.runs;
    long number = ++runs.started;
    std::string label = "run " + std::to_string(number) + " (" + config_of(name) + ")";
    std::string rest;
    for (const std::string& line : whole_lines(log)) {
        if (starts(line, "% Duplicate description removed: ", rest))
            runs.dupes_removed.insert(rest);
        else if (starts(line, "* Missing file: ", rest))
            runs.dropped_missing.emplace(rest, label);
        else if (starts(line, "# Writing ", rest))
            ++runs.put_in_place;
        else if (starts(line, "! ", rest))
            ++runs.said[kind_of(line)];
    }
    for (const std::string& line : whole_lines(errors))
        ++runs.said["error output: " + kind_of(line)];
    if (end.killed)
        ++runs.killed;
    else if (end.kill_planned)
        ++runs.outlived;
    // Asked first: a hung run also died of SIGKILL and would else be reported as a crash.
    if (end.hung)
        runs.faults.push_back(label + " ran for more than a minute and was killed");
    else if (!end.killed && !(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0))
        runs.faults.push_back(label + " " + how_it_ended(end));
}

void runs_back_to_back(board& b, const std::string& name, std::uint64_t seed)
{
    run_until_stopped(b, name, seed, true);
}

void runs_at_random(board& b, const std::string& name, std::uint64_t seed)
{
    run_until_stopped(b, name, seed, false);
}
