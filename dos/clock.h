// The DOS date and time services: the local clock and the packed date and time words.
#pragma once

#include <cstdint>
#include <ctime>

struct dos_datetime {
    int year = 1980;  // full year
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Waits `ms` milliseconds.
void dos_sleep_ms(int ms);

// Milliseconds on a clock that only goes forward, for measuring waits.
std::int64_t dos_ms_now();

// The local date and time now.
dos_datetime dos_now();

// The host's clock now, as a timestamp.
std::time_t dos_clock();

// The local date and time of a host timestamp, from 0000-01-01 00:00:00 to
// 9999-12-31 23:59:59: a time before the first is the first, one after the last the
// last. No date then wraps, and every one shows as YYYY-MM-DD.
dos_datetime dos_local_time(std::time_t t);

// Writes n, 0 to 99, as two digits at `at` (a larger n as its last two).
void put_two_digits(char* at, int n);

// Year - 1980 in bits 15..9, month in 8..5, day in 4..0. Years before 1980 give
// 1 January 1980 and years after 2107 give 31 December 2107: the word holds no more.
std::uint16_t pack_date(const dos_datetime& t);

// Hours in bits 15..11, minutes in 10..5, seconds / 2 in 4..0.
std::uint16_t pack_time(const dos_datetime& t);
