// Temporary directories and the files in them, for the tests and the fuzz targets.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// A temporary directory, removed with everything in it at the end of the test.
struct temp_dir {
    std::string path;
    temp_dir();
    explicit temp_dir(const std::string& parent);  // made in that directory, not the usual one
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
// The names in a directory, hidden ones too, in byte order.
std::vector<std::string> names_in(const std::string& dir);
// Those of them that begin with a dot.
std::vector<std::string> hidden_in(const std::string& dir);

// Local midnight plus noon of a calendar date, a safe time within that day.
std::time_t local_noon(int year, int month, int day);

// Text with every "\n" as CR LF, as DOS text files are written.
std::string crlf(const std::string& text);

// A number as the file lists write it, a comma between each three digits.
std::string grouped(std::uint64_t n);
