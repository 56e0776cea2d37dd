#include "dos/clock.h"

dos_datetime dos_local_time(std::time_t t)
{
    std::tm tm{};
    dos_datetime d;
    if (localtime_r(&t, &tm) == nullptr)
        return d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    return d;
}

dos_datetime dos_now()
{
    return dos_local_time(std::time(nullptr));
}

std::uint16_t pack_date(const dos_datetime& t)
{
    if (t.year < 1980)
        return (0 << 9) | (1 << 5) | 1;
    if (t.year > 2107)
        return (127 << 9) | (12 << 5) | 31;
    return static_cast<std::uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
}

std::uint16_t pack_time(const dos_datetime& t)
{
    return static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}
