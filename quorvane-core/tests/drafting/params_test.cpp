/*
 * Checks how drafting parameters turn a row number into text. Number and date parameters compute
 * their value from the row in one step, while list and CSV-file parameters index their values and
 * apply an end-of-data rule. Every failure comes back as a ParamError whose display text the tests
 * compare. A ParameterSet is passed to every lookup: it holds the current row that
 * advance_parameter_row and advance_parameter_rows move, and it keeps each file column it reads in
 * its columns member. Small helpers build one Parameter per kind with short default names, and the
 * file tests write their CSV files into a temporary folder owned by a fixture.
 */
#include "drafting/params.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "temp_folder.hpp"

namespace quorvane::drafting {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using workspace::DateParameter;
using workspace::FileParameter;
using workspace::ListParameter;
using workspace::NumberParameter;
using workspace::OnEnd;
using workspace::Parameter;

// The largest row, used to show that values are computed from the row directly and that 64-bit
// products wrap rather than fail.
constexpr std::uint64_t kMaxRow = std::numeric_limits<std::uint64_t>::max();

Parameter number(std::int64_t start, std::int64_t increment, std::uint8_t pad) {
  return {"N", NumberParameter{start, increment, pad}};
}
Parameter date(year_month_day start, std::int64_t increment, std::string format = "") {
  return {"D", DateParameter{start, increment, std::move(format)}};
}
Parameter list(std::vector<std::string> values, OnEnd on_end, std::string name = "L") {
  return {std::move(name), ListParameter{std::move(values), on_end}};
}
// The path is stored in its string form.
Parameter file(const fs::path& path, std::string column, OnEnd on_end, std::string name = "F") {
  return {std::move(name), FileParameter{path.string(), std::move(column), on_end}};
}

// The value's text, or the display text of its error.
std::string shown(ParameterSet& set, const Parameter& parameter, std::uint64_t row) {
  // Prefixing "error: " to the display text lets one string comparison check both a successful
  // value and the exact error message.
  auto value = parameter_value(set, parameter, row);
  return value ? *value : "error: " + param_error_display(value.error());
}

class FileParameterTest : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& bytes) {
    return temp_.write(name, bytes);
  }

  // temp_ is declared before folder_, so it is built first; folder_ reads its path while being
  // initialised and depends on that order.
  test_support::TempFolder temp_{"quorvane-params"};
  const fs::path folder_ = temp_.path();
};

// The value is start plus row times increment, left-padded with zeros to pad characters. For
// example, number(1001, 1, 6) at row 2 gives 1003, written 001003. The sign counts toward the
// width, so -5 with pad 4 is -005, and a longer number such as 123456 is never cut.
TEST(NumberParameter, WritesStartPlusRowTimesIncrementWithPadding) {
  struct Case {
    Parameter parameter;
    std::uint64_t row;
    const char* expected;
  } cases[] = {
      {number(1001, 1, 6), 0, "001001"},
      {number(1001, 1, 6), 1, "001002"},
      {number(1001, 1, 6), 2, "001003"},
      {number(7, 0, 4), 0, "0007"},
      {number(-5, 0, 4), 0, "-005"},
      {number(123456, 0, 4), 0, "123456"},
      {number(10, -3, 0), 5, "-5"},
      // 64-bit wrap-around, in both directions and for the largest row.
      {number(std::numeric_limits<std::int64_t>::max(), 1, 0), 1, "-9223372036854775808"},
      {number(std::numeric_limits<std::int64_t>::min(), -1, 0), 1, "9223372036854775807"},
      {number(0, 2, 0), kMaxRow, "-2"},
      {number(5, -1, 0), kMaxRow, "6"},
  };
  // One set is reused for every case; the expected values depend only on the parameter and the
  // row.
  ParameterSet set;
  for (const Case& c : cases) {
    // For the wrapped cases, 0 plus (2^64 - 1) times 2 is -2 modulo 2^64, and 5 minus (2^64 - 1)
    // is 6.
    EXPECT_EQ(shown(set, c.parameter, c.row), c.expected) << c.row;
  }
  // A pad of 255, the largest a uint8_t holds, still yields 255 zeros for the value 0.
  EXPECT_EQ(shown(set, number(0, 0, 255), 0), std::string(255, '0'));
}

