// Stage two: syntax tree to RegexNode. The translator gives the tree its meaning: flags in force
// at each point, case folding, Perl, POSIX and Unicode classes resolved to ranges (from ICU), set
// operations computed, bytes refused where they could match invalid UTF-8. The result holds only
// literals, classes as ranges, assertions, repetitions, captures, concatenations and
// alternations, which is all the generator needs. The total of class ranges is capped here, before
// a big class repeated many times could take gigabytes.
#include "pattern/syntax.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "pattern/ranges.hpp"
#include "pattern/unicode.hpp"
#include "pattern/utf8.hpp"

namespace quorvane::pattern {
namespace {

// The translated tree may hold at most this many class ranges (8 bytes each): big Unicode
// classes repeated many times would otherwise take gigabytes before any check could run.
constexpr std::size_t kMaxTotalRanges = 1'000'000;

// The flags in force at one point of the pattern; unicode starts on and every other flag off.
struct Flags {
  bool case_insensitive = false;
  bool multi_line = false;
  bool dot_all = false;
  bool swap_greed = false;
  bool unicode = true;
  bool crlf = false;
};

// Items apply in order and a Negation clears every flag after it, so Negation, CaseInsensitive,
// DotAll would set nothing, while CaseInsensitive, Negation, DotAll sets case_insensitive and
// clears dot_all.
void apply_flags(Flags& flags, const std::vector<Flag>& items) {
  bool enable = true;
  for (Flag f : items) {
    switch (f) {
      case Flag::Negation: enable = false; break;
      case Flag::CaseInsensitive: flags.case_insensitive = enable; break;
      case Flag::MultiLine: flags.multi_line = enable; break;
      case Flag::DotAll: flags.dot_all = enable; break;
      case Flag::SwapGreed: flags.swap_greed = enable; break;
      case Flag::Unicode: flags.unicode = enable; break;
      case Flag::Crlf: flags.crlf = enable; break;
      case Flag::IgnoreWhitespace: break;  // the parser's concern
    }
  }
}

// Walks the syntax tree from the root into a RegexNode, carrying the flags down by reference and
// stopping at the first error, which fail or class_node records in error_ for run to return.
class Translator {
 public:
  explicit Translator(const std::vector<AstNode>& nodes) : nodes_(nodes) {}

  std::expected<RegexNode, RegexError> run(std::uint32_t root) {
    Flags flags;
    RegexNode out;
    if (!translate(root, flags, out)) return std::unexpected(*error_);
    return out;
  }

 private:
  bool fail(const char* reason) {
    error_ = syntax_error(reason);
    return false;
  }

  // Every class node adds its size to one running total, so the cap holds for the whole pattern
  // and not per class.
  bool class_node(RegexNodeKind kind, Ranges ranges, RegexNode& out) {
    total_ranges_ += ranges.size();
    if (total_ranges_ > kMaxTotalRanges) {
      error_ = generate_error("the character classes of the expression are too large");
      return false;
    }
    out = RegexNode{};
    out.kind = kind;
    out.ranges = std::move(ranges);
    return true;
  }

