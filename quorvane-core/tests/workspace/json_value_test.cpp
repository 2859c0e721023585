// The JSON value layer: found-value descriptions, decimal and date texts, and the field-type rules
// with their exact texts.
#include "workspace/json_value.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace quorvane::workspace {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

TEST(JsonValueDescribe, FoundValues) {
  const struct {
    Json value;
    std::string description;
  } cases[] = {
      {Json(nullptr), "null"},
      {Json(true), "boolean `true`"},
      {Json(false), "boolean `false`"},
      {Json(std::uint64_t{7}), "integer `7`"},
      {Json(std::int64_t{-1}), "integer `-1`"},
      {Json(12.5), "floating point `12.5`"},
      {Json(1.0), "floating point `1.0`"},
      {Json(-0.0), "floating point `-0.0`"},
      {Json(1e15), "floating point `1000000000000000.0`"},
      {Json(1e16), "floating point `1e16`"},
      {Json(1.5e300), "floating point `1.5e300`"},
      {Json(0.0001), "floating point `0.0001`"},
      {Json(1.5e-7), "floating point `1.5e-7`"},
      {Json(0.1 + 0.2), "floating point `0.30000000000000004`"},
      {Json("a\"b\\c\nd\te\x01\xC3\xA9"), "string \"a\\\"b\\\\c\\nd\\te\\u{1}\xC3\xA9\""},
      {Json::array(), "sequence"},
      {Json::object(), "map"},
  };
  // dump() names the failing value rather than its row in the table.
  for (const auto& c : cases) EXPECT_EQ(describe_value(c.value), c.description) << c.value.dump();
}

// unknown_variant words the allowed names by their count. One name is quoted alone, two are joined
// by `or`, and three or more follow `one of` with commas.
TEST(JsonValueTexts, ErrorForms) {
  const std::string_view two[] = {"a", "b"};
  const std::string_view three[] = {"repeat", "stop", "continueWithLast"};
  // Only the first name is passed, to reach the one-name wording.
  EXPECT_EQ(unknown_variant("x", std::span(two, 1)), "unknown variant `x`, expected `a`");
  EXPECT_EQ(unknown_variant("x", two), "unknown variant `x`, expected `a` or `b`");
  EXPECT_EQ(unknown_variant("Repeat", three),
            "unknown variant `Repeat`, expected one of `repeat`, `stop`, `continueWithLast`");
  EXPECT_EQ(record_length_expected("Account", 5), "struct Account with 5 elements");
}

