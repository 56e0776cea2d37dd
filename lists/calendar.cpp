/*
 * Converts dates between the packed DOS form, one decimal number and text. Going back some days
 * passes through a serial day count: the days come off the number, and the inverse makes a date
 * again. Month ends and leap years thus need no case of their own.
 */
#include "lists/calendar.h"

#include <charconv>

#include "dos/clock.h"

namespace {

// Days from 1 March of the year 0 on: a year then ends with the leap day, and the
// length of a month depends on nothing else.
std::int64_t day_number(std::int64_t y, std::int64_t m, std::int64_t d)
{
    if (m <= 2)
        --y;
    // Division truncates toward zero, so a year below zero is shifted first: yoe then stays within
    // 0 to 399.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    // The days before the month, counted from March: 0, 31, 61, 92 and so on.
    std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

std::int32_t ymd_of_day_number(std::int64_t z)
{
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing: the era's last day, 146096, gives 145999 / 365 =
    // 399, not 400.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return static_cast<std::int32_t>(y * 10000 + m * 100 + d);
}


}  // namespace

std::int32_t ymd_of_packed(std::uint16_t packed)
{
    return (1980 + (packed >> 9)) * 10000 + ((packed >> 5) & 15) * 100 + (packed & 31);
}

std::int32_t days_before(std::int32_t ymd, std::int32_t days)
{
    // 20240301 less 1 day gives 20240229.
    return ymd_of_day_number(day_number(ymd / 10000, ymd / 100 % 100, ymd % 100) - days);
}

size_t format_ymd(char* text, std::int32_t ymd)
{
    int year = ymd / 10000;
    int month_day = ymd - year * 10000;
    int month = month_day / 100;
    char* p = text;
    if (year >= 0 && year <= 9999) {
        put_two_digits(p, year / 100);
        put_two_digits(p + 2, year % 100);
        p += 4;
    } else {
        // The year takes at most 7 characters, month and day 6 more: 13 of the 16.
        p = std::to_chars(p, text + ymd_chars, year).ptr;
    }
    p[0] = '-';
    put_two_digits(p + 1, month);
    p[3] = '-';
    put_two_digits(p + 4, month_day - month * 100);
    return static_cast<size_t>(p + 6 - text);
}

void append_ymd(std::string& out, std::int32_t ymd)
{
    char text[ymd_chars];
    out.append(text, format_ymd(text, ymd));
}