// With no format the date is written as two-digit year, month and day. Stepping back 366 days from
// 2025-03-01 lands on 2024-02-29, since the year before that date has 365 days and 2024 is a leap
// year. Row 31 with dd/MM/yyyy gives 1 April. An increment of 0 keeps the start even at the
// largest row.
TEST(DateParameter, StepsByDaysAndWritesTheFormat) {
  const year_month_day march1{2025y, March, 1d};
  struct Case {
    Parameter parameter;
    std::uint64_t row;
    const char* expected;
  } cases[] = {
      {date(march1, 1), 0, "250301"},
      {date(march1, 1), 1, "250302"},
      {date(march1, 7), 1, "250308"},
      {date(march1, -1), 1, "250228"},
      {date(march1, -1), 366, "240229"},
      {date(march1, 1, "dd/MM/yyyy"), 31, "01/04/2025"},
      {date(march1, 0), kMaxRow, "250301"},
  };
  ParameterSet set;
  for (const Case& c : cases) {
    EXPECT_EQ(shown(set, c.parameter, c.row), c.expected) << c.row;
  }
}

// The message gives the start and the day offset. When row times increment does not fit 64 bits,
// it gives both factors instead, as in 18446744073709551615 times 2.
TEST(DateParameter, LeavingTheCalendarIsAParameterError) {
  ParameterSet set;
  EXPECT_EQ(shown(set, date(year_month_day{9999y, December, 31d}, 1), 1),
            "error: parameter \"D\": 9999-12-31 plus 1 days is outside the years 0 to 9999");
  EXPECT_EQ(shown(set, date(year_month_day{0y, January, 1d}, -1), 1),
            "error: parameter \"D\": 0000-01-01 plus -1 days is outside the years 0 to 9999");
  // The day count itself overflows 64 bits.
  EXPECT_EQ(shown(set, date(year_month_day{2025y, March, 1d}, 2), kMaxRow),
            "error: parameter \"D\": 2025-03-01 plus 18446744073709551615 times 2 days is outside "
            "the years 0 to 9999");
  // A start that is no real calendar day, 30 February, is also reported with the Param kind rather
  // than giving a value.
  auto bad = parameter_value(set, date(year_month_day{2025y, February, 30d}, 1), 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, ParamErrorKind::Param);
}

struct RuleCase {
  OnEnd on_end;
  // Rows 0, 1, n-1, n, n+1 of the values a, b, c; "" marks NoMoreData.
  std::array<const char*, 5> expected;
};

// With three values, row n is 3. Repeat wraps to the first value, ContinueWithLast keeps giving c,
// and Stop reports NoMoreData from row 3 on.
const RuleCase kRuleCases[] = {
    {OnEnd::Repeat, {"a", "b", "c", "a", "b"}},
    {OnEnd::ContinueWithLast, {"a", "b", "c", "c", "c"}},
    {OnEnd::Stop, {"a", "b", "c", "", ""}},
};
constexpr std::uint64_t kRuleRows[] = {0, 1, 2, 3, 4};

// Checks each of the five rows against the case. An ended row must carry exactly a NoMoreData
// error with the parameter's name and empty detail, and its display text must be the plain
// no-more-data sentence, without the parameter prefix other errors carry.
void expect_rule(ParameterSet& set, const Parameter& parameter, const RuleCase& c) {
  for (std::size_t i = 0; i < 5; ++i) {
    auto value = parameter_value(set, parameter, kRuleRows[i]);
    if (*c.expected[i] == '\0') {
      ASSERT_FALSE(value) << "row " << kRuleRows[i];
      EXPECT_EQ(value.error(), (ParamError{ParamErrorKind::NoMoreData, parameter.name, {}}));
      EXPECT_EQ(param_error_display(value.error()),
                "no more data for parameter \"" + parameter.name + "\"");
    } else {
      ASSERT_TRUE(value) << "row " << kRuleRows[i];
      EXPECT_EQ(*value, c.expected[i]) << "row " << kRuleRows[i];
    }
  }
}

TEST(ListParameter, EndOfDataRulesOverRows) {
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(static_cast<int>(c.on_end));
    ParameterSet set;
    expect_rule(set, list({"a", "b", "c"}, c.on_end), c);
  }
}

