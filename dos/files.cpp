#include "dos/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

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
    if (err == text_cut_short)
        return "text goes on after a Ctrl-Z";
    return std::strerror(err);
}
