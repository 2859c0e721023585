/*
 * Tests parse_yymmdd and format_date against tables of expected results. For parsing, six ASCII
 * digits are read as year, month and day. Years 00 to 79 fall in the 2000s and 80 to 99 in the
 * 1900s. Impossible dates, other lengths and any non-digit byte all give nullopt. For formatting,
 * runs of y, M, d, D and E expand by their run length, quotes mark literal text, and other
 * characters copy through.
 */
#include "standard/datefmt.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane::standard {
namespace {

using namespace std::chrono;

// Builds the date without checking it, so each expected value must itself be a real date.
constexpr year_month_day ymd(int y, unsigned m, unsigned d) {
  return year_month_day{year{y}, month{m}, day{d}};
}

TEST(ParseYymmdd, AppliesTheCenturyRule) {
  struct Case {
    std::string text;
    std::optional<year_month_day> date;
  };
  // The 79 and 80 cases pin the century cut. 250229 fails because 2025 is not a leap year, while
  // 2000, 2024 and 1996 are.
  const Case cases[] = {
      {"250307", ymd(2025, 3, 7)},
      {"000229", ymd(2000, 2, 29)},
      {"790101", ymd(2079, 1, 1)},
      {"791231", ymd(2079, 12, 31)},
      {"800101", ymd(1980, 1, 1)},
      {"991231", ymd(1999, 12, 31)},
      {"240229", ymd(2024, 2, 29)},
      {"250229", std::nullopt},
      {"960229", ymd(1996, 2, 29)},
      {"250431", std::nullopt},
      {"251301", std::nullopt},
      {"250100", std::nullopt},
      {"250001", std::nullopt},
      {"250132", std::nullopt},
      {"25013", std::nullopt},
      {"2501010", std::nullopt},
      {"25-101", std::nullopt},
      {" 250101", std::nullopt},
      {"250101 ", std::nullopt},
      {"+50101", std::nullopt},
      {"", std::nullopt},
      {"\xD9\xA2\xD9\xA5\xD9\xA0", std::nullopt},  // Arabic-Indic digits: six bytes, not digits
  };
  for (const auto& c : cases) EXPECT_EQ(parse_yymmdd(c.text), c.date) << c.text;
}

TEST(FormatDate, WritesEveryLetterRun) {
  const year_month_day friday = ymd(2025, 3, 7);
  struct Case {
    const char* pattern;
    const char* text;
  };
  // Run length picks the form: yy gives two digits, y or yyy the full year, and yyyyy pads to
  // five. M gives one digit, MMM the abbreviation and MMMM the full name. D is the day of the
  // year: for 7 March 2025, 31+28+7 = 66.
  const Case cases[] = {
      {"yyMMdd", "250307"},
      {"MMdd", "0307"},
      {"yyyy-MM-dd", "2025-03-07"},
      {"dd MMM yyyy", "07 Mar 2025"},
      {"y", "2025"},
      {"yyy", "2025"},
      {"yyyyy", "02025"},
      {"M", "3"},
      {"MMMM", "March"},
      {"MMMMM", "March"},
      {"d", "7"},
      {"ddd", "07"},
      {"D", "66"},
      {"DDDD", "0066"},
      {"E", "Fri"},
      {"EEE", "Fri"},
      {"EEEE", "Friday"},
      {"", ""},
      {"HH:mm x", "HH:mm x"},
      {"d/M/yy", "7/3/25"},
      {"\xC3\xA9yy", "\xC3\xA9" "25"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_date(friday, c.pattern), c.text) << c.pattern;
  EXPECT_EQ(format_date(ymd(2005, 12, 25), "yy"), "05");
  EXPECT_EQ(format_date(ymd(2025, 1, 1), "DDD"), "001");
  EXPECT_EQ(format_date(ymd(2024, 12, 31), "D"), "366");
  EXPECT_EQ(format_date(ymd(2025, 3, 9), "EEEE d MMMM"), "Sunday 9 March");
  // Year 987 shows yyyy padding to four digits while yy keeps the last two.
  EXPECT_EQ(format_date(ymd(987, 5, 1), "yyyy yy"), "0987 87");
}

TEST(FormatDate, QuotesMarkLiteralText) {
  const year_month_day friday = ymd(2025, 3, 7);
  struct Case {
    const char* pattern;
    const char* text;
  };
  // Two adjacent quotes write one quote. A lone quote opens a literal that runs to the next quote
  // or to the end.
  const Case cases[] = {
      {"''yy''", "'25'"},
      {"'yyMMdd'", "yyMMdd"},
      {"EEEE 'the' d", "Friday the 7"},
      {"'day' D", "day 66"},
      {"yy'", "25"},               // a quote as the last character writes nothing
      {"yy'MM dd", "25MM dd"},     // an unclosed quote copies the rest
      {"'it''s' d", "its 7"},      // the literal ends at the next quote
      {"'''d", "'d"},              // two quotes write one, the third opens a literal
      {"''", "'"},
      {"'", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(format_date(friday, c.pattern), c.text) << c.pattern;
}

}  // namespace
}  // namespace quorvane::standard
