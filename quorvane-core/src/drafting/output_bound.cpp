// The bound follows the evaluation's own rules (the keys a render lists, the fallback of a later
// occurrence to its first field, the stop at a failing segment), so it never counts a byte that a
// render would not charge.
#include "drafting/output_bound.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "drafting/expr.hpp"
#include "drafting/render.hpp"

namespace quorvane::drafting {
namespace {

using Node = pattern::RegexGenerator::Node;
constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

std::uint64_t add(std::uint64_t a, std::uint64_t b) { return a > kSaturated - b ? kSaturated : a + b; }

std::uint64_t multiply(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kSaturated / b ? kSaturated : a * b;
}

std::uint64_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Generated patterns nest only as deep as the parser allows.
std::uint64_t min_bytes(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Literal:
      return node.text.size();
    case Node::Kind::Class:
      // The ranges are sorted: the first code point is the shortest to write.
      return node.ranges.empty() ? 0 : utf8_length(node.ranges.front().first);
    case Node::Kind::Repeat:
      return node.children.empty() ? 0 : multiply(node.min, min_bytes(node.children.front()));
    case Node::Kind::Concat: {
      std::uint64_t total = 0;
      for (const Node& child : node.children) total = add(total, min_bytes(child));
      return total;
    }
    case Node::Kind::Alternation: {
      std::uint64_t least = kSaturated;
      for (const Node& child : node.children) least = std::min(least, min_bytes(child));
      return node.children.empty() ? 0 : least;
    }
  }
  return 0;
}

std::uint64_t expression_min_bytes(std::string_view expression) {
  std::uint64_t total = 0;
  for (const Segment& segment : parse_expression(expression)) {
    if (const auto* text = std::get_if<TextSegment>(&segment)) {
      total = add(total, text->text.size());
      continue;
    }
    const auto* regex = std::get_if<RegexSegment>(&segment);
    // A parameter may fail, and a shared id may take a shorter value drawn elsewhere.
    if (regex == nullptr || regex->id) break;
    auto generator = pattern::compile_regex_generator(regex->pattern);
    if (!generator) break;
    total = add(total, regex_min_bytes(*generator));
  }
  return total;
}

}  // namespace

std::uint64_t regex_min_bytes(const pattern::RegexGenerator& generator) { return min_bytes(generator.root); }

std::uint64_t draft_min_output_bytes(const Draft& draft) {
  const std::vector<std::string> keys = list_tag_subfields(draft.mt, draft.tags, draft.lines);
  std::unordered_map<const standard::DataField*, std::uint64_t> bound_of_field;
  std::uint64_t total = 0;
  for (const std::string& key : keys) {
    auto found = draft.fields.find(key);
    if (found == draft.fields.end()) {
      const std::size_t hash = key.find('#');
      if (hash != std::string::npos) {
        const std::string_view base = std::string_view(key).substr(0, hash);
        if (!base.ends_with("_Raw")) found = draft.fields.find(std::string(base));
      }
    }
    if (found == draft.fields.end()) continue;
    const standard::DataField& field = found->second;
    auto [bound, inserted] = bound_of_field.try_emplace(&field, 0);
    if (inserted) {
      bound->second = field.expr.empty() ? field.text.size() : expression_min_bytes(field.expr);
    }
    total = add(total, bound->second);
  }
  // A statement line's 61 field always has a value (a missing reference reads NONREF), so each
  // line writes at least ":61:", one character and a line end.
  constexpr std::uint64_t kLeastStatementLine = 7;
  if (std::ranges::find(draft.tags, standard::Tag::T61) != draft.tags.end()) {
    total = add(total, multiply(draft.lines, kLeastStatementLine));
  }
  return total;
}

}  // namespace quorvane::drafting
