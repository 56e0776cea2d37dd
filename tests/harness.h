// Temporary file areas and runs of the real program in them.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// A temporary directory, removed with everything in it at the end of the test.
struct temp_dir {
    std::string path;
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    std::string operator/(const std::string& rel) const { return path + "/" + rel; }
};

// Writes a file (and its directories), with an optional last-write time.
void write_file(const std::string& path, const std::string& bytes, std::time_t mtime = 0);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
void make_dir(const std::string& path);
void set_mtime(const std::string& path, std::time_t mtime);

// Local midnight plus noon of a calendar date, a safe time within that day.
std::time_t local_noon(int year, int month, int day);

// Text with every "\n" as CR LF, as DOS text files are written.
std::string crlf(const std::string& text);

struct run_result {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // error output
};

// Runs the program in `cwd` with the given arguments. A file size limit other than 0
// makes writes beyond it fail as on a full disk.
run_result run_zorvane(const std::string& cwd, const std::vector<std::string>& args = {},
                       long file_size_limit = 0);

// The log's lines without line ends, with the start and end lines' clock fields cut
// off after "started at" / "ended at".
std::vector<std::string> log_lines(const std::string& path);

// The lines of a text, split at CR LF or LF.
std::vector<std::string> split_lines(const std::string& text);

// Lines of `all` that begin with `prefix`.
std::vector<std::string> lines_with(const std::vector<std::string>& all, const std::string& prefix);