  // flags is shared with later siblings: a Flags node changes it for the nodes translated after
  // it, until the Group holding it restores its copy. out is reset first, so a path that returns
  // true without setting it leaves an Empty node.
  bool translate(std::uint32_t index, Flags& flags, RegexNode& out) {
    const AstNode& node = nodes_[index];
    out = RegexNode{};
    switch (node.kind) {
      case Ast::Empty:
        return true;
      case Ast::Flags:
        apply_flags(flags, node.flags);
        return true;
      case Ast::Literal:
        return literal(node, flags, out);
      case Ast::Dot: {
        // With Unicode off the dot is refused outright, not narrowed to ASCII.
        if (!flags.unicode) return fail(why::kInvalidUtf8);
        // canonical cuts out the surrogate block, so the dot never yields D800..DFFF.
        Ranges all{{0, kMaxScalar}};
        if (flags.dot_all) return class_node(RegexNodeKind::Class, canonical(all), out);
        const Ranges line_ends = flags.crlf ? Ranges{{'\n', '\n'}, {'\r', '\r'}}
                                            : Ranges{{'\n', '\n'}};
        return class_node(RegexNodeKind::Class, difference(canonical(all), line_ends, kMaxScalar),
                          out);
      }
      case Ast::Assertion: {
        out.kind = RegexNodeKind::Assertion;
        out.assertion = node.assertion;
        // Without multi-line mode, ^ and $ mean the edges of the whole text.
        if (node.assertion == RegexAssertion::StartLine && !flags.multi_line) {
          out.assertion = RegexAssertion::StartText;
        } else if (node.assertion == RegexAssertion::EndLine && !flags.multi_line) {
          out.assertion = RegexAssertion::EndText;
        } else if (node.assertion == RegexAssertion::NotWordBoundary && !flags.unicode) {
          // An ASCII non-boundary can match between the bytes of one character.
          return fail(why::kInvalidUtf8);
        }
        return true;
      }
      case Ast::UnicodeClass:
      case Ast::PerlClass:
      case Ast::Bracketed:
        return class_expression(node, flags, out);
      case Ast::Repetition: {
        RegexNode sub;
        if (!translate(node.children[0], flags, sub)) return false;
        out.kind = RegexNodeKind::Repetition;
        out.min = node.min;
        out.max = node.max;
        // Swap-greed inverts the written greediness: under it a+ is lazy and a+? greedy.
        out.greedy = node.greedy != flags.swap_greed;
        out.children.push_back(std::move(sub));
        return true;
      }
      case Ast::Group: {
        // Flags set inside the group, by its own items or by a Flags node within, end with it: the
        // copy is restored even when translation fails.
        const Flags saved = flags;
        if (node.group == GroupKind::NonCapturing) apply_flags(flags, node.flags);
        RegexNode sub;
        // An empty group such as () has no child and yields an Empty node, inside a capture when
        // it captures.
        const bool ok = node.children.empty() || translate(node.children[0], flags, sub);
        flags = saved;
        if (!ok) return false;
        if (node.group == GroupKind::NonCapturing) {
          out = std::move(sub);
          return true;
        }
        out.kind = RegexNodeKind::Capture;
        out.capture_index = node.capture_index;
        out.capture_name = node.name;
        out.children.push_back(std::move(sub));
        return true;
      }
      case Ast::Concat: {
        out.kind = RegexNodeKind::Concat;
        for (std::uint32_t child : node.children) {
          RegexNode part;
          if (!translate(child, flags, part)) return false;
          // Empty parts, Flags nodes among them, are dropped, and adjacent literals merge: a, b, c
          // become the single literal abc.
          if (part.kind == RegexNodeKind::Empty) continue;
          if (part.kind == RegexNodeKind::Literal && !out.children.empty() &&
              out.children.back().kind == RegexNodeKind::Literal) {
            out.children.back().literal += part.literal;
            continue;
          }
          out.children.push_back(std::move(part));
        }
        // Zero parts collapse to Empty and one part stands alone, so a Concat kept here holds two
        // or more children.
        if (out.children.empty()) {
          out = RegexNode{};
        } else if (out.children.size() == 1) {
          RegexNode only = std::move(out.children[0]);
          out = std::move(only);
        }
        return true;
      }
      case Ast::Alternation: {
        out.kind = RegexNodeKind::Alternation;
        for (std::uint32_t child : node.children) {
          RegexNode branch;
          // Branches stay even when Empty, so an empty choice such as the last one in a|b| is
          // kept.
          if (!translate(child, flags, branch)) return false;
          out.children.push_back(std::move(branch));
        }
        return true;
      }
      case Ast::AsciiClass:
      case Ast::Range:
      case Ast::Union:
      case Ast::BinaryOp:
        // These kinds are read by unicode_set and byte_set; reached here, they yield Empty.
        break;  // only inside brackets
    }
    return true;
  }

