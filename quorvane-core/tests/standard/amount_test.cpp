/*
 * Pins the amount rules: the accepted currency codes and their minor units, reading amount text
 * with a comma or a point, formatting rounded half away from zero to the currency's minor units
 * with a comma and no sign, and a debit or credit mark taken from the rounded sign. Cases build
 * each Decimal from text through dec, so they read as their literal values.
 */
#include "standard/amount.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace quorvane::standard {
namespace {

using support::Decimal;

// value() throws if parsing fails, so a malformed literal stops the test instead of yielding some
// default.
Decimal dec(const std::string& text) { return Decimal::parse(text).value(); }

// The table must be sorted with no equal neighbours, which adjacent_find confirms. Lookup is
// exact: lower case, trailing padding, two letters and codes absent from the table, such as HRK,
// are all rejected.
TEST(Currencies, TableHoldsTheAcceptedCodesInOrder) {
  const auto codes = currency_codes();
  ASSERT_EQ(codes.size(), 178u);
  EXPECT_EQ(codes.front(), "AED");
  EXPECT_EQ(codes.back(), "ZWG");
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
  for (const char* code : {"EUR", "USD", "XCG", "VED", "SLE", "CHW"}) {
    EXPECT_TRUE(is_currency_code(code)) << code;
  }
  for (const std::string_view code : codes) EXPECT_TRUE(is_currency_code(code)) << code;
  for (const char* code : {"eur", "EUR ", "EU", "HRK", "ANG", "ZWL", "", "\xC3\x89U", "ZZZ", "AAA"}) {
    EXPECT_FALSE(is_currency_code(code)) << code;
  }
}

// Any code outside the 26 exceptions gets two minor units, including unknown codes and the empty
// string. Lookup is case-sensitive, so jpy gets 2 while JPY gets 0.
TEST(Currencies, MinorUnits) {
  EXPECT_EQ(minor_units_exceptions().size(), 26u);
  struct Case {
    const char* code;
    unsigned units;
  };
  const Case cases[] = {{"EUR", 2}, {"JPY", 0}, {"KRW", 0}, {"XPF", 0}, {"BHD", 3},
                        {"TND", 3}, {"CLF", 4}, {"UYW", 4}, {"XYZ", 2}, {"jpy", 2},
                        {"", 2}};
  for (const auto& c : cases) EXPECT_EQ(minor_units(c.code), c.units) << c.code;
  for (const auto& exception : minor_units_exceptions()) {
    EXPECT_TRUE(is_currency_code(exception.code)) << exception.code;
  }
}

// A single comma or point marks the decimals. A point before a comma, or a space inside the
// number, makes the text invalid. Surrounding whitespace, including the multi-byte sequences
// around 12,50, is trimmed. A trailing separator is dropped (12, gives 12), and a leading one gets
// a zero (,5 gives 0.5). -0,00 keeps its sign, and a value one above the largest one formatted
// below fails.
TEST(ParseAmount, ReadsCommaOrPointAndTrims) {
  struct Case {
    std::string text;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"1234,56", "1234.56"},
      {" 1234.56\t", "1234.56"},
      {"\xC2\xA0" "12,50\xE3\x80\x80", "12.50"},
      {"12,50", "12.50"},
      {"12,", "12"},
      {"1234,", "1234"},
      {"-5", "-5"},
      {"+7", "7"},
      {"-0,00", "-0.00"},
      {",5", "0.5"},
      {"1.234,56", std::nullopt},
      {"1 000,00", std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {",", std::nullopt},
      {"abc", std::nullopt},
      {"-", std::nullopt},
      {"12EUR", std::nullopt},
      {"79228162514264337593543950336", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_amount(c.text);
    ASSERT_EQ(parsed.has_value(), c.value.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->to_string(), *c.value) << c.text;
    }
  }
}

// The output always uses a comma and never a sign. With zero minor units it still ends in a comma:
// 100.5 JPY rounds to 101, giving "101,". Shorter values are padded, so 1.5 CLF gives "1,5000".
// 1.005 lies exactly on the half and goes up to 1,01.
TEST(FormatAmount, RoundsHalfAwayToMinorUnitsWithoutSign) {
  struct Case {
    std::string amount;
    const char* currency;
    const char* text;
  };
  const Case cases[] = {
      // Two decimals.
      {"1234.5", "EUR", "1234,50"},
      {"-1234.567", "EUR", "1234,57"},
      {"0.5", "EUR", "0,50"},
      {"0", "EUR", "0,00"},
      {"-0.004", "EUR", "0,00"},
      {"-0.00", "EUR", "0,00"},
      {"1.005", "EUR", "1,01"},
      {"-1.005", "EUR", "1,01"},
      {"12", "XYZ", "12,00"},
      {"79228162514264337593543950335", "USD", "79228162514264337593543950335,00"},
      // No decimals.
      {"100.5", "JPY", "101,"},
      {"0", "JPY", "0,"},
      {"2.5", "JPY", "3,"},
      {"-2.5", "JPY", "3,"},
      {"2.4999", "KRW", "2,"},
      // Three and four decimals.
      {"0.0005", "BHD", "0,001"},
      {"12.3456", "KWD", "12,346"},
      {"-12.3455", "OMR", "12,346"},
      {"7", "JOD", "7,000"},
      {"0.12345", "CLF", "0,1235"},
      {"0.00005", "UYW", "0,0001"},
      {"1.5", "CLF", "1,5000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_amount(dec(c.amount), c.currency), c.text) << c.amount << " " << c.currency;
  }
}

TEST(DebitCreditMark, FollowsTheRoundedSign) {
  struct Case {
    std::string amount;
    const char* currency;
    const char* mark;
  };
  const Case cases[] = {
      {"-0.004", "EUR", "C"}, {"-0.005", "EUR", "D"}, {"0", "EUR", "C"},  {"-0.00", "EUR", "C"},
      {"-1", "JPY", "D"},     {"-0.5", "JPY", "D"},   {"-0.4", "JPY", "C"}, {"12", "EUR", "C"},
      {"-0.0004", "BHD", "C"}, {"-0.0005", "BHD", "D"}, {"-0.00004", "CLF", "C"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(debit_credit_mark(dec(c.amount), c.currency), c.mark)
        << c.amount << " " << c.currency;
  }
}

// round_amount takes the places explicitly. A result of zero loses its minus sign, and a value
// with fewer places than asked is not padded, so 1.5 at 3 places stays "1.5".
TEST(RoundAmount, DropsTheSignOfAValueRoundedToZero) {
  EXPECT_EQ(round_amount(dec("-0.004"), 2).to_string(), "0.00");
  EXPECT_EQ(round_amount(dec("-0.005"), 2).to_string(), "-0.01");
  EXPECT_EQ(round_amount(dec("1.5"), 3).to_string(), "1.5");
}

}  // namespace
}  // namespace quorvane::standard
