// Calendar dates as the file lists use them: year * 10000 + month * 100 + day, in the
// proleptic Gregorian calendar, with real days (not the packed date's 32-day months).
#pragma once

#include <cstdint>
#include <string>

// The date of a packed DOS date.
std::int32_t ymd_of_packed(std::uint16_t packed);

// The date `days` calendar days before `ymd`.
std::int32_t days_before(std::int32_t ymd, std::int32_t days);

// Appends the date as YYYY-MM-DD.
void append_ymd(std::string& out, std::int32_t ymd);
