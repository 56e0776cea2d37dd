/*
 * Converts host timestamps to local dates clamped to years 0 to 9999, and packs dates and times
 * into 16-bit DOS words.
 */
#include "dos/clock.h"

#include <time.h>

#include <cerrno>

namespace {

constexpr dos_datetime first_moment = {0, 1, 1, 0, 0, 0};
constexpr dos_datetime last_moment = {9999, 12, 31, 23, 59, 59};

}  // namespace

dos_datetime dos_local_time(std::time_t t)
{
    std::tm tm{};
    // The C library holds no year beyond what an int holds: such a time lies past one
    // end or the other.
    if (localtime_r(&t, &tm) == nullptr)
        return t < 0 ? first_moment : last_moment;
    // tm_year counts from 1900, so the limit is 8099; comparing before 1900 is added keeps the sum
    // from overflowing an int.
    if (tm.tm_year > last_moment.year - 1900)
        return last_moment;
    if (tm.tm_year < first_moment.year - 1900)
        return first_moment;
    dos_datetime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    return d;
}

void dos_sleep_ms(int ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    // A signal ends nanosleep early with the time left written back to t, so the loop sleeps only
    // the remainder.
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

std::int64_t dos_ms_now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

dos_datetime dos_now()
{
    return dos_local_time(dos_clock());
}

std::time_t dos_clock()
{
    return std::time(nullptr);
}

void put_two_digits(char* at, int n)
{
    n %= 100;
    at[0] = static_cast<char>('0' + n / 10);
    at[1] = static_cast<char>('0' + n % 10);
}

std::uint16_t pack_date(const dos_datetime& t)
{
    if (t.year < 1980)
        return (0 << 9) | (1 << 5) | 1;
    if (t.year > 2107)
        return (127 << 9) | (12 << 5) | 31;
    // 1995-03-14 gives 15 << 9 | 3 << 5 | 14, which is 0x1E6E.
    return static_cast<std::uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
}

std::uint16_t pack_time(const dos_datetime& t)
{
    // Odd seconds round down: 13:45:31 packs 13, 45 and 15 into 0x6DAF.
    return static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}
