// The printable form of a parsed tree: one line, a short name per node and its contents in braces,
// as RE2's parser tests write theirs, so a test can say exactly which tree a pattern gives.
// Classes are written as hexadecimal ranges because that is what the tree holds; literal text is
// written as itself where it is plain ASCII so that the common case stays readable.
#include "pattern/pattern.hpp"

#include <fmt/format.h>

#include "pattern/utf8.hpp"

namespace quorvane::pattern {
namespace {

const char* assertion_name(RegexAssertion assertion) {
  switch (assertion) {
    case RegexAssertion::StartText: return "bot";
    case RegexAssertion::EndText: return "eot";
    case RegexAssertion::StartLine: return "bol";
    case RegexAssertion::EndLine: return "eol";
    case RegexAssertion::WordBoundary: return "wb";
    case RegexAssertion::NotWordBoundary: return "nwb";
    case RegexAssertion::WordStart: return "wbstart";
    case RegexAssertion::WordEnd: return "wbend";
    case RegexAssertion::WordStartHalf: return "wbstarthalf";
    case RegexAssertion::WordEndHalf: return "wbendhalf";
  }
  return "?";
}

void append_literal(std::string& out, std::string_view utf8) {
  // The parser only builds literals from valid UTF-8; a hand-made tree may not, so bytes that do
  // not decode are written one by one.
  const auto chars = decode_utf8(utf8);
  if (!chars) {
    for (char c : utf8) out += fmt::format("\\x{{{:x}}}", static_cast<unsigned char>(c));
    return;
  }
  for (char32_t c : *chars) {
    if (c >= 0x20 && c <= 0x7E && c != '{' && c != '}' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("\\x{{{:x}}}", static_cast<std::uint32_t>(c));
    }
  }
}

void append_ranges(std::string& out, const std::vector<CodePointRange>& ranges) {
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (i > 0) out += ' ';
    const auto first = static_cast<std::uint32_t>(ranges[i].first);
    const auto last = static_cast<std::uint32_t>(ranges[i].last);
    out += first == last ? fmt::format("{:#x}", first) : fmt::format("{:#x}-{:#x}", first, last);
  }
}

void append_tree(std::string& out, const RegexNode& node) {
  switch (node.kind) {
    case RegexNodeKind::Empty:
      out += "emp{";
      break;
    case RegexNodeKind::Literal:
      out += "lit{";
      append_literal(out, node.literal);
      break;
    case RegexNodeKind::Class:
      out += "cc{";
      append_ranges(out, node.ranges);
      break;
    case RegexNodeKind::ByteClass:
      out += "bc{";
      append_ranges(out, node.ranges);
      break;
    case RegexNodeKind::Assertion:
      out += assertion_name(node.assertion);
      out += '{';
      break;
    case RegexNodeKind::Repetition:
      out += node.greedy ? "rep{" : "nrep{";
      out += std::to_string(node.min) + ',';
      if (node.max) out += std::to_string(*node.max);
      out += ' ';
      break;
    case RegexNodeKind::Capture:
      out += "cap{" + std::to_string(node.capture_index);
      if (!node.capture_name.empty()) out += ':' + node.capture_name;
      out += ' ';
      break;
    case RegexNodeKind::Concat:
      out += "cat{";
      break;
    case RegexNodeKind::Alternation:
      out += "alt{";
      break;
  }
  for (const RegexNode& child : node.children) append_tree(out, child);
  out += '}';
}

}  // namespace

std::string regex_tree_text(const RegexNode& node) {
  std::string out;
  append_tree(out, node);
  return out;
}

}  // namespace quorvane::pattern
