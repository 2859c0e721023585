// Date arithmetic goes through day counts (sys_days) and checks the range before converting
// back, because year_month_day silently produces wrapped or invalid dates on overflow.
#include "support/date.hpp"

#include <fmt/format.h>

namespace quorvane::support {

namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

// The count of days since 1970-01-01, negative before it, so that date arithmetic and range checks
// are plain int64 comparisons.
constexpr std::int64_t day_number(year_month_day date) {
  return sys_days{date}.time_since_epoch().count();
}

// The inclusive bounds for add_days, the day numbers of 0000-01-01 and 9999-12-31, fixed at
// compile time.
constexpr std::int64_t kFirstDay = day_number(std::chrono::year{kMinYear} / 1 / 1);
constexpr std::int64_t kLastDay = day_number(std::chrono::year{kMaxYear} / 12 / 31);

}  // namespace

bool is_valid_date(year_month_day date) {
  const int year = static_cast<int>(date.year());
  return date.ok() && year >= kMinYear && year <= kMaxYear;
}

std::optional<year_month_day> make_date(int year, unsigned month, unsigned day) {
  // Out-of-range month and day values are refused before construction; ok() then rejects days that
  // do not exist, such as 31 April or 29 February in a common year.
  if (year < kMinYear || year > kMaxYear || month > 12 || day > 31) return std::nullopt;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                            std::chrono::day{day}};
  if (!date.ok()) return std::nullopt;
  return date;
}

// For example, 9999-12-30 plus 2: start is kLastDay - 1, so the room above it is 1, and 2 > 1
// gives the error.
std::expected<year_month_day, std::string> add_days(year_month_day date, std::int64_t days) {
  if (!is_valid_date(date)) {
    return std::unexpected(fmt::format("{} is not a valid date", format_iso_date(date)));
  }
  const std::int64_t start = day_number(date);
  // Compare against the distance to each end so that the sum itself never overflows.
  if (days > kLastDay - start || days < kFirstDay - start) {
    return std::unexpected(fmt::format("{} plus {} days is outside the years {} to {}",
                                       format_iso_date(date), days, kMinYear, kMaxYear));
  }
  return year_month_day{sys_days{std::chrono::days{start + days}}};
}

std::chrono::weekday day_of_week(year_month_day date) { return std::chrono::weekday{sys_days{date}}; }

unsigned day_of_year(year_month_day date) {
  if (!date.ok()) return 0;
  // 1 March 2024 is 60 days after 1 January, so the answer is 61.
  const auto first = sys_days{date.year() / std::chrono::January / 1};
  return static_cast<unsigned>((sys_days{date} - first).count() + 1);
}

// Year 5 is written "0005".
std::string format_iso_date(year_month_day date) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

}  // namespace quorvane::support
