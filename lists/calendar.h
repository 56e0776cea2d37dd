// Calendar dates as the file lists use them: year * 10000 + month * 100 + day, in the
// proleptic Gregorian calendar, with real days (not the packed date's 32-day months).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The date of a packed DOS date.
std::int32_t ymd_of_packed(std::uint16_t packed);

// The date `days` calendar days before `ymd`.
std::int32_t days_before(std::int32_t ymd, std::int32_t days);

// The most characters a date takes as YYYY-MM-DD: a year of the 32-bit range takes 7.
constexpr size_t ymd_chars = 16;

// Writes the date as YYYY-MM-DD to `text`, which holds ymd_chars; returns how many.
// A list's lines are made of such short pieces, each put in with one growth of the line.
size_t format_ymd(char* text, std::int32_t ymd);

// Appends the date as YYYY-MM-DD.
void append_ymd(std::string& out, std::int32_t ymd);
