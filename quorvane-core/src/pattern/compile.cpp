// Stage three: RegexNode to generator. The tree is first narrowed to what a sample should hold
// (printable ASCII wherever a class allows it, no anchors), then built bottom-up into the immutable
// generator tree. Building is also the size analysis: each piece knows whether it can match at
// all (a class left empty, an alternation of such branches) and the most characters it can yield,
// with saturating sums, so a pattern is refused before any draw when it is unsatisfiable or its
// samples could grow past kRegexMaxSampleChars.
#include "pattern/pattern.hpp"

#include <algorithm>
#include <utility>

#include "pattern/ranges.hpp"
#include "pattern/syntax.hpp"

namespace quorvane::pattern {
namespace {

using GenNode = RegexGenerator::Node;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

std::uint64_t count_chars(std::string_view utf8) {
  return static_cast<std::uint64_t>(
      std::ranges::count_if(utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A built piece: absent when it can match nothing.
struct Built {
  std::optional<GenNode> node;
  std::uint64_t max_chars = 0;
};

GenNode empty_gen() {
  GenNode node;
  node.kind = GenNode::Kind::Concat;
  return node;
}

std::expected<Built, RegexError> build(const RegexNode& node) {
  switch (node.kind) {
    case RegexNodeKind::Empty:
      return Built{empty_gen(), 0};
    case RegexNodeKind::Literal: {
      GenNode gen;
      gen.kind = GenNode::Kind::Literal;
      gen.text = node.literal;
      return Built{std::move(gen), count_chars(node.literal)};
    }
    case RegexNodeKind::Class:
    case RegexNodeKind::ByteClass: {
      // A byte class stands for ASCII bytes only (anything else was refused when parsing).
      Ranges ranges = node.kind == RegexNodeKind::ByteClass ? intersect(node.ranges, {{0, 0x7F}})
                                                            : canonical(node.ranges);
      if (ranges.empty()) return Built{};
      GenNode gen;
      gen.kind = GenNode::Kind::Class;
      std::uint64_t total = 0;
      for (const auto& r : ranges) {
        total += static_cast<std::uint64_t>(r.last - r.first) + 1;
        gen.ends.push_back(total);
      }
      gen.ranges = std::move(ranges);
      return Built{std::move(gen), 1};
    }
    case RegexNodeKind::Assertion:
      return std::unexpected(generate_error("anchor is not supported"));
    case RegexNodeKind::Capture:
      return build(node.children.at(0));
    case RegexNodeKind::Repetition: {
      auto sub = build(node.children.at(0));
      if (!sub) return sub;
      const std::uint64_t min = node.min;
      const std::uint64_t max = node.max ? *node.max : min + kRegexUnboundedExtra;
      if (!sub->node) {
        if (min == 0) return Built{empty_gen(), 0};
        return Built{};
      }
      // Repeating something that always yields nothing yields nothing, however often.
      if (sub->max_chars == 0) return Built{empty_gen(), 0};
      GenNode gen;
      gen.kind = GenNode::Kind::Repeat;
      gen.min = min;
      gen.max = max;
      gen.children.push_back(std::move(*sub->node));
      return Built{std::move(gen), saturating_mul(sub->max_chars, max)};
    }
    case RegexNodeKind::Concat: {
      GenNode gen;
      gen.kind = GenNode::Kind::Concat;
      std::uint64_t total = 0;
      for (const auto& child : node.children) {
        auto part = build(child);
        if (!part) return part;
        if (!part->node) return Built{};
        total = saturating_add(total, part->max_chars);
        if (part->max_chars == 0) continue;
        gen.children.push_back(std::move(*part->node));
      }
      return Built{std::move(gen), total};
    }
    case RegexNodeKind::Alternation: {
      GenNode gen;
      gen.kind = GenNode::Kind::Alternation;
      std::uint64_t longest = 0;
      for (const auto& child : node.children) {
        auto branch = build(child);
        if (!branch) return branch;
        if (!branch->node) continue;  // a branch that matches nothing is never taken
        longest = std::max(longest, branch->max_chars);
        gen.children.push_back(std::move(*branch->node));
      }
      if (gen.children.empty()) return Built{};
      return Built{std::move(gen), longest};
    }
  }
  return Built{empty_gen(), 0};
}

}  // namespace

std::string expr_error_text(const RegexError& error) {
  return (error.kind == RegexErrorKind::RegexGenerate ? "cannot generate from this expression: "
                                                 : "invalid regular expression: ") +
         error.message;
}

RegexNode printable_regex(const RegexNode& node) {
  RegexNode out;
  out.kind = node.kind;
  switch (node.kind) {
    case RegexNodeKind::Class: {
      Ranges printable = intersect(canonical(node.ranges), {{0x20, 0x7E}});
      out.ranges = printable.empty() ? node.ranges : std::move(printable);
      return out;
    }
    case RegexNodeKind::ByteClass:
    case RegexNodeKind::Literal:
    case RegexNodeKind::Empty:
      return node;
    case RegexNodeKind::Assertion:
      return RegexNode{};
    case RegexNodeKind::Repetition:
    case RegexNodeKind::Capture:
    case RegexNodeKind::Concat:
    case RegexNodeKind::Alternation:
      out.min = node.min;
      out.max = node.max;
      out.greedy = node.greedy;
      out.capture_index = node.capture_index;
      out.capture_name = node.capture_name;
      out.children.reserve(node.children.size());
      for (const auto& child : node.children) out.children.push_back(printable_regex(child));
      return out;
  }
  return node;
}

std::expected<RegexGenerator, RegexError> compile_regex_generator(std::string_view pattern) {
  auto parsed = parse_regex(pattern);
  if (!parsed) return std::unexpected(parsed.error());
  auto built = build(printable_regex(*parsed));
  if (!built) return std::unexpected(built.error());
  if (!built->node) return std::unexpected(generate_error("regex is unsatisfiable"));
  if (built->max_chars > kRegexMaxSampleChars) {
    return std::unexpected(generate_error("samples could be longer than " +
                                          std::to_string(kRegexMaxSampleChars) + " characters"));
  }
  RegexGenerator generator;
  generator.root = std::move(*built->node);
  generator.max_chars = built->max_chars;
  return generator;
}

}  // namespace quorvane::pattern