  bool literal(const AstNode& node, const Flags& flags, RegexNode& out) {
    // A \xHH byte above 0x7F with Unicode off is refused; any other literal is written as UTF-8.
    if (!flags.unicode && node.hex_byte && node.c > 0x7F) return fail(why::kInvalidUtf8);
    if (flags.case_insensitive) {
      if (flags.unicode) {
        // A folded literal becomes the class of its case orbit, e.g. k gives K, k and U+212A; a
        // character with no other case stays a literal.
        if (const auto* orbit = case_orbit(node.c)) {
          Ranges members;
          for (char32_t m : *orbit) members.push_back({m, m});
          return class_node(RegexNodeKind::Class, canonical(std::move(members)), out);
        }
      } else if ((node.c >= 'A' && node.c <= 'Z') || (node.c >= 'a' && node.c <= 'z')) {
        Ranges r{{node.c, node.c}};
        fold_ascii(r);
        return class_node(RegexNodeKind::ByteClass, std::move(r), out);
      }
    }
    out.kind = RegexNodeKind::Literal;
    append_utf8(out.literal, node.c);
    return true;
  }

  bool class_expression(const AstNode& node, const Flags& flags, RegexNode& out) {
    Ranges r;
    // The unicode flag alone chooses the alphabet: code point classes, or byte classes held to
    // ASCII.
    if (flags.unicode) {
      if (!unicode_set(node, flags, r)) return false;
      return class_node(RegexNodeKind::Class, std::move(r), out);
    }
    if (!byte_set(node, flags, r)) return false;
    return class_node(RegexNodeKind::ByteClass, std::move(r), out);
  }

  void fold_and_negate_unicode(Ranges& r, bool negated, const Flags& flags) {
    if (flags.case_insensitive) fold_unicode(r);  // before negation: (?i)[^x] excludes X too
    if (negated) r = negate(r, kMaxScalar);
  }

  bool fold_and_negate_bytes(Ranges& r, bool negated, const Flags& flags) {
    if (flags.case_insensitive) fold_ascii(r);
    if (negated) r = negate(r, kMaxByte);
    // Ranges are sorted, so only the last one can pass 0x7F; e.g. [^a] ends with 0x62-0xFF and
    // fails.
    if (!r.empty() && r.back().last > 0x7F) return fail(why::kInvalidUtf8);
    return true;
  }

  // A union or a set operation of child sets, alike for both alphabets: `child_set` evaluates a
  // child, `fold` (when case is ignored) closes the operands of an operation under case, and
  // `max` is the alphabet's last value.
  template <typename ChildSet>
  bool combined_set(const AstNode& node, Ranges& r, ChildSet child_set, void (*fold)(Ranges&),
                    char32_t max) {
    // A union concatenates its children's sets and canonicalises them once.
    if (node.kind == Ast::Union) {
      Ranges all;
      for (std::uint32_t child : node.children) {
        Ranges part;
        if (!child_set(nodes_[child], part)) return false;
        all.insert(all.end(), part.begin(), part.end());
      }
      r = canonical(std::move(all));
      return true;
    }
    Ranges lhs, rhs;
    if (!child_set(nodes_[node.children[0]], lhs)) return false;
    if (!child_set(nodes_[node.children[1]], rhs)) return false;
    // Folding both operands first keeps the result closed under case, as a folded union would be.
    if (fold != nullptr) {
      fold(lhs);
      fold(rhs);
    }
    r = node.op == SetOp::Intersection ? intersect(lhs, rhs)
        : node.op == SetOp::Difference ? difference(lhs, rhs, max)
                                       : symmetric_difference(lhs, rhs, max);
    return true;
  }

  bool unicode_set(const AstNode& node, const Flags& flags, Ranges& r) {
    switch (node.kind) {
      case Ast::Empty:
        r = {};
        return true;
      case Ast::Literal:
        // canonical drops a surrogate literal or cuts the surrogates out of a range.
        r = canonical({{node.c, node.c}});
        return true;
      case Ast::Range:
        r = canonical({{nodes_[node.children[0]].c, nodes_[node.children[1]].c}});
        return true;
      case Ast::AsciiClass:
        r = ascii_classes()[node.ascii].ranges;
        fold_and_negate_unicode(r, node.negated, flags);
        return true;
      case Ast::UnicodeClass: {
        if (!property(node, r)) return false;
        fold_and_negate_unicode(r, node.negated, flags);
        return true;
      }
      case Ast::PerlClass:
        // Already closed under simple case folding.
        r = perl_unicode(node.perl);
        if (node.negated) r = negate(r, kMaxScalar);
        return true;
      case Ast::Bracketed:
        // Folding and negation act on the whole inner set, so under case folding [^a-c] excludes
        // A-C too.
        if (!unicode_set(nodes_[node.children[0]], flags, r)) return false;
        fold_and_negate_unicode(r, node.negated, flags);
        return true;
      case Ast::Union:
      case Ast::BinaryOp:
        return combined_set(
            node, r, [&](const AstNode& child, Ranges& out) { return unicode_set(child, flags, out); },
            flags.case_insensitive ? fold_unicode : nullptr, kMaxScalar);
      default:
        r = {};
        return true;
    }
  }

