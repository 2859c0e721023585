// Component patterns as validation runs them. Nearly every pattern in the field tables is a
// character set with a length range, a run of such sets (an amount, a BIC), a calendar-like
// digit group or a short list of words; those get a small matcher chosen once when the tables
// are built, and only a pattern of any other shape runs on RE2. Each matcher answers exactly what
// RE2 answers for its pattern.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace quorvane::standard {

enum class PatternShape : std::uint8_t {
  Pieces,           // ^ a run of character sets, each with a count range $
  Words,            // ^(word|word|...)$
  YearMonthDay,     // YYMMDD, month 01-12, day 01-31
  MonthDayOrEmpty,  // empty, or MMDD as above
  HourMinute,       // HHMM, 00-23 and 00-59
  UtcOffset,        // HHMM, 00-13 and 00-59
  Bic,              // 8 or 11: six letters A-Z, then letters A-Z or digits
  Expression,       // anything else: RE2
};

// One character set with how often it repeats; `max` npos: without bound.
struct PatternPiece {
  std::array<bool, 256> set{};
  std::size_t min = 1;
  std::size_t max = 1;
};

struct CompiledPattern {
  PatternShape shape = PatternShape::Expression;
  std::vector<PatternPiece> pieces;             // Pieces
  std::size_t min_length = 0;                   // Pieces: the shortest and longest match
  std::size_t max_length = 0;                   // (npos: without bound)
  std::vector<std::string> words;               // Words
  std::shared_ptr<const re2::RE2> expression;   // Expression
};

// The matcher for an anchored pattern ("^...$"), or none when the pattern is not a valid
// expression.
std::optional<CompiledPattern> compile_component_pattern(std::string_view pattern);

// True when the whole of `text` matches, as RE2 would find it.
bool pattern_matches(const CompiledPattern& pattern, std::string_view text);

}  // namespace quorvane::standard