TEST(ListParameter, LargestRowIsAnsweredDirectly) {
  ParameterSet set;
  // 2^64 - 1 is divisible by 3.
  EXPECT_EQ(shown(set, list({"a", "b", "c"}, OnEnd::Repeat), kMaxRow), "a");
  // ContinueWithLast gives the last value and Stop the end-of-data error at the largest row too.
  EXPECT_EQ(shown(set, list({"a", "b", "c"}, OnEnd::ContinueWithLast), kMaxRow), "c");
  EXPECT_EQ(shown(set, list({"a", "b", "c"}, OnEnd::Stop), kMaxRow),
            "error: no more data for parameter \"L\"");
}

// An empty list is a has-no-values Param error under every rule, so even Repeat and
// ContinueWithLast never yield a value from it.
TEST(ListParameter, NoValuesIsAnErrorWhateverTheRule) {
  ParameterSet set;
  for (OnEnd on_end : {OnEnd::Repeat, OnEnd::Stop, OnEnd::ContinueWithLast}) {
    EXPECT_EQ(shown(set, list({}, on_end), 0), "error: parameter \"L\": has no values");
  }
}

// Each advance moves the set's row. The repeating list and the empty Stop list do not end the run,
// since an empty list's error is not NoMoreData. The three-value Stop list S has no value at row
// 3, so the third advance fails naming S, while the row still becomes 3.
TEST(AdvanceParameterRow, StopListEndsTheRunAfterItsLastValue) {
  ParameterSet set = parameter_set_new({list({"x"}, OnEnd::Repeat, "R"),
                                        list({}, OnEnd::Stop, "Empty"),
                                        list({"a", "b", "c"}, OnEnd::Stop, "S")});
  EXPECT_TRUE(advance_parameter_row(set));
  EXPECT_TRUE(advance_parameter_row(set));
  auto third = advance_parameter_row(set);
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error(), (ParamError{ParamErrorKind::NoMoreData, "S", {}}));
  EXPECT_EQ(set.row, 3u);
}

// Counts 5, 6 and 40 reach past the end of the five-value Stop list. The jump must then return the
// same NoMoreData report as the last single step, land on the same row, and make every parameter
// give the same text there.
TEST(AdvanceParameterRow, JumpingGivesWhatSteppingGives) {
  const std::vector<Parameter> parameters = {
      number(1001, 7, 6), date(year_month_day{2025y, March, 1d}, 3),
      list({"a", "b", "c"}, OnEnd::Repeat, "R"), list({"a", "b", "c"}, OnEnd::ContinueWithLast, "C"),
      list({"a", "b", "c", "d", "e"}, OnEnd::Stop, "S")};
  for (std::uint64_t count : {0u, 1u, 2u, 4u, 5u, 6u, 40u}) {
    SCOPED_TRACE(count);
    ParameterSet stepped = parameter_set_new(parameters);
    std::optional<ParamError> last_report;
    for (std::uint64_t i = 0; i < count; ++i) {
      auto report = advance_parameter_row(stepped);
      // Only the report of the final step is kept; earlier results are overwritten, matching the
      // single report a jump returns.
      last_report = report ? std::nullopt : std::optional(report.error());
    }
    ParameterSet jumped = parameter_set_new(parameters);
    auto report = advance_parameter_rows(jumped, count);
    EXPECT_EQ(report ? std::nullopt : std::optional(report.error()), last_report);
    ASSERT_EQ(jumped.row, stepped.row);
    for (const Parameter& parameter : parameters) {
      EXPECT_EQ(shown(jumped, parameter, jumped.row), shown(stepped, parameter, stepped.row));
    }
  }
}

// Jumping straight to 2^64 - 1 ends the Stop list yet still sets the row. The number parameter
// with start 0 and step 1 then reads 2^64 - 1 as a signed value, -1.
TEST(AdvanceParameterRow, JumpsToTheLargestRowAtOnce) {
  ParameterSet set = parameter_set_new({number(0, 1, 0), list({"a", "b"}, OnEnd::Stop, "S")});
  auto report = advance_parameter_rows(set, kMaxRow);
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().kind, ParamErrorKind::NoMoreData);
  EXPECT_EQ(set.row, kMaxRow);
  EXPECT_EQ(shown(set, set.parameters[0], set.row), "-1");
}