  // Property sets are looked up once per pattern: a pattern may name the same one many times.
  bool property(const AstNode& node, Ranges& r) {
    // The query kind leads the key and a NUL separates name from value, so name ab with value c
    // and name a with value bc give different keys.
    std::string key(1, static_cast<char>(node.query));
    key += node.name;
    key += '\0';
    key += node.value;
    if (auto it = properties_.find(key); it != properties_.end()) {
      r = it->second;
      return true;
    }
    auto set = unicode_property(node);
    // A failed lookup is not cached; its error ends the translation.
    if (!set) return fail(set.error());
    r = *set;
    properties_.emplace(std::move(key), std::move(*set));
    return true;
  }

  bool class_byte(const AstNode& literal, char32_t& byte) {
    // A \xHH byte above 0x7F is reported as invalid UTF-8, and any other character above 0x7F as
    // Unicode where it is not allowed.
    if (literal.hex_byte && literal.c > 0x7F) return fail(why::kInvalidUtf8);
    if (literal.c > 0x7F) return fail(why::kUnicodeNotAllowed);
    byte = literal.c;
    return true;
  }

  bool byte_set(const AstNode& node, const Flags& flags, Ranges& r) {
    switch (node.kind) {
      case Ast::Empty:
        r = {};
        return true;
      case Ast::Literal: {
        char32_t b = 0;
        if (!class_byte(node, b)) return false;
        r = {{b, b}};
        return true;
      }
      case Ast::Range: {
        char32_t lo = 0, hi = 0;
        if (!class_byte(nodes_[node.children[0]], lo)) return false;
        if (!class_byte(nodes_[node.children[1]], hi)) return false;
        r = {{lo, hi}};
        return true;
      }
      case Ast::AsciiClass:
        r = ascii_classes()[node.ascii].ranges;
        return fold_and_negate_bytes(r, node.negated, flags);
      case Ast::UnicodeClass:
        return fail(why::kUnicodeNotAllowed);
      case Ast::PerlClass:
        // In byte mode \d, \s and \w are their ASCII sets; negated they reach 0xFF and are
        // refused, as \D is.
        r = perl_ascii(node.perl);
        if (node.negated) r = negate(r, kMaxByte);
        if (!r.empty() && r.back().last > 0x7F) return fail(why::kInvalidUtf8);
        return true;
      case Ast::Bracketed:
        if (!byte_set(nodes_[node.children[0]], flags, r)) return false;
        return fold_and_negate_bytes(r, node.negated, flags);
      case Ast::Union:
      case Ast::BinaryOp:
        return combined_set(
            node, r, [&](const AstNode& child, Ranges& out) { return byte_set(child, flags, out); },
            flags.case_insensitive ? fold_ascii : nullptr, kMaxByte);
      default:
        r = {};
        return true;
    }
  }

  // Borrowed: the node vector must outlive the Translator, as it does in parse_regex.
  const std::vector<AstNode>& nodes_;
  // Property sets already looked up for this pattern, under the key property builds.
  std::map<std::string, Ranges> properties_;
  // Set by fail or class_node; run returns it when translate reports false.
  std::optional<RegexError> error_;
  std::size_t total_ranges_ = 0;
};

}  // namespace

// Two stages: parse_syntax checks the text, then a fresh Translator gives the tree its meaning;
// either stage's error is returned as it is.
std::expected<RegexNode, RegexError> parse_regex(std::string_view pattern) {
  auto tree = parse_syntax(pattern);
  if (!tree) return std::unexpected(tree.error());
  return Translator(tree->nodes).run(tree->root);
}

}  // namespace quorvane::pattern
