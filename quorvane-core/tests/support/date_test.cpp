/*
 * Checks the date helpers built on std::chrono::year_month_day, which accept only years 0 through
 * 9999. Validity and construction come first, then add_days with its results and error texts, then
 * day_of_week, day_of_year and ISO output. Expected values are fixed literals, and add_days
 * failures are compared by message where one is given.
 */
#include "support/date.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace quorvane::support {
namespace {

using namespace std::chrono;

// Builds the date with no check at all, so tests can hand impossible dates such as 2025-02-30 to
// the functions under test.
constexpr year_month_day ymd(int y, unsigned m, unsigned d) {
  return year_month_day{year{y}, month{m}, day{d}};
}

TEST(Date, ValidityCoversTheYearsZeroTo9999) {
  EXPECT_TRUE(is_valid_date(ymd(2024, 2, 29)));
  EXPECT_TRUE(is_valid_date(ymd(0, 1, 1)));
  EXPECT_TRUE(is_valid_date(ymd(9999, 12, 31)));
  EXPECT_FALSE(is_valid_date(ymd(2025, 2, 29)));
  EXPECT_FALSE(is_valid_date(ymd(2025, 4, 31)));
  EXPECT_FALSE(is_valid_date(ymd(2025, 13, 1)));
  EXPECT_FALSE(is_valid_date(ymd(-1, 12, 31)));
  EXPECT_FALSE(is_valid_date(ymd(10000, 1, 1)));

  EXPECT_EQ(make_date(2000, 2, 29), ymd(2000, 2, 29));
  EXPECT_EQ(make_date(1900, 2, 29), std::nullopt);
  EXPECT_EQ(make_date(2025, 0, 1), std::nullopt);
  EXPECT_EQ(make_date(2025, 1, 0), std::nullopt);
  EXPECT_EQ(make_date(2025, 1, 32), std::nullopt);
  EXPECT_EQ(make_date(10000, 1, 1), std::nullopt);
  // 257 taken modulo 256 would be 1, a valid January, so nullopt here shows the month is checked
  // at its full width.
  EXPECT_EQ(make_date(2025, 256 + 1, 1), std::nullopt);  // no wrap of month or day
}

TEST(Date, AddDaysCrossesMonthsYearsAndLeapDays) {
  struct Case {
    year_month_day start;
    std::int64_t days;
    year_month_day result;
  };
  const Case cases[] = {
      {ymd(2025, 1, 31), 1, ymd(2025, 2, 1)},
      {ymd(2024, 2, 28), 1, ymd(2024, 2, 29)},
      {ymd(2025, 2, 28), 1, ymd(2025, 3, 1)},
      {ymd(2025, 1, 1), -1, ymd(2024, 12, 31)},
      {ymd(2025, 3, 7), 0, ymd(2025, 3, 7)},
      {ymd(2000, 1, 1), 366, ymd(2001, 1, 1)},
      {ymd(9999, 12, 30), 1, ymd(9999, 12, 31)},
      {ymd(0, 1, 2), -1, ymd(0, 1, 1)},
      {ymd(0, 1, 1), 3652424, ymd(9999, 12, 31)},
  };
  for (const auto& c : cases) {
    const auto result = add_days(c.start, c.days);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, c.result) << format_iso_date(c.start) << " + " << c.days;
  }
}

TEST(Date, AddDaysOutsideTheRangeIsAnErrorNotAWrappedDate) {
  EXPECT_EQ(add_days(ymd(9999, 12, 31), 1).error(),
            "9999-12-31 plus 1 days is outside the years 0 to 9999");
  EXPECT_EQ(add_days(ymd(0, 1, 1), -1).error(),
            "0000-01-01 plus -1 days is outside the years 0 to 9999");
  // The extreme day counts must give an error rather than an overflowed or wrapped date; only the
  // failure is checked, not its message.
  EXPECT_FALSE(add_days(ymd(2025, 1, 1), std::numeric_limits<std::int64_t>::max()).has_value());
  EXPECT_FALSE(add_days(ymd(2025, 1, 1), std::numeric_limits<std::int64_t>::min()).has_value());
  EXPECT_EQ(add_days(ymd(2025, 2, 30), 1).error(), "2025-02-30 is not a valid date");
}

TEST(Date, DayOfWeekAndDayOfYear) {
  EXPECT_EQ(day_of_week(ymd(2025, 3, 7)), Friday);
  EXPECT_EQ(day_of_week(ymd(2000, 1, 1)), Saturday);
  EXPECT_EQ(day_of_week(ymd(0, 1, 1)), Saturday);
  EXPECT_EQ(day_of_year(ymd(2025, 1, 1)), 1u);
  EXPECT_EQ(day_of_year(ymd(2025, 3, 7)), 66u);
  EXPECT_EQ(day_of_year(ymd(2024, 12, 31)), 366u);
  EXPECT_EQ(day_of_year(ymd(2025, 12, 31)), 365u);
  // An invalid date gives 0, which no real date has, since the count starts at 1.
  EXPECT_EQ(day_of_year(ymd(2025, 2, 30)), 0u);
}

TEST(Date, WritesIsoForm) {
  EXPECT_EQ(format_iso_date(ymd(2025, 3, 7)), "2025-03-07");
  EXPECT_EQ(format_iso_date(ymd(987, 12, 31)), "0987-12-31");
  EXPECT_EQ(format_iso_date(ymd(0, 1, 1)), "0000-01-01");
}

}  // namespace
}  // namespace quorvane::support