// The same rule table holds when the values come from the value column of a CSV file with a header
// row and CR LF line ends.
TEST_F(FileParameterTest, EndOfDataRulesOverRows) {
  auto path = write("rules.csv", "id,value\r\n1,a\r\n2,b\r\n3,c\r\n");
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(static_cast<int>(c.on_end));
    ParameterSet set;
    expect_rule(set, file(path, "value", c.on_end), c);
  }
}

// Row 0 is the first record after the header, and cells are trimmed, so "  12.50 " gives 12.50.
// The blank line is not a record, so row 1 is the short record "2", whose missing column reads as
// empty, and row 2 is 7,5 from the quoted cell. The column name is matched after trimming and
// regardless of case, and doubled quotes inside a quoted cell become one quote.
TEST_F(FileParameterTest, ReadsTheColumnTrimmedWithShortRecordsEmpty) {
  auto path = write("data.csv",
                    "\xEF\xBB\xBFId,AMOUNT,\"Note, long\"\n"
                    "1,  12.50 ,\"say \"\"hi\"\"\"\n"
                    "\n"
                    "2\n"
                    "3,\"7,5\",x\n");
  ParameterSet set;
  const Parameter amount = file(path, " amount ", OnEnd::Stop);
  EXPECT_EQ(shown(set, amount, 0), "12.50");
  EXPECT_EQ(shown(set, amount, 1), "");
  EXPECT_EQ(shown(set, amount, 2), "7,5");
  EXPECT_EQ(shown(set, file(path, "note, long", OnEnd::Repeat), 0), "say \"hi\"");
  // The byte-order mark is not part of the first header cell.
  EXPECT_EQ(shown(set, file(path, "id", OnEnd::Repeat), 2), "3");
}

// Header cells keep their own spaces, so " amount" does not match amount. The error lists the
// header cells joined by a comma and a space, and an empty file lists none.
TEST_F(FileParameterTest, ColumnLookupIgnoresCaseButNotTheCellsOwnSpaces) {
  auto path = write("spaced.csv", "Id, amount\n1,2\n");
  ParameterSet set;
  EXPECT_EQ(shown(set, file(path, "amount", OnEnd::Repeat), 0),
            "error: parameter \"F\": column \"amount\" not found (columns: Id,  amount)");
  auto empty = write("empty.csv", "");
  EXPECT_EQ(shown(set, file(empty, "x", OnEnd::Repeat), 0),
            "error: parameter \"F\": column \"x\" not found (columns: )");
}

// A header with no records gives a has-no-values error, which is not NoMoreData, so advancing the
// row still succeeds.
TEST_F(FileParameterTest, HeaderOnlyHasNoValuesAndDoesNotEndARun) {
  auto path = write("header.csv", "value\n");
  ParameterSet set = parameter_set_new({file(path, "value", OnEnd::Stop)});
  EXPECT_EQ(shown(set, set.parameters[0], 0), "error: parameter \"F\": has no values");
  EXPECT_TRUE(advance_parameter_row(set));
}

// M and A are read at their first lookup, and rewriting both files afterwards changes nothing: M
// keeps its missing-file error, and B, naming the same path and column as A, gets A's first value.
// Only two columns are stored, so A and B share one entry.
TEST_F(FileParameterTest, AColumnIsReadOncePerSetFailureIncluded) {
  const fs::path missing = folder_ / "later.csv";
  const fs::path shared = write("shared.csv", "v\nfirst\n");
  ParameterSet set = parameter_set_new({file(missing, "v", OnEnd::Stop, "M"),
                                        file(shared, "v", OnEnd::Repeat, "A"),
                                        file(shared, "v", OnEnd::Repeat, "B")});
  const std::string missing_text =
      "error: parameter \"M\": cannot read " + missing.string() + ": No such file or directory";
  EXPECT_EQ(shown(set, set.parameters[0], 0), missing_text);
  EXPECT_EQ(shown(set, set.parameters[1], 0), "first");

  // Changes on disk after the first read are not seen again in this set.
  write("later.csv", "v\nnow\n");
  write("shared.csv", "v\nsecond\n");
  EXPECT_EQ(shown(set, set.parameters[0], 1), missing_text);
  EXPECT_EQ(shown(set, set.parameters[2], 0), "first");
  EXPECT_EQ(set.columns.size(), 2u);
  // A read failure is not the end of the data: it does not stop a run.
  EXPECT_TRUE(advance_parameter_row(set));
}

