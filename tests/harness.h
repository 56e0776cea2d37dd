// Runs of the real program in temporary file areas, and what they wrote.
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "scratch.h"

struct run_result {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // error output
};

struct run_options {
    long file_size_limit = 0;  // other than 0: writes beyond it fail as on a full disk
    long open_files_limit = 0;  // other than 0: the most files the program may have open, its hard limit too
    int user = -1;             // a user id to run as, with that user's group (needs root)
    long kill_after_us = -1;   // 0 or more: SIGKILL the program this long after it started, if it runs still
    std::vector<std::string> env;      // NAME=value settings added to the program's environment
    std::vector<std::string> wrapper;  // a command that runs the program, given before it (strace ...)
};

// Runs the program in `cwd` with the given arguments. A file size limit other than 0
// makes writes beyond it fail as on a full disk.
run_result run_zorvane(const std::string& cwd, const std::vector<std::string>& args = {},
                       long file_size_limit = 0);
run_result run_zorvane(const std::string& cwd, const std::vector<std::string>& args, const run_options& opt);

// Runs any program the same way: `bin` is its path, `args` its arguments.
run_result run_program(const std::string& bin, const std::string& cwd, const std::vector<std::string>& args,
                       const run_options& opt = {});

// The environment setting that switches a sanitized program's leak check off, keeping
// every other check: the check at the program's end traces the program itself, which
// it cannot do under strace, and a kill in the middle of it leaves a broken report.
std::vector<std::string> without_leak_check();

// strace, which the tests that kill the program at a chosen call of it need.
extern const char* const strace;

// Options that run the program under strace, which counts its calls of the kinds
// `calls` (separated by commas) into the file `into`.
run_options counting_calls(const std::string& calls, const std::string& into);

// The number of calls of each kind that counting_calls wrote into `from`.
std::map<std::string, int> calls_counted(const std::string& from);

// Options that run the program under strace, which kills it as it enters its n-th call
// of one of the kinds `calls`.
run_options killed_at_call(const std::string& calls, int n);

// The user id of an unprivileged user to run the program as, when the tests run as
// root and such a user exists; -1 otherwise.
int unprivileged_user();

// The log's lines without line ends, with the start and end lines' clock fields cut
// off after "started at" / "ended at".
std::vector<std::string> log_lines(const std::string& path);

// What a run found: the log's lines after the reference date line ("~ Current date
// value: ...") and before the end line.
std::vector<std::string> log_findings(const std::string& path);

// The lines of a text, split at CR LF or LF.
std::vector<std::string> split_lines(const std::string& text);

// Lines of `all` that begin with `prefix`.
std::vector<std::string> lines_with(const std::vector<std::string>& all, const std::string& prefix);

// A board in a temporary directory, and the program run there as a sysop runs it.
struct board_run {
    temp_dir t;

    // Writes ZORVANE.CFG, a LOG line of ZORVANE.LOG with NEWLOG and then these lines,
    // dates the log on the reference day `ref`, and runs.
    run_result run(const std::string& cfg_lines, std::time_t ref = local_noon(2024, 3, 27));
    // The log's lines that begin with `prefix`.
    std::vector<std::string> logged(const std::string& prefix) const;
    std::string file(const std::string& rel) const { return read_file(t / rel); }
};

// What made_fixed puts in place of the time a list says it was made.
extern const char* const made_fixed_text;  // "Made YYYY-MM-DD HH:MM"

// A list (text or page) with its "Made YYYY-MM-DD HH:MM", the local minute its run
// started, replaced by made_fixed_text, so that a whole list can be compared. The run
// must have started between `before` and `after`, clock times the test read around it:
// the minute must be one from the minute before `before` to the minute after `after`.
// A list without that text, with it more than once, or with another minute fails the test.
std::string made_fixed(const std::string& list, std::time_t before, std::time_t after);

// A file's row in a text list, ended by "\n": the name padded to 12, a blank, the size
// (as the list writes it, "1,024") right-aligned in 7, a blank, the date, a blank and
// the description, whose further lines ("\n" between them) are indented to where it
// starts; a row without a description ends at the date. `mark` is '*' or ' ' in a
// master list that marks the new files, where it stands with a blank after it before
// the date; 0 in a list without that column.
std::string list_row(const std::string& name, const std::string& size, const std::string& date,
                     const std::string& desc, char mark = 0);
