// Message dates. The YYMMDD century rule is fixed (00-79 -> 2000-2079, 80-99 -> 1980-1999) so
// that a message date always reads back the same. Date patterns are letter runs in the manner of
// the common date-format notations, with quotes for literal text.
#include "standard/datefmt.hpp"

#include <array>
#include <climits>

#include <fmt/format.h>

#include "support/date.hpp"
#include "support/text.hpp"

namespace quorvane::standard {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

constexpr std::array<std::string_view, 7> kWeekdayNames = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

using support::is_ascii_digit;

// Callers pass two characters already checked as ASCII digits, so "07" gives 7 with no range
// check.
unsigned two_digits(std::string_view text) {
  return static_cast<unsigned>((text[0] - '0') * 10 + (text[1] - '0'));
}

void append_run(std::string& out, char letter, std::size_t length,
                std::chrono::year_month_day date) {
  const int year = static_cast<int>(date.year());
  const unsigned month = static_cast<unsigned>(date.month());
  const unsigned day = static_cast<unsigned>(date.day());
  // Clamps the run length so it fits the int that fmt takes as a dynamic width; the run still pads
  // to its full length.
  const int width = static_cast<int>(std::min<std::size_t>(length, INT_MAX));
  switch (letter) {
    case 'y':
      // "yy" keeps the last two digits of the year. The double modulo keeps a negative year in
      // 0..99: year -5 gives -5 % 100 = -5, then +100 and % 100 give 95.
      if (length == 2) {
        out += fmt::format("{:02}", (year % 100 + 100) % 100);
      } else {
        // Any other y run is a minimum width with zero padding. For 2024, "y" gives "2024" and
        // "yyyyy" gives "02024".
        out += fmt::format("{:0{}}", year, width);
      }
      return;
    case 'M':
      // One M writes the bare number and two write it zero-padded. Three write the short name
      // ("Mar") and four or more the full name. A month outside 1..12 falls back to the number so
      // the name table is never indexed out of range.
      if (length <= 2 || month < 1 || month > 12) {
        out += length == 1 ? fmt::format("{}", month) : fmt::format("{:02}", month);
      } else {
        const std::string_view name = kMonthNames[month - 1];
        out += length == 3 ? name.substr(0, 3) : name;
      }
      return;
    case 'd':
      out += length == 1 ? fmt::format("{}", day) : fmt::format("{:02}", day);
      return;
    case 'D':
      out += fmt::format("{:0{}}", support::day_of_year(date), width);
      return;
    case 'E': {
      // ISO encoding runs from 1 for Monday to 7 for Sunday, the table's order.
      const std::string_view name = kWeekdayNames[support::day_of_week(date).iso_encoding() - 1];
      out += length <= 3 ? name.substr(0, 3) : name;
      return;
    }
    default:
      // Letters that are not date parts, and punctuation, are copied as often as they repeat.
      out.append(length, letter);
  }
}

}  // namespace

std::optional<std::chrono::year_month_day> parse_yymmdd(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  for (const char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
  }
  const unsigned yy = two_digits(text.substr(0, 2));
  const unsigned mm = two_digits(text.substr(2, 2));
  const unsigned dd = two_digits(text.substr(4, 2));
  // 79 becomes 2079 and 80 becomes 1980.
  const int year = static_cast<int>(yy) + (yy <= 79 ? 2000 : 1900);
  return support::make_date(year, mm, dd);
}

std::string format_date(std::chrono::year_month_day date, std::string_view pattern) {
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\'') {
      // Outside a quoted text, "''" writes one quote.
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      // Literal text runs to the next quote, which is dropped; an unclosed quote copies the rest.
      const std::size_t close = pattern.find('\'', i + 1);
      const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
      out.append(pattern.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? pattern.size() : close + 1;
      continue;
    }
    // A run is the longest stretch of one repeated character, so "yyMMdd" gives three runs of two.
    std::size_t run_end = i + 1;
    while (run_end < pattern.size() && pattern[run_end] == c) ++run_end;
    append_run(out, c, run_end - i, date);
    i = run_end;
  }
  return out;
}

}  // namespace quorvane::standard
