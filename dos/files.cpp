#include "dos/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "dos/clock.h"

int dos_file_date(const std::string& host_path, std::uint16_t& date)
{
    struct stat st;
    if (::stat(host_path.c_str(), &st) != 0)
        return errno;
    date = pack_date(dos_local_time(st.st_mtime));
    return 0;
}

std::string dos_error_text(int err)
{
    return std::strerror(err);
}
