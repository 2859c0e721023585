/*
 * Tests the identifier helpers: the sorted country-code list and its membership test, the rule
 * checks on BIC text, the country check on characters five and six, and building a
 * twelve-character logical terminal from a BIC. Each test drives a table of cases through one
 * function and compares the answer. The input is streamed into the failure message, so a failing
 * row names itself.
 */
#include "standard/identifiers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace quorvane::standard {
namespace {

// The list must hold exactly 250 codes, sorted with no two neighbours equal, which together rule
// out duplicates. Membership is exact and case-sensitive, so "gb" and the one-letter "G" fail
// while "GB" passes.
TEST(CountryCodes, AssignedIso3166CodesPlusKosovo) {
  const auto codes = country_codes();
  ASSERT_EQ(codes.size(), 250u);
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
  EXPECT_EQ(codes.front(), "AD");
  EXPECT_EQ(codes.back(), "ZW");
  for (const char* code : {"GB", "XK", "BQ", "CW", "SS", "SX", "DE", "US", "AQ"}) {
    EXPECT_TRUE(is_country_code(code)) << code;
  }
  for (const char* code : {"UK", "ZZ", "EU", "AN", "gb", "G", ""}) {
    EXPECT_FALSE(is_country_code(code)) << code;
  }
}

TEST(CheckBic, FirstFailingRuleGivesTheMessage) {
  struct Case {
    std::string text;
    std::optional<std::string> message;
  };
  const std::string prefix = "the party prefix (characters 1-4) must be letters A-Z";
  const std::string country = "the country code (characters 5-6) must be letters A-Z";
  const std::string branch = "location and branch codes must be A-Z or 0-9";
  // A nullopt message means the text passes. Length is checked before any character rule:
  // "ABCDGB2LXX " has 11 bytes, so it passes the length test and fails only on its trailing blank
  // in the branch part.
  const Case cases[] = {
      {"ABCDGB2L", std::nullopt},
      {"ABCDGB2LXXX", std::nullopt},
      {"ABCDZZ2L", std::nullopt},  // membership is check_country_code's concern
      {"ABCDGB2L123", std::nullopt},
      {"ABCDGB2", "a BIC has 8 or 11 characters, \"ABCDGB2\" has 7"},
      {"ABCDGB2LXX", "a BIC has 8 or 11 characters, \"ABCDGB2LXX\" has 10"},
      {"", "a BIC has 8 or 11 characters, \"\" has 0"},
      // The length counts bytes.
      {"\xC3\x84" "BCDGB2L", "a BIC has 8 or 11 characters, \"\xC3\x84" "BCDGB2L\" has 9"},
      {"\xC3\x84" "BCDGB2", prefix},
      {"abcdGB2L", prefix},
      {"ABC1GB2L", prefix},
      {"ABCD1B2L", country},
      {"ABCDgb2L", country},
      {"ABCDGB2_", branch},
      {"ABCDGB2l", branch},
      {"ABCDGB2LXX ", branch},
      {"1BCD1B2_", prefix},  // rules are tried in order
  };
  for (const auto& c : cases) EXPECT_EQ(check_bic(c.text), c.message) << c.text;
}

// Only characters five and six are read. Texts shorter than six, such as "ABCDE" or "", get no
// message, and six characters are enough. "UK" gets its own message pointing to GB, distinct from
// the generic one given for "ZZ".
TEST(CheckCountryCode, ReadsCharactersFiveAndSix) {
  struct Case {
    std::string text;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {"ABCDXK2L", std::nullopt},
      {"ABCDGB2L", std::nullopt},
      {"ABCDGB", std::nullopt},
      {"ABCDUK2L", "country code UK is not ISO 3166; the United Kingdom is GB"},
      {"ABCDZZ2L", "country code ZZ is not an ISO 3166 code"},
      {"ABCDZZ", "country code ZZ is not an ISO 3166 code"},
      {"ABCDE", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(check_country_code(c.text), c.message) << c.text;
}

TEST(LogicalTerminal, BuildsTwelveCharactersFromEightOrEleven) {
  struct Case {
    std::string bic;
    std::string terminal;
  };
  // Input is trimmed of white space and ASCII upper-cased. Eight characters gain "A" plus "XXX",
  // and eleven gain "A" after the eighth, so "ABCDGB2L123" becomes "ABCDGB2LA123". Any other
  // length, such as "ABC" or ten characters, comes back trimmed and upper-cased but not padded.
  const Case cases[] = {
      {"ABCDGB2L", "ABCDGB2LAXXX"},
      {"  abcdgb2l\t", "ABCDGB2LAXXX"},
      {"ABCDGB2L123", "ABCDGB2LA123"},
      {"abcdgb2lxxx", "ABCDGB2LAXXX"},
      {"ABC", "ABC"},
      {"abc", "ABC"},
      {" ", ""},
      {"", ""},
      {"ABCDGB2LXX", "ABCDGB2LXX"},
      {"\xC2\xA0" "ABCDGB2L\xE3\x80\x80", "ABCDGB2LAXXX"},  // Unicode white space trimmed
      {"\xC3\xA4" "bcdgb2", "\xC3\xA4" "BCDGB2AXXX"},  // 8 bytes: only ASCII upper-cased
      // 11 bytes whose cut would fall inside "é": answered unchanged, never split.
      {"ABCDGB2\xC3\xA9" "12", "ABCDGB2\xC3\xA9" "12"},
      // 11 bytes whose cut falls between characters.
      {"ABCDGB2L\xC3\xA9" "1", "ABCDGB2LA\xC3\xA9" "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(logical_terminal_from_bic(c.bic), c.terminal) << c.bic;
}

}  // namespace
}  // namespace quorvane::standard