// Four paths are refused with their own messages: a directory, a FIFO, a file one byte over
// kParameterFileMaxBytes (whose message states the limit as 64 MiB), and a path string with an
// embedded NUL.
TEST_F(FileParameterTest, OnlyRegularFilesUpToTheLimitAreRead) {
  ParameterSet set;
  EXPECT_EQ(shown(set, file(folder_, "v", OnEnd::Repeat), 0),
            "error: parameter \"F\": cannot read " + folder_.string() + ": Is a directory");

  const fs::path fifo = folder_ / "pipe.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(shown(set, file(fifo, "v", OnEnd::Repeat), 0),
            "error: parameter \"F\": cannot read " + fifo.string() + ": not a regular file");

  const fs::path big = write("big.csv", "v\n");
  fs::resize_file(big, kParameterFileMaxBytes + 1);
  EXPECT_EQ(shown(set, file(big, "v", OnEnd::Repeat), 0),
            "error: parameter \"F\": cannot read " + big.string() +
                ": the file is larger than 64 MiB");

  // The NUL is appended as a one-character string so the concatenation keeps it inside the path
  // text.
  const std::string with_nul = (folder_ / "a").string() + std::string(1, '\0') + "b";
  EXPECT_EQ(shown(set, Parameter{"F", FileParameter{with_nul, "v", OnEnd::Repeat}}, 0),
            "error: parameter \"F\": cannot read " + with_nul + ": path holds a NUL byte");
}

// Record 1 is the first record after header record 0. It starts at byte 7, after the seven bytes
// of Amount and its newline, and the bad byte sits at index 1 inside field 0.
TEST_F(FileParameterTest, InvalidUtf8NamesItsPlace) {
  auto path = write("bad.csv", "Amount\na\xFF" "b\n");
  ParameterSet set;
  EXPECT_EQ(shown(set, file(path, "Amount", OnEnd::Repeat), 0),
            "error: parameter \"F\": CSV parse error: record 1 (line 2, field: 0, byte: 7): "
            "invalid utf-8: invalid UTF-8 in field 0 near byte index 1");
}

// The column is picked while the file is parsed, yet a bad field anywhere still fails the
// parameter, whether or not the column was found before it, and a header cell that is not
// wanted is never kept.
TEST_F(FileParameterTest, ABadFieldAnywhereFailsTheColumn) {
  // Both files fail the same way: record 2 starts at byte 8, after two four-byte lines, and the
  // bad byte opens field 1. Having found column a before it does not spare the file, nor does the
  // column c being absent.
  const std::string bad_text =
      "error: parameter \"F\": CSV parse error: record 2 (line 3, field: 1, byte: 8): "
      "invalid utf-8: invalid UTF-8 in field 1 near byte index 0";
  auto found = write("found.csv", "a,b\n1,2\n3,\xFF\n");
  auto missing = write("missing.csv", "a,b\n1,2\n3,\xFF\n");
  ParameterSet set;
  EXPECT_EQ(shown(set, file(found, "a", OnEnd::Repeat), 0), bad_text);
  EXPECT_EQ(shown(set, file(missing, "c", OnEnd::Repeat), 0), bad_text);
  // Records may be shorter or longer than the header. In row 0, V is the fourth of four cells, 4,
  // while the six-cell row 1 has an empty fourth cell. The missing column w makes the error list
  // the header, empty cell included.
  auto wide = write("wide.csv", "x,,y,V,z\n1,2,3,4\n,,,,,five\n");
  EXPECT_EQ(shown(set, file(wide, "v", OnEnd::Repeat), 0), "4");
  EXPECT_EQ(shown(set, file(wide, "v", OnEnd::Repeat), 1), "");
  EXPECT_EQ(shown(set, file(wide, "w", OnEnd::Repeat), 0),
            "error: parameter \"F\": column \"w\" not found (columns: x, , y, V, z)");
}

}  // namespace
}  // namespace quorvane::drafting
