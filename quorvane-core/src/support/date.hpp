// Calendar helpers on std::chrono::year_month_day for the years 0 to 9999 that the system
// writes: validity, checked day arithmetic (an out-of-range result is an error, never a wrapped
// date), day of week, day of year and the "YYYY-MM-DD" form.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace quorvane::support {

inline constexpr int kMinYear = 0;
inline constexpr int kMaxYear = 9999;

// An existing date in the years 0..9999.
bool is_valid_date(std::chrono::year_month_day date);

// The date for year, month and day, or none when no such date exists in the years 0..9999.
std::optional<std::chrono::year_month_day> make_date(int year, unsigned month, unsigned day);

// `date` plus `days` (which may be negative). Fails when `date` is not valid or the result
// falls outside the years 0..9999.
std::expected<std::chrono::year_month_day, std::string> add_days(std::chrono::year_month_day date,
                                                                 std::int64_t days);

// Day of week of a valid date (std::chrono::Monday ...).
std::chrono::weekday day_of_week(std::chrono::year_month_day date);
// 1 for 1 January .. 365 or 366 for 31 December; 0 for an invalid date.
unsigned day_of_year(std::chrono::year_month_day date);

// "YYYY-MM-DD" with the year zero-padded to four digits.
std::string format_iso_date(std::chrono::year_month_day date);

}  // namespace quorvane::support
