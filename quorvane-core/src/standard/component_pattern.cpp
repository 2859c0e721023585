// A pattern is read into pieces by a small parser that knows only character sets, single
// characters and counts; whatever else it meets sends the pattern to RE2. A run of pieces is
// matched greedily, which finds what RE2 finds only when no piece could hand characters to the
// next: so a piece whose count may vary must be the last, or be followed by a piece that needs at
// least one character and shares none with it. The patterns of dates, times and a BIC are
// recognised by their exact text, as the tables write them.
#include "standard/component_pattern.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <array>

#include "standard/spec.hpp"
#include "support/text.hpp"

namespace quorvane::standard {

namespace {

using support::is_ascii_digit;
using support::is_ascii_upper;

constexpr std::size_t kUnbounded = std::string_view::npos;

// The patterns with a matcher of their own: the tables write them from the same constants.
struct FixedShape {
  std::string_view pattern;
  PatternShape shape;
};
constexpr std::array<FixedShape, 5> kFixedShapes = {{
    {fixed_patterns::kYymmdd, PatternShape::YearMonthDay},
    {fixed_patterns::kMmddOrEmpty, PatternShape::MonthDayOrEmpty},
    {fixed_patterns::kHhmm, PatternShape::HourMinute},
    {fixed_patterns::kUtcOffset, PatternShape::UtcOffset},
    {fixed_patterns::kBic, PatternShape::Bic},
}};

// RE2 refuses a count above this.
constexpr std::size_t kMaxCount = 1000;

using support::is_ascii_alnum;

// Characters that stand for themselves outside a set.
bool is_plain(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7F && std::string_view(R"(\.^$|?*+()[]{})").find(c) ==
                                              std::string_view::npos;
}

// An escaped character that stands for itself: punctuation only (letters and digits escape
// into classes and other meanings).
bool is_escaped_literal(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte < 0x7F && !is_ascii_alnum(c);
}

class PieceParser {
 public:
  explicit PieceParser(std::string_view body) : text_(body) {}

  std::optional<std::vector<PatternPiece>> parse() {
    std::vector<PatternPiece> pieces;
    while (at_ < text_.size()) {
      PatternPiece piece;
      if (!read_atom(piece.set) || !read_count(piece)) return std::nullopt;
      pieces.push_back(piece);
    }
    return pieces;
  }

 private:
  bool read_atom(std::array<bool, 256>& set) {
    const char c = text_[at_];
    if (c == '[') return read_set(set);
    if (c == '\\') {
      if (at_ + 1 >= text_.size() || !is_escaped_literal(text_[at_ + 1])) return false;
      set[static_cast<unsigned char>(text_[at_ + 1])] = true;
      at_ += 2;
      return true;
    }
    if (!is_plain(c)) return false;
    set[static_cast<unsigned char>(c)] = true;
    ++at_;
    return true;
  }

  // One member of a set, escaped or not; none for anything the parser does not know.
  std::optional<char> read_set_char() {
    if (at_ >= text_.size()) return std::nullopt;
    const char c = text_[at_];
    if (c == '\\') {
      if (at_ + 1 >= text_.size() || !is_escaped_literal(text_[at_ + 1])) return std::nullopt;
      at_ += 2;
      return text_[at_ - 1];
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '[' || c == ']') return std::nullopt;
    ++at_;
    return c;
  }

  bool read_set(std::array<bool, 256>& set) {
    ++at_;  // "["
    if (at_ < text_.size() && text_[at_] == '^') return false;  // a negated set reaches past ASCII
    bool any = false;
    while (at_ < text_.size() && text_[at_] != ']') {
      const auto low = read_set_char();
      if (!low) return false;
      char high = *low;
      // "a-z" is a range; a "-" before the closing bracket is itself.
      if (at_ + 1 < text_.size() && text_[at_] == '-' && text_[at_ + 1] != ']') {
        ++at_;
        const auto end = read_set_char();
        if (!end || *end < *low) return false;
        high = *end;
      }
      for (int c = *low; c <= high; ++c) set[static_cast<std::size_t>(c)] = true;
      any = true;
    }
    if (at_ >= text_.size() || !any) return false;
    ++at_;  // "]"
    return true;
  }

  std::optional<std::size_t> read_number() {
    const std::size_t start = at_;
    std::size_t value = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && at_ - start < 4) {
      value = value * 10 + static_cast<std::size_t>(text_[at_] - '0');
      ++at_;
    }
    if (at_ == start || value > kMaxCount) return std::nullopt;
    return value;
  }

