#include "standard/component_pattern.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "standard/spec.hpp"
#include "standard/types.hpp"

namespace quorvane::standard {
namespace {

// Every pattern the field and header tables hold.
std::set<std::string> table_patterns() {
  std::set<std::string> patterns;
  for (std::size_t i = 0; i < kTagCount; ++i) {
    for (const ComponentSpec& component : tag_spec(static_cast<Tag>(i)).components) {
      if (!component.pattern.empty()) patterns.insert(component.pattern);
    }
  }
  for (const ComponentSpec& component : header_field_specs()) {
    if (!component.pattern.empty()) patterns.insert(component.pattern);
  }
  return patterns;
}

// The characters a pattern names: members of its sets (ranges expanded) and its literals.
std::string alphabet_of(std::string_view pattern) {
  std::set<char> chars;
  bool in_set = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      chars.insert(pattern[++i]);
      continue;
    }
    if (c == '[') {
      in_set = true;
    } else if (c == ']') {
      in_set = false;
    } else if (in_set && c == '-' && i > 0 && i + 1 < pattern.size() && pattern[i + 1] != ']') {
      for (char r = pattern[i - 1]; r <= pattern[i + 1]; ++r) chars.insert(r);
    } else if (in_set || std::string_view("^$()|?*+{},").find(c) == std::string_view::npos ||
               c == ',') {
      chars.insert(c);
    }
  }
  return std::string(chars.begin(), chars.end());
}

class SplitMix {
 public:
  explicit SplitMix(std::uint64_t seed) : state_(seed) {}
  std::uint64_t below(std::uint64_t bound) {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return (z ^ (z >> 31)) % bound;
  }

 private:
  std::uint64_t state_;
};

// Inputs at and around the edges every pattern in the tables has: empty, single characters of
// every kind, the set's neighbours, dates and times at their limits, lengths 8 and 11, line ends
// and bytes outside ASCII or outside UTF-8.
const std::vector<std::string>& edge_inputs() {
  static const std::vector<std::string> inputs = [] {
    std::vector<std::string> out = {
        "", " ", "A", "Z", "a", "z", "0", "9", "@", "[", "`", "{", "/", "-", "?", ":", "(", ")",
        ".", ",", "'", "+", "_", "*", "\r", "\n", "\t", "C", "D", "RC", "RD", "CD", "R", "RDX",
        "N", "U", "S", "F", "L", "I", "01", "21", "1", "12345", "123456", "1,", ",", "1,2",
        "12345678901234,", "123456789012345,", "12345678901234,567", "1,,2", "0,0,",
        "250314", "250229", "000101", "991231", "251301", "250132", "250100", "250001", "2503",
        "0314", "1231", "0000", "1301", "0132", "0229", "1299", "2359", "2360", "2400", "1359",
        "1400", "0959", "+", "-", "+-", "NTRF", "S103", "FMSC", "NTR", "NTRFX", "ntrf",
        "BANKDEFF", "BANKDEFFXXX", "BANKDEF1", "BANK1EFF", "BANKDEFFXX", "BANKDEFFXXXX",
        "BANKDEFFAXXX", "bankdeff", "EUR", "EU", "EURO", "eur", "E1R", "900", "910", "940",
        "942", "950", "941", "9000", "90", "\xC3\xA9", "A\xC3\xA9", "\xFF", "A\xFF", "\xEF\xBB\xBF",
        "1\n", "\n1", "A\r\nB", "\xD9\xA1\xD9\xA2", "\xEF\xBC\x91", "ABC\x00" "D"};
    out.emplace_back(16, 'X');
    out.emplace_back(17, 'X');
    out.emplace_back(35, 'a');
    out.emplace_back(36, 'a');
    out.emplace_back(65, '/');
    out.emplace_back(66, '/');
    out.emplace_back(14, '9');
    out.emplace_back(15, '9');
    return out;
  }();
  return inputs;
}

// Strings of the pattern's own characters (and now and then one from outside) at lengths near
// the bounds the pattern can have, from 0 to a little past its longest match.
std::vector<std::string> random_inputs(std::string_view pattern, std::uint64_t seed) {
  const std::string alphabet = alphabet_of(pattern);
  const std::string outsiders = "@_[`\n\r\x7F\xC3\xA9\xFF";
  SplitMix random(seed);
  std::vector<std::string> out;
  for (int i = 0; i < 3000; ++i) {
    const std::size_t length = random.below(4) == 0 ? random.below(72) : random.below(18);
    std::string text;
    for (std::size_t k = 0; k < length; ++k) {
      if (random.below(40) == 0) {
        text += outsiders[random.below(outsiders.size())];
      } else {
        text += alphabet[random.below(alphabet.size())];
      }
    }
    out.push_back(std::move(text));
  }
  return out;
}

