/*
 * Answers for single paths and turns error numbers and library messages into text fit for a log
 * line.
 */
#include "dos/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "dos/clock.h"
#include "dos/path.h"
#include "dos/text_file.h"

int dos_file_date(const std::string& host_path, std::uint16_t& date)
{
    if (!host_can_name(host_path))
        return EINVAL;
    struct stat st;
    if (::stat(host_path.c_str(), &st) != 0)
        return errno;
    date = pack_date(dos_local_time(st.st_mtime));
    return 0;
}

std::string dos_error_text(int err)
{
    // Tested first, as this code is the program's own and `strerror` has no text for it.
    if (err == text_cut_short)
        return "text goes on after a Ctrl-Z";
    return library_text(std::strerror(err));
}

std::string library_text(const char* text)
{
    std::string_view t = text;
    size_t end = t.find_last_not_of(" \t\r\n");
    // A text of blanks alone finds no end and gives an empty string.
    return std::string(t.substr(0, end == std::string_view::npos ? 0 : end + 1));
}
