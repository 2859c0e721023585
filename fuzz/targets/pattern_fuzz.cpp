// Pattern text -> the pattern parser and a bounded generation. A pattern is refused with one of
// the two error texts or compiled; the samples of a compiled pattern are valid UTF-8, no longer
// than the generator says, the same for the same seed, and match the pattern itself (checked
// with RE2 wherever RE2 reads the pattern the same way).
#include <re2/re2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "drafting/expr.hpp"
#include "fuzz_common.hpp"
#include "pattern/pattern.hpp"
#include "support/chacha.hpp"
#include "support/text.hpp"

namespace {

using namespace quorvane;
using pattern::RegexNode;
using pattern::RegexNodeKind;

bool has_assertion(const RegexNode& node) {
  if (node.kind == RegexNodeKind::Assertion) return true;
  for (const RegexNode& child : node.children) {
    if (has_assertion(child)) return true;
  }
  return false;
}

// Anchors that stand only at the very start and end of the pattern mean the same to a whole
// sample as no anchors; any other assertion is dropped by the generator and would make RE2
// disagree for a reason that is no fault.
bool assertions_only_at_ends(const RegexNode& node) {
  if (node.kind == RegexNodeKind::Assertion) {
    return node.assertion == pattern::RegexAssertion::StartText ||
           node.assertion == pattern::RegexAssertion::EndText;
  }
  if (node.kind != RegexNodeKind::Concat) return !has_assertion(node);
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    const RegexNode& child = node.children[i];
    if (child.kind == RegexNodeKind::Assertion) {
      const bool start = i == 0 && child.assertion == pattern::RegexAssertion::StartText;
      const bool end =
          i + 1 == node.children.size() && child.assertion == pattern::RegexAssertion::EndText;
      if (!start && !end) return false;
    } else if (has_assertion(child)) {
      return false;
    }
  }
  return true;
}

// Whether a well-formed ASCII class ("[:" then an optional "^", lower-case letters, ":]")
// starts at `at`; `end` is then the position of its closing "]".
bool ascii_class_at(std::string_view pattern, std::size_t at, std::size_t& end) {
  std::size_t i = at + 1;
  if (i >= pattern.size() || pattern[i] != ':') return false;
  ++i;
  if (i < pattern.size() && pattern[i] == '^') ++i;
  const std::size_t name = i;
  while (i < pattern.size() && pattern[i] >= 'a' && pattern[i] <= 'z') ++i;
  if (i == name || pattern.substr(i, 2) != ":]") return false;
  end = i + 1;
  return true;
}

// Class syntax that RE2 reads otherwise: classes nested in classes and the set operators "&&",
// "--" and "~~", which RE2 takes as literal characters, and a class whose first member is a
// literal "]" followed by "-", where the pattern language reads the "-" as a literal too and
// RE2 reads a range from "]" ("[]-|9]" holds "-" here, not for RE2).
bool has_class_syntax_read_otherwise(std::string_view pattern) {
  int depth = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '[') {
      // Inside a class only a well-formed ASCII class ("[:alpha:]", "[:^digit:]") reads alike
      // in both; any other "[" may open a nested class, which RE2 reads as literals (in
      // "[A-[:[m:]9]" the pattern language nests "[m:]", RE2 ends the class after it).
      if (depth > 0) {
        std::size_t end = 0;
        if (!ascii_class_at(pattern, i, end)) return true;
        i = end;
        continue;
      }
      ++depth;
      // A "]" right after the opening bracket (or its "^") is a literal.
      if (i + 1 < pattern.size() && pattern[i + 1] == '^') ++i;
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') {
        if (i + 2 < pattern.size() && pattern[i + 2] == '-') return true;
        ++i;
      }
    } else if (c == ']' && depth > 0) {
      --depth;
    } else if (depth > 0 && i + 1 < pattern.size() && pattern[i + 1] == c &&
               (c == '&' || c == '-' || c == '~')) {
      return true;
    }
  }
  return false;
}

