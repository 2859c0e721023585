// The scanner reads bytes: every character it looks for ("<", "[", "!", ":", ">", "]" and the
// keyword letters) is ASCII and never part of a multi-byte UTF-8 sequence, so a byte scan splits
// a text exactly where a scan of code points would. Each placeholder governs the text that
// follows it, so a segment is only closed when the next placeholder (or the end) is reached.
#include "drafting/expr.hpp"

#include <cstddef>

#include "support/text.hpp"

namespace quorvane::drafting {
namespace {

enum class Keyword { Text, Regex, Param };

struct Placeholder {
  Keyword keyword = Keyword::Text;
  std::optional<std::string> argument;  // absent when the closer follows the keyword directly
};

struct Found {
  Placeholder placeholder;
  std::size_t end = 0;  // just after the closer
};

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_lowered(std::string_view word, std::string_view lower) {
  if (word.size() != lower.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ascii_lower(word[i]) != lower[i]) return false;
  }
  return true;
}

std::optional<Keyword> keyword_of(std::string_view word) {
  if (equals_lowered(word, "text")) return Keyword::Text;
  if (equals_lowered(word, "regex")) return Keyword::Regex;
  if (equals_lowered(word, "param")) return Keyword::Param;
  return std::nullopt;
}

// Finds closers for candidates met in ascending position. Remembering the last answer keeps a
// text full of unclosed "<!regex:" candidates linear instead of rescanning the rest each time.
class CloserFinder {
 public:
  explicit CloserFinder(std::string_view text) : text_(text) {}

  std::size_t find(char closer, std::size_t from) {
    Cache& cache = closer == '>' ? angle_ : square_;
    if (!cache.valid || (cache.position != std::string_view::npos && cache.position < from)) {
      cache.position = text_.find(closer, from);
      cache.valid = true;
    }
    return cache.position;
  }

 private:
  struct Cache {
    bool valid = false;
    std::size_t position = 0;
  };
  std::string_view text_;
  Cache angle_;
  Cache square_;
};

std::optional<Found> placeholder_at(std::string_view text, std::size_t at, CloserFinder& closers) {
  const char first = text[at];
  if (first != '<' && first != '[') return std::nullopt;
  const char closer = first == '<' ? '>' : ']';
  if (at + 1 >= text.size() || text[at + 1] != '!') return std::nullopt;
  const std::size_t word_start = at + 2;
  std::size_t word_end = word_start;
  while (word_end < text.size() && is_ascii_letter(text[word_end])) ++word_end;
  if (word_end == word_start || word_end == text.size()) return std::nullopt;
  auto keyword = keyword_of(text.substr(word_start, word_end - word_start));
  if (!keyword) return std::nullopt;

  if (text[word_end] == closer) return Found{{*keyword, std::nullopt}, word_end + 1};
  if (text[word_end] != ':') return std::nullopt;
  const std::size_t close = closers.find(closer, word_end + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view argument = text.substr(word_end + 1, close - word_end - 1);
  return Found{{*keyword, std::string(support::trim(argument))}, close + 1};
}

// Closes the stretch governed by `pending` (none before the first placeholder): appends at most
// one segment and empties `gathered`.
void placeholder_segment(const std::optional<Placeholder>& pending, std::string& gathered,
                         std::vector<Segment>& segments) {
  const Keyword keyword = pending ? pending->keyword : Keyword::Text;
  switch (keyword) {
    case Keyword::Text:
      if (!gathered.empty()) segments.emplace_back(TextSegment{std::move(gathered)});
      break;
    case Keyword::Regex: {
      std::optional<std::string> id;
      if (pending->argument && !pending->argument->empty()) id = pending->argument;
      segments.emplace_back(RegexSegment{std::move(id), std::move(gathered)});
      break;
    }
    case Keyword::Param:
      segments.emplace_back(ParamSegment{pending->argument.value_or(""), std::move(gathered)});
      break;
  }
  gathered.clear();
}

}  // namespace

std::vector<Segment> parse_expression(std::string_view text) {
  std::vector<Segment> segments;
  std::optional<Placeholder> pending;
  std::string gathered;
  CloserFinder closers(text);
  std::size_t at = 0;
  while (at < text.size()) {
    if (auto found = placeholder_at(text, at, closers)) {
      placeholder_segment(pending, gathered, segments);
      pending = std::move(found->placeholder);
      at = found->end;
      continue;
    }
    gathered.push_back(text[at]);
    ++at;
  }
  placeholder_segment(pending, gathered, segments);
  return segments;
}

std::string regex_placeholder(std::string_view pattern) {
  if (pattern.empty()) return {};
  if (pattern.front() == '^') pattern.remove_prefix(1);
  if (!pattern.empty() && pattern.back() == '$') pattern.remove_suffix(1);
  std::string out = "<!RegEx>";
  out += pattern;
  return out;
}

}  // namespace quorvane::drafting
