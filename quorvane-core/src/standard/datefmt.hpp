// Message dates: reading YYMMDD with the fixed century rule (00-79 -> 20xx, 80-99 -> 19xx) and
// writing a date with a pattern of letter runs (yyMMdd, dd MMM yyyy, 'literal' text ...).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::standard {

// Exactly six ASCII digits forming an existing date; no trimming.
std::optional<std::chrono::year_month_day> parse_yymmdd(std::string_view text);

// Writes the date with a pattern: runs of y, M, d, D and E are date parts, text in single
// quotes is copied ('' writes one quote), every other character is copied as written.
std::string format_date(std::chrono::year_month_day date, std::string_view pattern);

}  // namespace quorvane::standard