// RE2's \d, \w and \s and their negations are ASCII classes, the pattern language's are
// Unicode ones. Set operations on them agree on every ASCII character except the vertical tab
// (white space here, not for RE2), so a sample outside printable ASCII (where a class has no
// printable character, the generator draws from the whole class) is compared only for patterns
// without them.
bool has_perl_class(std::string_view pattern) {
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '\\') continue;
    const char c = pattern[++i];
    if (c == 'd' || c == 'D' || c == 'w' || c == 'W' || c == 's' || c == 'S') return true;
  }
  return false;
}

bool printable_ascii(std::string_view text) {
  for (const char c : text) {
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

// RE2 reads a counted repetition only in its plain form ("{2}", "{2,}", "{2,5}" without leading
// zeros or white space) and takes any other braces literally, where the pattern language may
// still count; patterns with such braces are not compared.
bool has_loose_repetition(std::string_view pattern) {
  static const RE2 braces(R"(\{([^}]*)\})");
  static const RE2 plain(R"((0|[1-9][0-9]*)(,((0|[1-9][0-9]*))?)?)");
  re2::StringPiece input(pattern.data(), pattern.size());
  re2::StringPiece inside;
  while (RE2::FindAndConsume(&input, braces, &inside)) {
    if (!RE2::FullMatch(inside, plain)) return true;
  }
  return false;
}

// RE2 merges alternatives that begin alike without minding a case flag set between them: it
// finds no "A" in a(?i)|a, where the flag, set until the end of the group, makes the second
// alternative take it. Patterns that set a flag for the rest of their group and hold an
// alternative are not compared.
bool has_flag_before_alternative(std::string_view pattern) {
  bool flag = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\') {
      ++i;
    } else if (pattern.substr(i, 2) == "(?") {
      std::size_t end = i + 2;
      while (end < pattern.size() &&
             std::string_view("imsxuU-").find(pattern[end]) != std::string_view::npos)
        ++end;
      if (end > i + 2 && end < pattern.size() && pattern[end] == ')') flag = true;
    } else if (pattern[i] == '|' && flag) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view pattern = fuzz::as_text(data, size);
  const bool utf8 = fuzz::is_valid_utf8(pattern);

  const auto parsed = pattern::parse_regex(pattern);
  if (parsed) (void)pattern::printable_regex(*parsed);

  const auto generator = pattern::compile_regex_generator(pattern);
  if (!generator) {
    const std::string text = pattern::expr_error_text(generator.error());
    fuzz::check_error_text(text, utf8);
    QV_CHECK(text.starts_with("invalid regular expression: ") ||
                 text.starts_with("cannot generate from this expression: "),
             text);
    return 0;
  }
  QV_CHECK(parsed.has_value(), std::string(pattern));
  QV_CHECK(generator->max_chars <= pattern::kRegexMaxSampleChars, std::string(pattern));

  std::unique_ptr<RE2> re2;
  // Unicode property classes are left out too: the two engines follow different Unicode
  // versions, and RE2's \pC has no unassigned code points.
  const bool properties = pattern.find("\\p") != std::string_view::npos ||
                          pattern.find("\\P") != std::string_view::npos;
  if (utf8 && assertions_only_at_ends(*parsed) && !has_class_syntax_read_otherwise(pattern) &&
      !has_loose_repetition(pattern) && !has_flag_before_alternative(pattern) && !properties) {
    RE2::Options options;
    options.set_log_errors(false);
    re2 = std::make_unique<RE2>(pattern, options);
    if (!re2->ok()) re2.reset();
  }

  const bool perl_classes = has_perl_class(pattern);
  auto rng = support::chacha12_from_seed(size);
  auto rng_again = support::chacha12_from_seed(size);
  for (int i = 0; i < 4; ++i) {
    const std::string sample = pattern::regex_generate(*generator, rng);
    QV_CHECK(fuzz::is_valid_utf8(sample), sample);
    QV_CHECK(support::count_code_points(sample) <= generator->max_chars, sample);
    QV_CHECK(pattern::regex_generate(*generator, rng_again) == sample, sample);
    if (re2 && (!perl_classes || printable_ascii(sample))) {
      QV_CHECK(RE2::FullMatch(sample, *re2),
               "pattern: " + std::string(pattern) + "\nsample: " + sample);
    }
  }
  const auto samples = pattern::regex_samples(*generator, rng, 3);
  QV_CHECK(samples.size() <= 3, std::string(pattern));
  return 0;
}