// Scale and sign stay as written: "125.50" keeps its trailing zero and "-0.00" its minus. An
// exponent moves the point, so "1.25e1" gives 12.5 and "5e-2" gives 0.05. The parser refuses a
// comma, an exponent lacking digits or a mantissa, a leading space, empty text, and exponents as
// far out as e-30 or e40.
TEST(JsonValueTexts, DecimalTextsKeepScaleAndSign) {
  const struct {
    std::string_view text;
    std::optional<std::string_view> written;
  } cases[] = {
      {"125.50", "125.50"}, {"-3", "-3"},          {"0.05", "0.05"},
      {"-0.00", "-0.00"},   {"1.5e3", "1500"},     {"1.25e1", "12.5"},
      {"1.25E+1", "12.5"},  {"5e-2", "0.05"},      {"-0e0", "-0"},
      {"12,50", std::nullopt}, {"1e", std::nullopt}, {"e5", std::nullopt},
      {"1.5e-30", std::nullopt}, {"1e40", std::nullopt}, {" 1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto decimal = parse_decimal_text(c.text);
    // Suppose a text the table refuses were read. Then *c.written below would dereference an empty
    // optional, and ASSERT ends the run before that.
    ASSERT_EQ(decimal.has_value(), c.written.has_value()) << c.text;
    if (decimal) {
      EXPECT_EQ(decimal->to_string(), *c.written) << c.text;
    }
  }
}

// Dates are year-month-day joined by `-`. One-digit parts, a leading `+`, and spaces before a
// separator or at the end are allowed, and year 25 stays 25. Wrong separators, a five-digit year
// or a leading space count as invalid characters. "2023-02-29", month 0 or 13, +12025 and -0001
// are out of range.
TEST(JsonValueTexts, DateTexts) {
  const struct {
    std::string_view text;
    std::string_view error;  // empty: reads as `date`
    // Left as {} on rows that expect an error, where it is never compared.
    std::chrono::year_month_day date{};
  } cases[] = {
      {"2025-03-31", "", year{2025} / month{3} / day{31}},
      {"2024-02-29", "", year{2024} / month{2} / day{29}},
      {"2025-1-5", "", year{2025} / month{1} / day{5}},
      {"25-01-05", "", year{25} / month{1} / day{5}},
      {"+2025-01-05", "", year{2025} / month{1} / day{5}},
      {"2025 -01 -31 ", "", year{2025} / month{1} / day{31}},
      {"2025/01/31", "input contains invalid characters"},
      {"20250-01-01", "input contains invalid characters"},
      {" 2025-01-31", "input contains invalid characters"},
      {"2025-01", "premature end of input"},
      {"", "premature end of input"},
      {"2025-01-31x", "trailing input"},
      {"2025-02-30", "input is out of range"},
      {"2025-13-01", "input is out of range"},
      {"2025-00-01", "input is out of range"},
      {"2023-02-29", "input is out of range"},
      {"+12025-01-01", "input is out of range"},
      {"-0001-01-01", "input is out of range"},
  };
  for (const auto& c : cases) {
    const auto date = parse_date_text(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(date) << c.text << ": " << date.error();
      EXPECT_EQ(*date, c.date) << c.text;
    } else {
      ASSERT_FALSE(date) << c.text;
      EXPECT_EQ(date.error(), c.error) << c.text;
    }
  }
}

// A wrong JSON kind gives `invalid type`, and an integer outside the target's range gives `invalid
// value`. Examples are 4294967296, one above the u32 maximum, and the u64 maximum read as i64. A
// signed integer in range, such as 5, still reads into u32.
TEST(JsonValueRules, IntegersBooleansAndTexts) {
  EXPECT_EQ(from_value<std::uint64_t>(Json(std::int64_t{-1})).error(),
            "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(from_value<std::uint64_t>(Json(1.0)).error(),
            "invalid type: floating point `1.0`, expected u64");
  EXPECT_EQ(from_value<std::uint64_t>(Json("7")).error(),
            "invalid type: string \"7\", expected u64");
  EXPECT_EQ(from_value<std::uint32_t>(Json(std::uint64_t{4294967296})).error(),
            "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(*from_value<std::uint32_t>(Json(std::int64_t{5})), 5u);
  EXPECT_EQ(from_value<std::uint8_t>(Json(300)).error(),
            "invalid value: integer `300`, expected u8");
  EXPECT_EQ(*from_value<std::int64_t>(Json(std::int64_t{-5})), -5);
  EXPECT_EQ(from_value<std::int64_t>(Json(std::numeric_limits<std::uint64_t>::max())).error(),
            "invalid value: integer `18446744073709551615`, expected i64");
  // The last argument names the expectation, which is why the text says usize.
  EXPECT_EQ(read_unsigned(Json(nullptr), 10, kExpectUsize).error(),
            "invalid type: null, expected usize");
  EXPECT_EQ(from_value<bool>(Json("true")).error(),
            "invalid type: string \"true\", expected a boolean");
  EXPECT_EQ(from_value<std::string>(Json(nullptr)).error(),
            "invalid type: null, expected a string");
  // An optional target reads null as empty instead of failing.
  EXPECT_EQ(*from_value<std::optional<std::string>>(Json(nullptr)), std::nullopt);
  EXPECT_EQ(**from_value<std::optional<std::string>>(Json("x")), "x");
}

// Decimals come only from strings: a JSON number is the wrong type, and a string the decimal
// parser refuses is the wrong value. A date string that fails carries parse_date_text's own text,
// with no `invalid value` prefix.
TEST(JsonValueRules, DecimalsAndDates) {
  EXPECT_EQ(from_value<Decimal>(Json(12.5)).error(),
            "invalid type: floating point `12.5`, expected a Decimal type representing a "
            "fixed-point number");
  EXPECT_EQ(from_value<Decimal>(Json("12,50")).error(),
            "invalid value: string \"12,50\", expected a Decimal type representing a fixed-point "
            "number");
  EXPECT_EQ(from_value<Decimal>(Json("1.25e1"))->to_string(), "12.5");
  EXPECT_EQ(from_value<std::chrono::year_month_day>(Json(20250101)).error(),
            "invalid type: integer `20250101`, expected a formatted date string");
  EXPECT_EQ(from_value<std::chrono::year_month_day>(Json("2025-02-30")).error(),
            "input is out of range");
}

// A MessageType is its exact name, given as a string or as the single key of a map whose value is
// null. The key is checked before the value. So {"MT999":1} reports the unknown name, not the
// `expected unit` that {"MT940":1} gets. A map with zero or two keys is a wrong value.
TEST(JsonValueRules, NamesOfTypesAndTags) {
  EXPECT_EQ(*from_value<MessageType>(Json("MT942")), MessageType::MT942);
  EXPECT_EQ(*from_value<MessageType>(Json::parse(R"({"MT940":null})")), MessageType::MT940);
  EXPECT_EQ(*from_value<Tag>(Json("61+86")), Tag::T61_86);
  const struct {
    Json value;
    std::string error;
  } cases[] = {
      {Json("MT999"),
       "unknown variant `MT999`, expected one of `MT900`, `MT910`, `MT940`, `MT942`, `MT950`"},
      {Json("mt940"),
       "unknown variant `mt940`, expected one of `MT900`, `MT910`, `MT940`, `MT942`, `MT950`"},
      {Json(940), "invalid type: integer `940`, expected string or map"},
      {Json(nullptr), "invalid type: null, expected string or map"},
      {Json::array(), "invalid type: sequence, expected string or map"},
      {Json::object(), "invalid value: map, expected map with a single key"},
      {Json::parse(R"({"MT940":null,"MT950":null})"),
       "invalid value: map, expected map with a single key"},
      {Json::parse(R"({"MT940":1})"), "invalid type: integer `1`, expected unit"},
      {Json::parse(R"({"MT999":1})"),
       "unknown variant `MT999`, expected one of `MT900`, `MT910`, `MT940`, `MT942`, `MT950`"},
  };
  for (const auto& c : cases) EXPECT_EQ(from_value<MessageType>(c.value).error(), c.error);
  // Only the two ends of the long tag list are compared. "28c" is refused even though `28C` is
  // listed, because names compare exactly.
  const std::string tag_error = from_value<Tag>(Json("28c")).error();
  EXPECT_TRUE(tag_error.starts_with("unknown variant `28c`, expected one of `20`, `21`, `25`, "
                                    "`28C`, `34F`"))
      << tag_error;
  EXPECT_TRUE(tag_error.ends_with("`61`, `61+86`, `62F`, `62M`, `64`, `65`, `72`, `90D`, `90C`, `86`"))
      << tag_error;
}

// A list reports its first failing element with that element's own text and no index. In a
// FieldMap, ["a"] fills the first of the two values and "expr" fills the second. An unknown key
// such as "x" is skipped, {} leaves both values empty, and three array elements are too many.
TEST(JsonValueRules, ListsAndFieldMaps) {
  EXPECT_EQ(from_value<std::vector<std::uint64_t>>(Json::object()).error(),
            "invalid type: map, expected a sequence");
  EXPECT_EQ(from_value<std::vector<std::uint64_t>>(Json::parse("[1, -2]")).error(),
            "invalid value: integer `-2`, expected u64");
  EXPECT_EQ(from_value<FieldMap>(Json::array()).error(), "invalid type: sequence, expected a map");
  EXPECT_EQ(from_value<FieldMap>(Json::parse(R"({"20":"x"})")).error(),
            "invalid type: string \"x\", expected struct DataField");
  EXPECT_EQ(from_value<FieldMap>(Json::parse(R"({"20":["a","b","c"]})")).error(),
            "invalid length 3, expected fewer elements in array");
  const auto fields =
      from_value<FieldMap>(Json::parse(R"({"86":{},"20":["a"],"21":{"expr":"e","x":1}})"));
  ASSERT_TRUE(fields) << fields.error();
  EXPECT_EQ(*fields, (FieldMap{{"20", {"a", ""}}, {"21", {"", "e"}}, {"86", {}}}));
}

}  // namespace
}  // namespace quorvane::workspace