TEST(ComponentPattern, EveryTablePatternAnswersAsRe2Does) {
  const std::set<std::string> patterns = table_patterns();
  ASSERT_FALSE(patterns.empty());
  std::uint64_t seed = 1;
  for (const std::string& pattern : patterns) {
    RE2::Options options;
    options.set_log_errors(false);
    const RE2 expression(pattern, options);
    ASSERT_TRUE(expression.ok()) << pattern;
    const auto compiled = compile_component_pattern(pattern);
    ASSERT_TRUE(compiled.has_value()) << pattern;

    std::vector<std::string> inputs = edge_inputs();
    const std::vector<std::string> random = random_inputs(pattern, seed++);
    inputs.insert(inputs.end(), random.begin(), random.end());
    std::size_t matched = 0;
    for (const std::string& input : inputs) {
      const bool expected = expression.Match(input, 0, input.size(), RE2::UNANCHORED, nullptr, 0);
      matched += expected ? 1 : 0;
      ASSERT_EQ(pattern_matches(*compiled, input), expected)
          << "pattern " << pattern << " input \"" << input << "\"";
    }
    // The inputs would prove little if none of them matched.
    EXPECT_GT(matched, 0u) << pattern;
  }
}

// The field patterns are what validation runs once per component; none of them should be left
// to the general engine.
TEST(ComponentPattern, FieldPatternsGetAHandWrittenMatcher) {
  for (std::size_t i = 0; i < kTagCount; ++i) {
    for (const ComponentSpec& component : tag_spec(static_cast<Tag>(i)).components) {
      if (component.pattern.empty()) continue;
      const auto compiled = compile_component_pattern(component.pattern);
      ASSERT_TRUE(compiled.has_value()) << component.pattern;
      EXPECT_NE(compiled->shape, PatternShape::Expression) << component.key << " " << component.pattern;
    }
  }
}

// Shapes the parser must not take for a greedy run, and patterns that are not expressions.
TEST(ComponentPattern, OtherShapesFallBackToRe2WithTheSameAnswers) {
  struct Case {
    std::string pattern;
    std::vector<std::string> inputs;
  };
  const std::vector<Case> cases = {
      // A variable piece that could hand characters to the next one.
      {"^[0-9]{1,3}[0-9]{2}$", {"12", "123", "12345", "123456"}},
      {"^[A-Z]?[A-Z]$", {"A", "AB", "ABC", ""}},
      {"^[0-9]*,?[0-9]$", {"1", "1,1", "11", ",1"}},
      {"^9(00|10)$", {"900", "910", "920", "9"}},
      {"^[^0-9]{2}$", {"AB", "A1", "\xC3\xA9\xC3\xA9"}},
      {"^[A-Z]{2}", {"AB", "ABC", "A"}},  // no end anchor: a prefix is enough
      {"^\\d{2}$", {"12", "\xD9\xA1\xD9\xA2", "1"}},
      {"^[A-Z]{1,2}?$", {"AB", "A", "ABC"}},
      {"^(AB|CD)?$", {"", "AB", "ABCD"}},
  };
  for (const Case& c : cases) {
    const RE2 expression(c.pattern);
    ASSERT_TRUE(expression.ok()) << c.pattern;
    const auto compiled = compile_component_pattern(c.pattern);
    ASSERT_TRUE(compiled.has_value()) << c.pattern;
    for (const std::string& input : c.inputs) {
      EXPECT_EQ(pattern_matches(*compiled, input),
                expression.Match(input, 0, input.size(), RE2::UNANCHORED, nullptr, 0))
          << c.pattern << " \"" << input << "\"";
    }
  }
  for (const std::string_view broken : {"^[A-Z$", "^(AB$", "^[A-Z]{2,1}$", "^[0-9]{1001}$", "^[A-Z]{2}??$"}) {
    EXPECT_FALSE(compile_component_pattern(broken).has_value()) << broken;
  }
}

}  // namespace
}  // namespace quorvane::standard