  bool read_count(PatternPiece& piece) {
    if (at_ >= text_.size()) return true;
    const char c = text_[at_];
    if (c == '?' || c == '*' || c == '+') {
      piece.min = c == '+' ? 1 : 0;
      piece.max = c == '?' ? 1 : kUnbounded;
      ++at_;
    } else if (c == '{') {
      ++at_;
      const auto min = read_number();
      if (!min) return false;
      piece.min = *min;
      piece.max = *min;
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
        piece.max = kUnbounded;
        if (at_ < text_.size() && text_[at_] != '}') {
          const auto max = read_number();
          if (!max || *max < *min) return false;
          piece.max = *max;
        }
      }
      if (at_ >= text_.size() || text_[at_] != '}') return false;
      ++at_;
    } else {
      return true;
    }
    // A second count ("??", "*+", "{2}{3}") is left to RE2.
    return at_ >= text_.size() || std::string_view("?*+{").find(text_[at_]) == std::string_view::npos;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

bool disjoint(const PatternPiece& a, const PatternPiece& b) {
  for (std::size_t c = 0; c < a.set.size(); ++c) {
    if (a.set[c] && b.set[c]) return false;
  }
  return true;
}

// Whether a greedy walk finds exactly the matches of the pieces (see the top of the file).
bool greedy_is_exact(const std::vector<PatternPiece>& pieces) {
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    if (pieces[i].min == pieces[i].max) continue;
    if (pieces[i + 1].min == 0 || !disjoint(pieces[i], pieces[i + 1])) return false;
  }
  return true;
}

// "^(word|word)$" with words of letters and digits.
std::optional<std::vector<std::string>> read_words(std::string_view pattern) {
  if (!pattern.starts_with("^(") || !pattern.ends_with(")$")) return std::nullopt;
  std::string_view body = pattern.substr(2, pattern.size() - 4);
  std::vector<std::string> words;
  while (true) {
    const std::size_t bar = body.find('|');
    const std::string_view word = body.substr(0, bar);
    if (word.empty() || !std::ranges::all_of(word, is_ascii_alnum)) return std::nullopt;
    words.emplace_back(word);
    if (bar == std::string_view::npos) return words;
    body.remove_prefix(bar + 1);
  }
}

bool match_pieces(const std::vector<PatternPiece>& pieces, std::string_view text) {
  if (pieces.size() == 1) {
    // One piece takes the whole text (its length is already within the piece's count).
    const std::array<bool, 256>& set = pieces.front().set;
    return std::ranges::all_of(text, [&](char c) {
      return set[static_cast<unsigned char>(c)];
    });
  }
  std::size_t at = 0;
  for (const PatternPiece& piece : pieces) {
    const std::size_t limit = piece.max == kUnbounded ? text.size() : std::min(text.size(), at + piece.max);
    const std::size_t start = at;
    while (at < limit) {
      if (!piece.set[static_cast<unsigned char>(text[at])]) break;
      ++at;
    }
    if (at - start < piece.min) return false;
  }
  return at == text.size();
}


// Two digits at `at` as a number; the caller has checked they are digits.
int number_at(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}


bool all_digits(std::string_view text) { return std::ranges::all_of(text, is_ascii_digit); }

bool is_month_day(std::string_view text, std::size_t at) {
  const int month = number_at(text, at);
  const int day = number_at(text, at + 2);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace

std::optional<CompiledPattern> compile_component_pattern(std::string_view pattern) {
  CompiledPattern compiled;
  for (const FixedShape& fixed : kFixedShapes) {
    if (pattern == fixed.pattern) {
      compiled.shape = fixed.shape;
      return compiled;
    }
  }
  if (auto words = read_words(pattern)) {
    compiled.shape = PatternShape::Words;
    compiled.words = std::move(*words);
    return compiled;
  }
  if (pattern.size() >= 2 && pattern.starts_with('^') && pattern.ends_with('$') &&
      !pattern.ends_with("\\$")) {
    if (auto pieces = PieceParser(pattern.substr(1, pattern.size() - 2)).parse();
        pieces && greedy_is_exact(*pieces)) {
      compiled.shape = PatternShape::Pieces;
      for (const PatternPiece& piece : *pieces) {
        compiled.min_length += piece.min;
        compiled.max_length = piece.max == kUnbounded || compiled.max_length == kUnbounded
                                  ? kUnbounded
                                  : compiled.max_length + piece.max;
      }
      compiled.pieces = std::move(*pieces);
      return compiled;
    }
  }
  RE2::Options options;
  options.set_log_errors(false);
  auto expression = std::make_shared<const RE2>(std::string(pattern), options);
  if (!expression->ok()) return std::nullopt;
  compiled.shape = PatternShape::Expression;
  compiled.expression = std::move(expression);
  return compiled;
}

bool pattern_matches(const CompiledPattern& pattern, std::string_view text) {
  switch (pattern.shape) {
    case PatternShape::Pieces:
      // A text of a length no match can have is settled without reading it.
      if (text.size() < pattern.min_length ||
          (pattern.max_length != kUnbounded && text.size() > pattern.max_length)) {
        return false;
      }
      return match_pieces(pattern.pieces, text);
    case PatternShape::Words:
      return std::ranges::find(pattern.words, text) != pattern.words.end();
    case PatternShape::YearMonthDay:
      return text.size() == 6 && all_digits(text) && is_month_day(text, 2);
    case PatternShape::MonthDayOrEmpty:
      return text.empty() || (text.size() == 4 && all_digits(text) && is_month_day(text, 0));
    case PatternShape::HourMinute:
      return text.size() == 4 && all_digits(text) && number_at(text, 0) <= 23 &&
             number_at(text, 2) <= 59;
    case PatternShape::UtcOffset:
      return text.size() == 4 && all_digits(text) && number_at(text, 0) <= 13 &&
             number_at(text, 2) <= 59;
    case PatternShape::Bic:
      return (text.size() == 8 || text.size() == 11) &&
             std::all_of(text.begin(), text.begin() + 6, is_ascii_upper) &&
             std::all_of(text.begin() + 6, text.end(), [](char c) { return is_ascii_upper(c) || is_ascii_digit(c); });
    case PatternShape::Expression:
      return pattern.expression->Match(text, 0, text.size(), RE2::UNANCHORED, nullptr, 0);
  }
  return false;
}

}  // namespace quorvane::standard
