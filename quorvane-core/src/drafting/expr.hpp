// Field expressions: literal text mixed with placeholders ("<!Param:Date>", "<!RegEx:ref>",
// "[!text]") that draw a value from a parameter, a built-in value or a random string. This
// module only splits an expression text into segments; evaluating them is the evaluation
// context's work (drafting/eval.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvane::drafting {

// Literal text, never empty.
struct TextSegment {
  std::string text;
  bool operator==(const TextSegment&) const = default;
};

// A random string matching `pattern`; segments with the same `id` share one value per message.
struct RegexSegment {
  std::optional<std::string> id;  // absent or non-empty, never empty
  std::string pattern;            // may be empty
  bool operator==(const RegexSegment&) const = default;
};

// The value named `name` (a built-in value or a parameter), followed by the literal `text`.
struct ParamSegment {
  std::string name;
  std::string text;
  bool operator==(const ParamSegment&) const = default;
};

using Segment = std::variant<TextSegment, RegexSegment, ParamSegment>;

// Never fails: whatever cannot be read as a placeholder is literal text. One pass over the text.
std::vector<Segment> parse_expression(std::string_view text);

// A component's validation pattern as a regex placeholder: "^[0-9]{6}$" -> "<!RegEx>[0-9]{6}";
// the empty pattern gives the empty text.
std::string regex_placeholder(std::string_view pattern);

}  // namespace quorvane::drafting
