// Pattern pipeline in four stages, each a section below: the parser turns the pattern text into
// a syntax tree (explicit stacks, no recursion, so any nesting depth parses safely) with the
// error reasons users of the Rust regex syntax know; the nesting check bounds the depth before
// anything recurses; the translator applies flags, case folding and Unicode classes (from ICU)
// to give a RegexNode tree; the generator builder checks satisfiability and the longest sample
// and produces the immutable tree that draws are made from.
#include "drafting/pattern.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

namespace quorvane::drafting {
namespace {

using Ranges = std::vector<CodePointRange>;

// The largest Unicode scalar value. It is the top of the alphabet when a Unicode class is negated,
// and the bound that hex escapes and decoded characters are checked against.
constexpr char32_t kMaxScalar = 0x10FFFF;
// The top of the byte alphabet. It is used when a class is negated with the Unicode flag off; any
// byte class that then reaches above 0x7F is refused.
constexpr char32_t kMaxByte = 0xFF;
// The translated tree may hold at most this many class ranges (8 bytes each): big Unicode
// classes repeated many times would otherwise take gigabytes before any check could run.
constexpr std::size_t kMaxTotalRanges = 1'000'000;

// Parser reasons, as the Rust regex family words them.
namespace why {
// The count in this text matches the check in next_capture_index, which refuses a new group once
// capture_count_ has reached UINT32_MAX.
constexpr const char* kCaptureLimit = "exceeded the maximum number of capturing groups (4294967295)";
constexpr const char* kClassEscapeInvalid = "invalid escape sequence found in character class";
constexpr const char* kClassRangeInvalid =
    "invalid character class range, the start must be <= the end";
constexpr const char* kClassRangeLiteral = "invalid range boundary, must be a literal";
constexpr const char* kClassUnclosed = "unclosed character class";
constexpr const char* kDecimalEmpty = "decimal literal empty";
constexpr const char* kDecimalInvalid = "decimal literal invalid";
constexpr const char* kEscapeHexEmpty = "hexadecimal literal empty";
constexpr const char* kEscapeHexInvalid = "hexadecimal literal is not a Unicode scalar value";
constexpr const char* kEscapeHexInvalidDigit = "invalid hexadecimal digit";
constexpr const char* kEscapeUnexpectedEof =
    "incomplete escape sequence, reached end of pattern prematurely";
constexpr const char* kEscapeUnrecognized = "unrecognized escape sequence";
constexpr const char* kFlagDanglingNegation = "dangling flag negation operator";
constexpr const char* kFlagDuplicate = "duplicate flag";
constexpr const char* kFlagRepeatedNegation = "flag negation operator repeated";
constexpr const char* kFlagUnexpectedEof = "expected flag but got end of regex";
constexpr const char* kFlagUnrecognized = "unrecognized flag";
constexpr const char* kGroupNameDuplicate = "duplicate capture group name";
constexpr const char* kGroupNameEmpty = "empty capture group name";
constexpr const char* kGroupNameInvalid = "invalid capture group character";
constexpr const char* kGroupNameUnexpectedEof = "unclosed capture group name";
constexpr const char* kGroupUnclosed = "unclosed group";
constexpr const char* kGroupUnopened = "unopened group";
constexpr const char* kNestLimitExceeded =
    "exceed the maximum number of nested parentheses/brackets (250)";
constexpr const char* kRepetitionCountInvalid =
    "invalid repetition count range, the start must be <= the end";
constexpr const char* kRepetitionCountDecimalEmpty = "repetition quantifier expects a valid decimal";
constexpr const char* kRepetitionCountUnclosed = "unclosed counted repetition";
constexpr const char* kRepetitionMissing = "repetition operator missing expression";
constexpr const char* kSpecialWordBoundaryUnclosed =
    "special word boundary assertion is either unclosed or contains an invalid character";
constexpr const char* kSpecialWordBoundaryUnrecognized =
    "unrecognized special word boundary assertion, valid choices are: start, end, start-half "
    "or end-half";
constexpr const char* kSpecialWordOrRepetitionUnexpectedEof =
    "found either the beginning of a special word boundary or a bounded repetition on a \\b "
    "with an opening brace, but no closing brace";
constexpr const char* kUnicodeClassInvalid = "invalid Unicode character class";
constexpr const char* kUnsupportedBackreference = "backreferences are not supported";
constexpr const char* kUnsupportedLookAround =
    "look-around, including look-ahead and look-behind, is not supported";
// Translation.
constexpr const char* kUnicodeNotAllowed = "Unicode not allowed here";
// Raised when the Unicode flag is off and a construct could yield a non-ASCII byte. The cases are
// the dot, \B, a \xHH escape above 7F, a negated byte class or Perl class that reaches past 0x7F,
// and a hex byte inside a class.
constexpr const char* kInvalidUtf8 = "pattern can match invalid UTF-8";
constexpr const char* kUnicodePropertyNotFound = "Unicode property not found";
constexpr const char* kUnicodePropertyValueNotFound = "Unicode property value not found";
// Our own.
constexpr const char* kNotUtf8 = "the expression is not valid UTF-8";
}  // namespace why

// Syntax reasons get an "error: " prefix here. expr_error_text later adds its own lead, so an
// unclosed group reads "invalid regular expression: error: unclosed group".
RegexError syntax_error(std::string_view reason) {
  return {RegexErrorKind::RegexSyntax, "error: " + std::string(reason)};
}

// Generation limits keep their text as given. expr_error_text shows them after "cannot generate
// from this expression: ".
RegexError generate_error(std::string reason) {
  return {RegexErrorKind::RegexGenerate, std::move(reason)};
}

// ---------------------------------------------------------------------------------------------
// Characters

std::optional<std::u32string> decode_utf8(std::string_view text) {
  // The decoder is strict and returns nullopt on the first bad sequence. That covers a stray
  // continuation byte, a lead byte of five or more bytes, a truncated tail, an overlong form, a
  // surrogate and any value above 10FFFF. Reserving text.size() is enough because every scalar
  // takes at least one byte.
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      out += static_cast<char32_t>(b0);
      ++i;
      continue;
    }
    std::size_t len = 0;
    char32_t c = 0;
    char32_t min = 0;
    // The lead byte gives the length, the payload bits and the smallest value that needs this
    // length. Example: E2 82 AC gives c = 0x2, then 0x82, then 0x20AC, which is at least 0x800 and
    // is accepted. C0 80 decodes to 0, below the minimum 0x80, and is refused as overlong.
    if ((b0 & 0xE0) == 0xC0) { len = 2; c = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; c = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; c = b0 & 0x07; min = 0x10000; }
    else return std::nullopt;
    // The length is checked before any continuation byte is read, so a sequence cut off at the end
    // of the text fails instead of reading past it.
    if (i + len > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (b & 0x3F);
    }
    // Three checks run on the decoded value: the overlong minimum, the scalar ceiling and the
    // surrogate gap D800..DFFF. Any value that passes is a real scalar, which the rest of the
    // pipeline assumes.
    if (c < min || c > kMaxScalar || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out += c;
    i += len;
  }
  return out;
}

// Encodes one code point as one to four UTF-8 bytes; the caller must pass a value no larger than
// kMaxScalar. Example: U+20AC becomes E2 82 AC, and U+1F600 takes the four-byte branch as F0 9F 98
// 80.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Used to turn parts of the decoded pattern, such as capture names and property names, back into
// UTF-8 text.
std::string to_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

// ICU's White_Space property decides what whitespace mode skips and what parse_decimal skips
// around digits.
bool is_whitespace(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

// ICU's Alphabetic property decides which characters may start a capture group name.
bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

// A character counts as alphanumeric if it is Alphabetic or in one of the number categories Nd, Nl
// or No. Characters after the first in a capture name are checked with this.
bool is_alphanumeric(char32_t c) {
  if (is_alphabetic(c)) return true;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Only ASCII hex digits count, so a fullwidth digit inside \x{...} is refused as an invalid digit.
bool is_hex(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked is_hex first; any other character falls through to the uppercase
// formula.
std::uint32_t hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Any of these characters, escaped, stands for itself. The same set is checked first in
// is_escapeable.
bool is_meta(char32_t c) {
  return std::u32string_view(U"\\.+*?()|[]{}^$#&-~").find(c) != std::u32string_view::npos;
}

// Letters and digits stay reserved for escapes with a meaning; so do < and >.
bool is_escapeable(char32_t c) {
  // Meta characters are always escapeable. Any non-ASCII character is refused here, so "\é"
  // reaches the switch in parse_escape and fails as an unrecognized escape.
  if (is_meta(c)) return true;
  if (c >= 0x80) return false;
  // ASCII punctuation such as "\%" or "\@" is a plain literal. Letters, digits, '<' and '>' must
  // instead have a meaning in parse_escape's switch.
  const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return !alnum && c != '<' && c != '>';
}

// ---------------------------------------------------------------------------------------------
// Syntax tree

enum class Ast : std::uint8_t {
  // Every node lives in one vector and refers to its children by index. Empty stands for an empty
  // branch, an empty group body or an empty class union.
  Empty, Flags, Literal, Dot, Assertion, UnicodeClass, PerlClass, AsciiClass,
  Bracketed,  // [...]: one child, the class set (an item or a BinaryOp)
  Range,      // two Literal children
  Union,      // class items
  BinaryOp,   // two class sets
  // Repetition has one child. A Group gets its one child when its ')' is read. Alternation and
  // Concat always have at least two children, because into_ast collapses shorter lists.
  Repetition, Group, Alternation, Concat,
};

enum class Flag : std::uint8_t {
  // Negation is an item in the list like the others: every flag after it in the same group is
  // switched off.
  Negation, CaseInsensitive, MultiLine, DotAll, SwapGreed, Unicode, Crlf, IgnoreWhitespace,
};

enum class PerlKind : std::uint8_t { Digit, Space, Word };
enum class SetOp : std::uint8_t { Intersection, Difference, SymmetricDifference };
enum class GroupKind : std::uint8_t { CaptureIndex, CaptureName, NonCapturing };
// OneLetter is the \pL form. Named is a single braced name, as in \p{Greek}. NamedValue is a name
// with a value, as in \p{sc=Greek}.
enum class UnicodeQuery : std::uint8_t { OneLetter, Named, NamedValue };

// A POSIX class name and its ASCII ranges, used by the [:name:] form inside brackets.
struct AsciiClass {
  std::string_view name;
  Ranges ranges;
};

// The table is built on first use and never changes. AstNode stores an index into it, so entries
// must not be reordered while nodes hold indices.
const std::vector<AsciiClass>& ascii_classes() {
  static const std::vector<AsciiClass> table{
      {"alnum", {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}}},
      {"alpha", {{'A', 'Z'}, {'a', 'z'}}},
      {"ascii", {{0x00, 0x7F}}},
      {"blank", {{'\t', '\t'}, {' ', ' '}}},
      {"cntrl", {{0x00, 0x1F}, {0x7F, 0x7F}}},
      {"digit", {{'0', '9'}}},
      {"graph", {{'!', '~'}}},
      {"lower", {{'a', 'z'}}},
      {"print", {{' ', '~'}}},
      {"punct", {{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}}},
      {"space", {{'\t', '\r'}, {' ', ' '}}},
      {"upper", {{'A', 'Z'}}},
      {"word", {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}},
      {"xdigit", {{'0', '9'}, {'A', 'F'}, {'a', 'f'}}},
  };
  return table;
}

// One struct serves every kind of node. Only the fields that belong to the node's kind are
// meaningful; the rest keep their defaults.
struct AstNode {
  Ast kind = Ast::Empty;
  char32_t c = 0;          // Literal
  bool hex_byte = false;   // Literal written as \xHH: a byte where Unicode is off
  bool negated = false;    // classes (for \p, already combined with a "!=" query)
  PerlKind perl = PerlKind::Digit;
  std::size_t ascii = 0;   // index into ascii_classes()
  RegexAssertion assertion = RegexAssertion::StartText;
  UnicodeQuery query = UnicodeQuery::Named;
  std::string name, value;  // UnicodeClass query; Group capture name
  std::vector<Flag> flags;  // Flags; NonCapturing group
  GroupKind group = GroupKind::CaptureIndex;
  // Numbers start at 1 and follow the order in which groups open, named ones included.
  std::uint32_t capture_index = 0;
  std::uint32_t min = 0;
  // Absent means the repetition has no upper bound, as with '*', '+' and "{n,}".
  std::optional<std::uint32_t> max;
  bool greedy = true;
  SetOp op = SetOp::Intersection;
  // These are indices into the parser's node vector, not owned nodes.
  std::vector<std::uint32_t> children;
};

// Scans the items in order and returns the state of `wanted`, which is off once a Negation item
// has been passed. For "x-i" the result is true; for "i-x" it is false. If the flag is not
// mentioned, the result is nullopt and the caller keeps its current mode.
std::optional<bool> flag_state(const std::vector<Flag>& items, Flag wanted) {
  bool enable = true;
  for (Flag f : items) {
    if (f == Flag::Negation) enable = false;
    else if (f == wanted) return enable;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Parser

class Parser {
 public:
  // Nodes are only ever appended, so indices stay valid. Code holds indices rather than references
  // across calls to add, because growth of the vector can move its elements.
  explicit Parser(std::u32string pattern) : p_(std::move(pattern)) {
    nodes_.reserve(p_.size() + 1);  // about one node per character
  }

  // The root node, or false with error() set.
  bool parse(std::uint32_t& root) {
    // `concat` collects the items of the current sequence. Groups and alternations push it onto
    // groups_ and start a fresh one, so it always belongs to the innermost open construct.
    std::vector<std::uint32_t> concat;
    for (;;) {
      // In whitespace mode, spaces and comments are skipped before each item, so "a b" under (?x)
      // parses as "ab".
      bump_space();
      if (eof()) break;
      const char32_t c = ch();
      bool ok = true;
      if (c == '(') {
        ok = push_group(concat);
      } else if (c == ')') {
        ok = pop_group(concat);
      } else if (c == '|') {
        push_alternate(concat);
      } else if (c == '[') {
        std::uint32_t cls = 0;
        ok = parse_set_class(cls);
        if (ok) concat.push_back(cls);
      } else if (c == '?' || c == '*' || c == '+') {
        ok = parse_uncounted_repetition(concat);
      } else if (c == '{') {
        ok = parse_counted_repetition(concat);
      } else {
        std::uint32_t prim = 0;
        ok = parse_primitive(prim);
        if (ok) concat.push_back(prim);
      }
      if (!ok) return false;
    }
    // At the end of the pattern, any pending alternation is closed. A group that is still open
    // fails here as unclosed.
    return pop_group_end(std::move(concat), root);
  }

  const char* error() const { return error_; }
  std::vector<AstNode>& nodes() { return nodes_; }

 private:
  // Each entry on the group stack is one of two kinds. An opened group holds the enclosing
  // concatenation, the group's node and the whitespace mode to restore. An alternation marker
  // collects the branches read so far at its level. An alternation entry always sits directly
  // above the group it belongs to, if there is one.
  struct GroupState {
    bool alternation = false;
    std::vector<std::uint32_t> items;  // the enclosing concatenation, or the branches so far
    std::uint32_t group = 0;
    bool ignore_whitespace = false;
  };
  // An open-bracket entry keeps the enclosing union so that it can resume after ']'. An operator
  // entry keeps its left operand and the operator while the right operand is being read.
  struct ClassState {
    bool op = false;                   // false: an open bracket
    std::vector<std::uint32_t> items;  // open bracket: the enclosing union
    std::uint32_t node = 0;            // open bracket: its node; op: the left operand
    SetOp kind = SetOp::Intersection;
  };

  // Records the reason and returns false, so that every caller can write "return fail(...)".
  bool fail(const char* reason) {
    error_ = reason;
    return false;
  }
  bool eof() const { return pos_ >= p_.size(); }
  char32_t ch() const { return p_[pos_]; }
  // Looks at the character after the current one, or gives nullopt when the current character is
  // the last.
  std::optional<char32_t> peek() const {
    if (pos_ + 1 < p_.size()) return p_[pos_ + 1];
    return std::nullopt;
  }
  // Advances one character and reports whether one remains, so "if (!bump())" detects that the end
  // has been reached. At the end it does not move.
  bool bump() {
    if (eof()) return false;
    ++pos_;
    return !eof();
  }
  // Consumes the prefix only when it matches exactly at the current position; otherwise the
  // position is left unchanged.
  bool bump_if(std::u32string_view prefix) {
    if (std::u32string_view(p_).substr(pos_).starts_with(prefix)) {
      pos_ += prefix.size();
      return true;
    }
    return false;
  }
  // Skips nothing outside whitespace mode. Inside it, a '#' comment runs up to and including the
  // next newline, or to the end of the pattern.
  void bump_space() {
    if (!ignore_whitespace_) return;
    while (!eof()) {
      if (is_whitespace(ch())) {
        bump();
      } else if (ch() == '#') {
        bump();
        while (!eof()) {
          const char32_t c = ch();
          bump();
          if (c == '\n') break;
        }
      } else {
        break;
      }
    }
  }
  // Returns false when the end is reached either by the bump itself or by the whitespace skipped
  // after it. Callers use this to report unclosed constructs.
  bool bump_and_bump_space() {
    if (!bump()) return false;
    bump_space();
    return !eof();
  }
  // The next character after the current one, skipping white space in whitespace mode. A
  // comment is not skipped here, as in the Rust regex parser, so that patterns read the same.
  std::optional<char32_t> peek_space() const {
    if (!ignore_whitespace_) return peek();
    if (eof()) return std::nullopt;
    std::size_t start = pos_ + 1;
    bool in_comment = false;
    for (std::size_t i = start; i < p_.size(); ++i) {
      const char32_t c = p_[i];
      if (is_whitespace(c)) continue;
      if (!in_comment && c == '#') {
        in_comment = true;
      } else if (in_comment && c == '\n') {
        in_comment = false;
      } else {
        start = i;
        break;
      }
    }
    if (start < p_.size()) return p_[start];
    return std::nullopt;
  }

  // Returns the new node's index. Indices are 32-bit; the pattern length cap keeps the node count
  // small.
  std::uint32_t add(AstNode node) {
    nodes_.push_back(std::move(node));
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }
  std::uint32_t add_kind(Ast kind, std::vector<std::uint32_t> children = {}) {
    AstNode node;
    node.kind = kind;
    node.children = std::move(children);
    return add(std::move(node));
  }
  std::uint32_t add_literal(char32_t c, bool hex_byte = false) {
    AstNode node;
    node.kind = Ast::Literal;
    node.c = c;
    node.hex_byte = hex_byte;
    return add(std::move(node));
  }
  std::uint32_t add_assertion(RegexAssertion kind) {
    AstNode node;
    node.kind = Ast::Assertion;
    node.assertion = kind;
    return add(std::move(node));
  }
  // Collapses a list of items: none becomes a new Empty node, one is returned as it is, and more
  // become a node of kind `many`. Example: "ab" becomes Concat[a, b], and "a" stays the Literal a.
  std::uint32_t into_ast(std::vector<std::uint32_t> items, Ast many) {
    if (items.empty()) return add_kind(Ast::Empty);
    if (items.size() == 1) return items[0];
    return add_kind(many, std::move(items));
  }

  // --- groups and alternation ---

  bool push_group(std::vector<std::uint32_t>& concat) {
    // parse_group consumes the "(" header. `set_flags` reports the bare "(?flags)" form, which
    // opens no scope.
    std::uint32_t node = 0;
    bool set_flags = false;
    if (!parse_group(node, set_flags)) return false;
    // A bare "(?x)" changes the mode for the rest of the enclosing group and stays in the sequence
    // as a Flags item for the translator. The mode is undone when that group closes, from the
    // state it saved.
    if (set_flags) {
      if (auto x = flag_state(nodes_[node].flags, Flag::IgnoreWhitespace)) ignore_whitespace_ = *x;
      concat.push_back(node);
      return true;
    }
    // For a real group, the outer mode is saved on the stack. A non-capturing "(?x:...)" may
    // change the mode for its body; capture groups inherit the outer mode.
    const bool old = ignore_whitespace_;
    bool next = old;
    if (nodes_[node].group == GroupKind::NonCapturing) {
      if (auto x = flag_state(nodes_[node].flags, Flag::IgnoreWhitespace)) next = *x;
    }
    // The enclosing sequence moves onto the stack, and the group body starts as an empty sequence.
    groups_.push_back({false, std::move(concat), node, old});
    concat = {};
    ignore_whitespace_ = next;
    return true;
  }

  bool pop_group(std::vector<std::uint32_t>& concat) {
    // A ')' with no open group is refused as unopened.
    if (groups_.empty()) return fail(why::kGroupUnopened);
    GroupState top = std::move(groups_.back());
    groups_.pop_back();
    std::optional<std::vector<std::uint32_t>> branches;
    // An alternation on top means the current branches belong to the group beneath it. A top-level
    // "a|b)" has no group beneath and is refused as unopened.
    if (top.alternation) {
      if (groups_.empty() || groups_.back().alternation) return fail(why::kGroupUnopened);
      branches = std::move(top.items);
      top = std::move(groups_.back());
      groups_.pop_back();
    }
    // The whitespace mode from before the group is restored, ending any (?x) that began inside it.
    ignore_whitespace_ = top.ignore_whitespace;
    bump();
    // The last branch is built from the current sequence. Example "(a|bc)": at ')' the stack holds
    // the group and an alternation [a]; [b, c] becomes a Concat, and Alternation[a, Concat]
    // becomes the group's child.
    std::uint32_t body = into_ast(std::move(concat), Ast::Concat);
    if (branches) {
      branches->push_back(body);
      body = into_ast(std::move(*branches), Ast::Alternation);
    }
    nodes_[top.group].children = {body};
    // The group becomes the next item of the enclosing sequence, so a quantifier that follows
    // applies to the whole group.
    concat = std::move(top.items);
    concat.push_back(top.group);
    return true;
  }

  void push_alternate(std::vector<std::uint32_t>& concat) {
    // The current sequence is closed as one branch. The first '|' at a level pushes an alternation
    // entry, whose group field is unused; later bars append to that entry. Example: after the two
    // bars of "a|b|c" the entry holds [a, b], and c is added when the level closes.
    const std::uint32_t item = into_ast(std::move(concat), Ast::Concat);
    concat = {};
    if (!groups_.empty() && groups_.back().alternation) {
      groups_.back().items.push_back(item);
    } else {
      groups_.push_back({true, {item}, 0, false});
    }
    bump();
  }

  bool pop_group_end(std::vector<std::uint32_t> concat, std::uint32_t& root) {
    // With no group or alternation open, the root is simply the top-level sequence.
    if (groups_.empty()) {
      root = into_ast(std::move(concat), Ast::Concat);
      return true;
    }
    GroupState top = std::move(groups_.back());
    groups_.pop_back();
    // A plain group on top means a '(' was never closed.
    if (!top.alternation) return fail(why::kGroupUnclosed);
    top.items.push_back(into_ast(std::move(concat), Ast::Concat));
    root = add_kind(Ast::Alternation, std::move(top.items));
    // Once the top-level alternation has been taken off, anything still beneath it is an unclosed
    // group.
    if (!groups_.empty()) return fail(why::kGroupUnclosed);
    return true;
  }

  bool parse_group(std::uint32_t& node, bool& set_flags) {
    // The position is on '(' here. In whitespace mode, spaces between '(' and '?' are skipped.
    bump();  // (
    bump_space();
    // Look-around prefixes are refused before any group is built.
    if (bump_if(U"?=") || bump_if(U"?!") || bump_if(U"?<=") || bump_if(U"?<!")) {
      return fail(why::kUnsupportedLookAround);
    }
    set_flags = false;
    // Both "(?P<name>" and "(?<name>" make a named capture. It takes its number in opening order
    // like any other, so "(a)(?<n>b)" gives n the number 2.
    if (bump_if(U"?P<") || bump_if(U"?<")) {
      AstNode group;
      group.kind = Ast::Group;
      group.group = GroupKind::CaptureName;
      if (!next_capture_index(group.capture_index)) return false;
      if (!parse_capture_name(group.name)) return false;
      node = add(std::move(group));
      return true;
    }
    // "(?flags)" sets flags for the rest of the group; "(?flags:...)" opens a non-capturing group.
    // An empty list, as in "(?:", is allowed only in the second form.
    if (bump_if(U"?")) {
      if (eof()) return fail(why::kGroupUnclosed);
      std::vector<Flag> flags;
      if (!parse_flags(flags)) return false;
      // parse_flags stops only at ':' or ')', so `end` is one of the two.
      const char32_t end = ch();
      bump();
      AstNode result;
      result.flags = std::move(flags);
      if (end == ')') {
        // (?) reads as a repetition operator with nothing before it.
        if (result.flags.empty()) return fail(why::kRepetitionMissing);
        result.kind = Ast::Flags;
        set_flags = true;
      } else {
        result.kind = Ast::Group;
        result.group = GroupKind::NonCapturing;
      }
      node = add(std::move(result));
      return true;
    }
    AstNode group;
    group.kind = Ast::Group;
    group.group = GroupKind::CaptureIndex;
    if (!next_capture_index(group.capture_index)) return false;
    node = add(std::move(group));
    return true;
  }

  // The counter starts at 0, so the first group gets 1. Once the counter has reached the 32-bit
  // maximum, any further group is refused.
  bool next_capture_index(std::uint32_t& index) {
    if (capture_count_ == UINT32_MAX) return fail(why::kCaptureLimit);
    index = ++capture_count_;
    return true;
  }

  // A name runs up to '>'. The first character must be '_' or alphabetic; later ones may also be
  // digits, '.', '[' or ']'. Example: "(?<a.1>x)" is accepted, and "(?<1a>x)" fails on its first
  // character.
  bool parse_capture_name(std::string& name) {
    if (eof()) return fail(why::kGroupNameUnexpectedEof);
    const std::size_t start = pos_;
    for (;;) {
      if (ch() == '>') break;
      const bool first = pos_ == start;
      const char32_t c = ch();
      const bool ok = first ? (c == '_' || is_alphabetic(c))
                            : (c == '_' || c == '.' || c == '[' || c == ']' || is_alphanumeric(c));
      if (!ok) return fail(why::kGroupNameInvalid);
      // Reaching the end without a '>' leaves the loop, and the check below reports the name as
      // unclosed.
      if (!bump()) break;
    }
    const std::size_t end = pos_;
    if (eof()) return fail(why::kGroupNameUnexpectedEof);
    bump();  // >
    // Refuses "(?<>x)". The '>' has already been consumed, but the error ends the parse.
    if (end == start) return fail(why::kGroupNameEmpty);
    name = to_utf8(std::u32string_view(p_).substr(start, end - start));
    // Names must be unique within the pattern; the set holds every name seen so far.
    if (!capture_names_.insert(name).second) return fail(why::kGroupNameDuplicate);
    return true;
  }

  // The caller has already checked that the position is not at the end. Each character is one
  // flag, or '-' to switch off the flags that follow.
  bool parse_flags(std::vector<Flag>& flags) {
    bool last_was_negation = false;
    while (ch() != ':' && ch() != ')') {
      if (ch() == '-') {
        last_was_negation = true;
        // Only one '-' is allowed per group, so "(?i-m-s)" is refused.
        if (std::ranges::find(flags, Flag::Negation) != flags.end()) {
          return fail(why::kFlagRepeatedNegation);
        }
        flags.push_back(Flag::Negation);
      } else {
        last_was_negation = false;
        Flag flag;
        switch (ch()) {
          case 'i': flag = Flag::CaseInsensitive; break;
          case 'm': flag = Flag::MultiLine; break;
          case 's': flag = Flag::DotAll; break;
          case 'U': flag = Flag::SwapGreed; break;
          case 'u': flag = Flag::Unicode; break;
          case 'R': flag = Flag::Crlf; break;
          case 'x': flag = Flag::IgnoreWhitespace; break;
          default: return fail(why::kFlagUnrecognized);
        }
        // A flag may appear only once, on either side of the '-', so both "(?ii)" and "(?i-i)" are
        // refused.
        if (std::ranges::find(flags, flag) != flags.end()) return fail(why::kFlagDuplicate);
        flags.push_back(flag);
      }
      // Running out of pattern inside the flag list is reported as a missing flag.
      if (!bump()) return fail(why::kFlagUnexpectedEof);
    }
    // "(?i-)" and "(?i-:a)" end right after the negation and are refused.
    if (last_was_negation) return fail(why::kFlagDanglingNegation);
    return true;
  }

  // --- repetition ---

  bool take_repeated(std::vector<std::uint32_t>& concat, std::uint32_t& sub) {
    // The operand is the last item of the current sequence. There is none after "(" or "|", as in
    // "a|*". A Flags item, as in "(?i)*", is also refused.
    if (concat.empty()) return fail(why::kRepetitionMissing);
    sub = concat.back();
    if (nodes_[sub].kind == Ast::Empty || nodes_[sub].kind == Ast::Flags) {
      return fail(why::kRepetitionMissing);
    }
    concat.pop_back();
    return true;
  }

  bool parse_uncounted_repetition(std::vector<std::uint32_t>& concat) {
    const char32_t op = ch();
    std::uint32_t sub = 0;
    if (!take_repeated(concat, sub)) return false;
    AstNode rep;
    rep.kind = Ast::Repetition;
    rep.children = {sub};
    // '?' means 0..1, '*' means 0 with no upper bound, and '+' means 1 with no upper bound.
    if (op == '?') { rep.min = 0; rep.max = 1; }
    else if (op == '*') { rep.min = 0; }
    else { rep.min = 1; }
    // A '?' right after the operator makes it lazy, as in "a*?". bump returns false at the end, so
    // ch() is never read past the pattern.
    if (bump() && ch() == '?') {
      rep.greedy = false;
      bump();
    }
    concat.push_back(add(std::move(rep)));
    return true;
  }

  // A decimal with white space allowed around and between its digits; either the number or
  // the reason it is not one.
  std::expected<std::uint32_t, const char*> parse_decimal() {
    while (!eof() && is_whitespace(ch())) bump();
    // `value` stops growing once it passes UINT32_MAX, so the 64-bit sum cannot overflow, and the
    // number is still reported as invalid. Example: "4294967296" gives kDecimalInvalid.
    bool any = false;
    std::uint64_t value = 0;
    while (!eof() && ch() >= '0' && ch() <= '9') {
      any = true;
      if (value <= UINT32_MAX) value = value * 10 + (ch() - '0');
      bump_and_bump_space();
    }
    while (!eof() && is_whitespace(ch())) bump_and_bump_space();
    if (!any) return std::unexpected(why::kDecimalEmpty);
    if (value > UINT32_MAX) return std::unexpected(why::kDecimalInvalid);
    return static_cast<std::uint32_t>(value);
  }

  std::expected<std::uint32_t, const char*> parse_count() {
    auto count = parse_decimal();
    // Inside a counted repetition, a missing number gets the wording about the repetition
    // quantifier instead.
    if (!count && count.error() == why::kDecimalEmpty) {
      return std::unexpected(why::kRepetitionCountDecimalEmpty);
    }
    return count;
  }

  bool parse_counted_repetition(std::vector<std::uint32_t>& concat) {
    std::uint32_t sub = 0;
    if (!take_repeated(concat, sub)) return false;
    // The position is on '{'. A pattern ending right after it, as in "a{", is unclosed.
    if (!bump_and_bump_space()) return fail(why::kRepetitionCountUnclosed);
    // The number's error is held back until the form is known. A pattern that ends here, as in
    // "a{3", then reports an unclosed counted repetition instead of a number error.
    const auto first = parse_count();
    if (eof()) return fail(why::kRepetitionCountUnclosed);
    AstNode rep;
    rep.kind = Ast::Repetition;
    rep.children = {sub};
    // Three forms are read. "a{3}" gives min 3 and max 3. "a{2,}" gives min 2 with no maximum.
    // "a{2,5}" gives min 2 and max 5. A missing first number fails in every form, so "a{,5}" is
    // refused.
    if (ch() == ',') {
      if (!bump_and_bump_space()) return fail(why::kRepetitionCountUnclosed);
      if (ch() != '}') {
        if (!first) return fail(first.error());
        const auto last = parse_count();
        if (!last) return fail(last.error());
        rep.min = *first;
        rep.max = *last;
      } else {
        if (!first) return fail(first.error());
        rep.min = *first;
      }
    } else {
      if (!first) return fail(first.error());
      rep.min = *first;
      rep.max = *first;
    }
    // The closing brace must follow the last number. A stray character, as in "a{2x}", is reported
    // as unclosed.
    if (eof() || ch() != '}') return fail(why::kRepetitionCountUnclosed);
    // A '?' after the brace makes the repetition lazy, as with the other operators.
    if (bump_and_bump_space() && ch() == '?') {
      rep.greedy = false;
      bump();
    }
    // Refuses "a{5,2}". The check comes after the lazy suffix has been consumed.
    if (rep.max && rep.min > *rep.max) return fail(why::kRepetitionCountInvalid);
    concat.push_back(add(std::move(rep)));
    return true;
  }

  // --- primitives and escapes ---

  bool parse_primitive(std::uint32_t& node) {
    // '^' and '$' are parsed as line assertions; the translator turns them into text anchors
    // unless the multi-line flag is on. Any other character, including ']' and '}' outside a
    // class, is a literal.
    switch (ch()) {
      case '\\':
        return parse_escape(node);
      case '.':
        node = add_kind(Ast::Dot);
        bump();
        return true;
      case '^':
        node = add_assertion(RegexAssertion::StartLine);
        bump();
        return true;
      case '$':
        node = add_assertion(RegexAssertion::EndLine);
        bump();
        return true;
      default:
        node = add_literal(ch());
        bump();
        return true;
    }
  }

  bool parse_escape(std::uint32_t& node) {
    // A backslash at the very end of the pattern is refused.
    if (!bump()) return fail(why::kEscapeUnexpectedEof);
    const char32_t c = ch();
    // Any escaped digit, "\0" included, is taken as a backreference and refused.
    if (c >= '0' && c <= '9') return fail(why::kUnsupportedBackreference);
    if (c == 'x' || c == 'u' || c == 'U') return parse_hex(node);
    if (c == 'p' || c == 'P') return parse_unicode_class(node);
    if (c == 'd' || c == 's' || c == 'w' || c == 'D' || c == 'S' || c == 'W') {
      AstNode perl;
      perl.kind = Ast::PerlClass;
      perl.negated = c == 'D' || c == 'S' || c == 'W';
      perl.perl = (c == 'd' || c == 'D') ? PerlKind::Digit
                  : (c == 's' || c == 'S') ? PerlKind::Space
                                           : PerlKind::Word;
      bump();
      node = add(std::move(perl));
      return true;
    }
    // The position moves past the escape letter before its meaning is decided, so every branch
    // below starts just after the escape.
    bump();
    if (is_escapeable(c)) {
      node = add_literal(c);
      return true;
    }
    // These letters have fixed meanings. "\<" and "\>" reach this switch because is_escapeable
    // keeps '<' and '>' out of the literal escapes.
    switch (c) {
      case 'a': node = add_literal(0x07); return true;
      case 'f': node = add_literal(0x0C); return true;
      case 't': node = add_literal('\t'); return true;
      case 'n': node = add_literal('\n'); return true;
      case 'r': node = add_literal('\r'); return true;
      case 'v': node = add_literal(0x0B); return true;
      case 'A': node = add_assertion(RegexAssertion::StartText); return true;
      case 'z': node = add_assertion(RegexAssertion::EndText); return true;
      case 'B': node = add_assertion(RegexAssertion::NotWordBoundary); return true;
      case '<': node = add_assertion(RegexAssertion::WordStart); return true;
      case '>': node = add_assertion(RegexAssertion::WordEnd); return true;
      // A '{' after \b may start a special boundary such as "\b{start}". Otherwise the assertion
      // is a plain word boundary, and the brace is left for whatever follows.
      case 'b': {
        RegexAssertion kind = RegexAssertion::WordBoundary;
        if (!eof() && ch() == '{') {
          if (!maybe_parse_special_word_boundary(kind)) return false;
        }
        node = add_assertion(kind);
        return true;
      }
      default:
        return fail(why::kEscapeUnrecognized);
    }
  }

  // After \b: \b{start}, \b{end}, \b{start-half} or \b{end-half}; anything else that does not
  // begin with a letter or '-' is left for the counted-repetition parser.
  bool maybe_parse_special_word_boundary(RegexAssertion& kind) {
    auto valid = [](char32_t c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    };
    // `start` is the position of the '{', kept so the brace can be handed back to the caller.
    const std::size_t start = pos_;
    if (!bump_and_bump_space()) return fail(why::kSpecialWordOrRepetitionUnexpectedEof);
    // When the first character inside the brace is not a letter or '-', the position returns to
    // '{'. "\b{2}" then parses as a counted repetition of \b.
    if (!valid(ch())) {
      pos_ = start;
      return true;
    }
    std::string word;
    // Letters and '-' are collected into the word; in whitespace mode, spaces between them are
    // skipped.
    while (!eof() && valid(ch())) {
      word += static_cast<char>(ch());
      bump_and_bump_space();
    }
    if (eof() || ch() != '}') return fail(why::kSpecialWordBoundaryUnclosed);
    bump();
    if (word == "start") kind = RegexAssertion::WordStart;
    else if (word == "end") kind = RegexAssertion::WordEnd;
    else if (word == "start-half") kind = RegexAssertion::WordStartHalf;
    else if (word == "end-half") kind = RegexAssertion::WordEndHalf;
    else return fail(why::kSpecialWordBoundaryUnrecognized);
    return true;
  }

  bool parse_hex(std::uint32_t& node) {
    const char32_t kind = ch();
    const int digits = kind == 'x' ? 2 : kind == 'u' ? 4 : 8;
    if (!bump_and_bump_space()) return fail(why::kEscapeUnexpectedEof);
    std::uint64_t value = 0;
    // The braced form takes any number of digits: "\x{263A}" is U+263A. An empty "\x{}" fails as
    // an empty literal.
    if (ch() == '{') {
      bool any = false;
      while (bump_and_bump_space() && ch() != '}') {
        if (!is_hex(ch())) return fail(why::kEscapeHexInvalidDigit);
        any = true;
        // Once the value passes kMaxScalar it stops growing, so a long digit run cannot overflow
        // and still fails the scalar check below.
        if (value <= kMaxScalar) value = value * 16 + hex_value(ch());
      }
      if (eof()) return fail(why::kEscapeUnexpectedEof);
      bump_and_bump_space();  // }
      if (!any) return fail(why::kEscapeHexEmpty);
      if (value > kMaxScalar || (value >= 0xD800 && value <= 0xDFFF)) {
        return fail(why::kEscapeHexInvalid);
      }
      node = add_literal(static_cast<char32_t>(value));
      return true;
    }
    // Fixed form: "\x41" is 'A', and "\U0001F600" is U+1F600. Eight hex digits fit easily in the
    // 64-bit value.
    for (int i = 0; i < digits; ++i) {
      if (i > 0 && !bump_and_bump_space()) return fail(why::kEscapeUnexpectedEof);
      if (!is_hex(ch())) return fail(why::kEscapeHexInvalidDigit);
      value = value * 16 + hex_value(ch());
    }
    bump_and_bump_space();
    if (value > kMaxScalar || (value >= 0xD800 && value <= 0xDFFF)) {
      return fail(why::kEscapeHexInvalid);
    }
    node = add_literal(static_cast<char32_t>(value), kind == 'x');
    return true;
  }

  bool parse_unicode_class(std::uint32_t& node) {
    AstNode cls;
    cls.kind = Ast::UnicodeClass;
    // "\P" starts out negated. A "!=" query below flips the negation again.
    cls.negated = ch() == 'P';
    if (!bump_and_bump_space()) return fail(why::kEscapeUnexpectedEof);
    if (ch() == '{') {
      std::u32string body;
      while (bump_and_bump_space() && ch() != '}') body += ch();
      if (eof()) return fail(why::kEscapeUnexpectedEof);
      bump();
      const std::string text = to_utf8(body);
      std::size_t at = 0;
      std::size_t skip = 0;
      // "!=" is checked first, so "\p{sc!=Greek}" becomes a negated "sc=Greek", and
      // "\P{sc!=Greek}" is not negated at all. Otherwise the first ':' splits the name from the
      // value, and failing that the first '='.
      if ((at = text.find("!=")) != std::string::npos) {
        skip = 2;
        cls.negated = !cls.negated;
      } else if ((at = text.find(':')) != std::string::npos ||
                 (at = text.find('=')) != std::string::npos) {
        skip = 1;
      }
      if (skip != 0) {
        cls.query = UnicodeQuery::NamedValue;
        cls.name = text.substr(0, at);
        cls.value = text.substr(at + skip);
      } else {
        cls.query = UnicodeQuery::Named;
        cls.name = text;
      }
    } else {
      // Single-letter form: "\pL" gives the name "L". A backslash in the letter's place is
      // refused.
      const char32_t c = ch();
      if (c == '\\') return fail(why::kUnicodeClassInvalid);
      bump_and_bump_space();
      cls.query = UnicodeQuery::OneLetter;
      append_utf8(cls.name, c);
    }
    node = add(std::move(cls));
    return true;
  }

  // --- bracketed classes ---

  bool parse_set_class(std::uint32_t& out) {
    // `items` is the union at the current bracket depth. classes_ holds the enclosing brackets and
    // any pending set operators, and the loop ends when the outermost ']' closes.
    std::vector<std::uint32_t> items;
    for (;;) {
      bump_space();
      if (eof()) return fail(why::kClassUnclosed);
      const char32_t c = ch();
      if (c == '[') {
        // "[:name:]" is tried only inside an open bracket. The outer '[' always opens a class, so
        // "[[:alpha:]]" is the way to write a POSIX class.
        if (!classes_.empty()) {
          std::uint32_t ascii = 0;
          if (maybe_parse_ascii_class(ascii)) {
            items.push_back(ascii);
            continue;
          }
        }
        if (!push_class_open(items)) return false;
      } else if (c == ']') {
        // A ']' closes the innermost bracket. `done` is set only when that bracket is the
        // outermost.
        bool done = false;
        pop_class(items, done, out);
        if (done) return true;
      } else if (c == '&' && peek() == U'&') {
        bump_if(U"&&");
        push_class_op(SetOp::Intersection, items);
      } else if (c == '-' && peek() == U'-') {
        bump_if(U"--");
        push_class_op(SetOp::Difference, items);
      } else if (c == '~' && peek() == U'~') {
        bump_if(U"~~");
        push_class_op(SetOp::SymmetricDifference, items);
      } else {
        std::uint32_t item = 0;
        if (!parse_set_class_range(item)) return false;
        items.push_back(item);
      }
    }
  }

  bool push_class_open(std::vector<std::uint32_t>& items) {
    // The position is on '['. The class fails as unclosed if the pattern ends right after it.
    if (!bump_and_bump_space()) return fail(why::kClassUnclosed);
    AstNode bracket;
    bracket.kind = Ast::Bracketed;
    // A '^' right after '[' negates the whole bracket.
    if (ch() == '^') {
      bracket.negated = true;
      if (!bump_and_bump_space()) return fail(why::kClassUnclosed);
    }
    // Leading '-' are literal; so is a ']' first in the class, so [] cannot be written.
    std::vector<std::uint32_t> nested;
    while (ch() == '-') {
      nested.push_back(add_literal('-'));
      if (!bump_and_bump_space()) return fail(why::kClassUnclosed);
    }
    if (nested.empty() && ch() == ']') {
      nested.push_back(add_literal(']'));
      if (!bump_and_bump_space()) return fail(why::kClassUnclosed);
    }
    // The bracket node is added and the enclosing union is saved on the stack. The new union
    // starts with any leading literals, so "[-a]" holds '-' and 'a', and "[]a]" holds ']' and 'a'.
    const std::uint32_t node = add(std::move(bracket));
    classes_.push_back({false, std::move(items), node, SetOp::Intersection});
    items = std::move(nested);
    return true;
  }

  void pop_class(std::vector<std::uint32_t>& items, bool& done, std::uint32_t& out) {
    // Any pending operator is finished with the current union as its right side, and the result
    // becomes the bracket's only child.
    const std::uint32_t set = pop_class_op(into_ast(std::move(items), Ast::Union));
    ClassState open = std::move(classes_.back());
    classes_.pop_back();
    bump();  // ]
    nodes_[open.node].children = {set};
    // When the outermost bracket closes, its node is the result. A nested bracket becomes one more
    // item of the enclosing union instead.
    if (classes_.empty()) {
      out = open.node;
      done = true;
      items = {};
      return;
    }
    items = std::move(open.items);
    items.push_back(open.node);
    done = false;
  }

  void push_class_op(SetOp kind, std::vector<std::uint32_t>& items) {
    // The left operand is the current union, combined first with any pending operator. Operators
    // therefore group left to right: "[a&&b--c]" becomes ((a&&b)--c). The right operand ends at
    // the next operator or at ']'.
    const std::uint32_t lhs = pop_class_op(into_ast(std::move(items), Ast::Union));
    classes_.push_back({true, {}, lhs, kind});
    items = {};
  }

  std::uint32_t pop_class_op(std::uint32_t rhs) {
    // Only an operator entry on top is consumed. An open-bracket entry is left for pop_class.
    if (classes_.empty() || !classes_.back().op) return rhs;
    const ClassState op = std::move(classes_.back());
    classes_.pop_back();
    AstNode node;
    node.kind = Ast::BinaryOp;
    node.op = op.kind;
    node.children = {op.node, rhs};
    return add(std::move(node));
  }

  bool parse_set_class_item(std::uint32_t& node) {
    // Escapes inside a class go through the same escape parser, so \d and \pL work here. So do
    // assertions, which parse_set_class_range then refuses.
    if (ch() == '\\') return parse_escape(node);
    node = add_literal(ch());
    bump();
    return true;
  }

  bool parse_set_class_range(std::uint32_t& item) {
    std::uint32_t first = 0;
    if (!parse_set_class_item(first)) return false;
    bump_space();
    if (eof()) return fail(why::kClassUnclosed);
    // This is not a range if no '-' follows, or if the '-' is followed by ']' or another '-'. So
    // "[a-]" holds 'a' and '-', and "[a--b]" is a difference.
    if (ch() != '-' || peek_space() == U']' || peek_space() == U'-') {
      const Ast kind = nodes_[first].kind;
      // A single item must be a literal or a class. "[\b]" and "[\A]" parse as assertions and are
      // refused as invalid escapes.
      if (kind != Ast::Literal && kind != Ast::UnicodeClass && kind != Ast::PerlClass) {
        return fail(why::kClassEscapeInvalid);
      }
      item = first;
      return true;
    }
    if (!bump_and_bump_space()) return fail(why::kClassUnclosed);
    std::uint32_t last = 0;
    if (!parse_set_class_item(last)) return false;
    // Both ends of a range must be literals, so "[\d-z]" is refused.
    if (nodes_[first].kind != Ast::Literal || nodes_[last].kind != Ast::Literal) {
      return fail(why::kClassRangeLiteral);
    }
    // Ends are compared as code points, so "[z-a]" is refused and "[a-a]" is accepted.
    if (nodes_[first].c > nodes_[last].c) return fail(why::kClassRangeInvalid);
    item = add_kind(Ast::Range, {first, last});
    return true;
  }

  // [:name:] or [:^name:] inside a bracketed class; on anything else the position is restored.
  bool maybe_parse_ascii_class(std::uint32_t& node) {
    const std::size_t start = pos_;
    auto give_up = [&] {
      pos_ = start;
      return false;
    };
    // The position is on '['. A ':' must follow for this to be a POSIX class.
    if (!bump() || ch() != ':') return give_up();
    if (!bump()) return give_up();
    bool negated = false;
    if (ch() == '^') {
      negated = true;
      if (!bump()) return give_up();
    }
    const std::size_t name_start = pos_;
    // Scans to the next ':'. If the pattern runs out first, the attempt gives up.
    while (ch() != ':' && bump()) {
    }
    if (eof()) return give_up();
    const std::string name = to_utf8(std::u32string_view(p_).substr(name_start, pos_ - name_start));
    // The name must be followed by ":]" exactly, so "[:alpha]" is not a POSIX class.
    if (!bump_if(U":]")) return give_up();
    const auto& table = ascii_classes();
    const auto it = std::ranges::find(table, std::string_view(name), &AsciiClass::name);
    // An unknown name gives up, so "[[:foo:]]" parses as a nested bracket holding ':', 'f', 'o',
    // 'o' and ':'.
    if (it == table.end()) return give_up();
    AstNode cls;
    cls.kind = Ast::AsciiClass;
    cls.ascii = static_cast<std::size_t>(it - table.begin());
    cls.negated = negated;
    node = add(std::move(cls));
    return true;
  }

  // The decoded pattern: the parser works on whole scalars, so a position is a character index.
  std::u32string p_;
  std::size_t pos_ = 0;
  // The whitespace mode in force at the current position. It is changed by (?x) items and restored
  // from groups_ entries.
  bool ignore_whitespace_ = false;
  // The number of the last capture group opened.
  std::uint32_t capture_count_ = 0;
  std::set<std::string> capture_names_;
  std::vector<AstNode> nodes_;
  // Empty outside any group or alternation. pop_group_end requires this stack to be empty, or to
  // hold a lone alternation.
  std::vector<GroupState> groups_;
  // Empty outside a bracketed class. parse_set_class uses this to tell the outermost ']' from
  // nested ones.
  std::vector<ClassState> classes_;
  const char* error_ = "";
};

// Depth counts groups, bracketed classes, class unions and set operations, repetitions,
// concatenations and alternations, as the Rust regex parser counts them; the walk stops as soon
// as the limit is passed, so it never recurses deeper than the limit.
bool within_nest_limit(const std::vector<AstNode>& nodes, std::uint32_t index, std::size_t depth) {
  const AstNode& node = nodes[index];
  switch (node.kind) {
    case Ast::Bracketed: case Ast::Union: case Ast::BinaryOp: case Ast::Repetition:
    case Ast::Group: case Ast::Alternation: case Ast::Concat:
      // Only structural kinds add depth; literals, classes and assertions do not. Example: "((a))"
      // reaches depth 3, counting two groups and the repetition-free concat chain only where such
      // nodes exist.
      if (++depth > kRegexNestLimit) return false;
      break;
    default:
      break;
  }
  for (std::uint32_t child : node.children) {
    if (!within_nest_limit(nodes, child, depth)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Range sets

// Sorted, merged, and without surrogates (no Unicode scalar value lies in D800..DFFF).
Ranges canonical(Ranges r) {
  // Ranges are sorted by start, then merged when they overlap or touch. Example: {5,9}, {1,3},
  // {4,4} sorts to {1,3}, {4,4}, {5,9} and merges into {1,9}. The +1 cannot overflow, because a
  // range ends at kMaxScalar at most.
  std::ranges::sort(r, [](const auto& a, const auto& b) { return a.first < b.first; });
  Ranges merged;
  for (const auto& x : r) {
    if (!merged.empty() && x.first <= merged.back().last + 1) {
      merged.back().last = std::max(merged.back().last, x.last);
    } else {
      merged.push_back(x);
    }
  }
  Ranges out;
  for (const auto& x : merged) {
    // Surrogates are cut out after the merge, so the output stays sorted and disjoint. Example:
    // {D000, E100} becomes {D000, D7FF} and {E000, E100}.
    if (x.last < 0xD800 || x.first > 0xDFFF) {
      out.push_back(x);
      continue;
    }
    if (x.first < 0xD800) out.push_back({x.first, 0xD7FF});
    if (x.last > 0xDFFF) out.push_back({0xE000, x.last});
  }
  return out;
}

// The result of union_of is canonical whatever the order of its inputs.
Ranges union_of(Ranges a, const Ranges& b) {
  a.insert(a.end(), b.begin(), b.end());
  return canonical(std::move(a));
}

// `a` must be canonical and lie within 0..max; the result is the gaps between its ranges. Example:
// {'0','9'} with max 0xFF gives {0x00,0x2F} and {0x3A,0xFF}. An empty `a` gives the whole
// alphabet.
Ranges negate(const Ranges& a, char32_t max) {
  Ranges out;
  char32_t next = 0;
  for (const auto& x : a) {
    if (x.first > next) out.push_back({next, x.first - 1});
    next = x.last + 1;
  }
  // The tail gap after the last range, if any. canonical then removes surrogates from a Unicode
  // complement.
  if (a.empty() || a.back().last < max) out.push_back({next, max});
  return canonical(std::move(out));
}

// Walks two sorted, disjoint lists together and advances the one whose current range ends first.
// Example: {1,5}, {8,9} intersected with {4,8} gives {4,5} and {8,8}.
Ranges intersect(const Ranges& a, const Ranges& b) {
  Ranges out;
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t lo = std::max(a[i].first, b[j].first);
    const char32_t hi = std::min(a[i].last, b[j].last);
    if (lo <= hi) out.push_back({lo, hi});
    if (a[i].last < b[j].last) ++i;
    else ++j;
  }
  return out;
}

Ranges difference(const Ranges& a, const Ranges& b, char32_t max) {
  return intersect(a, negate(b, max));
}

// The members of exactly one side: the union minus the intersection. Example: {1,5} and {4,8} give
// {1,3} and {6,8}.
Ranges symmetric_difference(const Ranges& a, const Ranges& b, char32_t max) {
  return difference(union_of(a, b), intersect(a, b), max);
}

// Copies ICU's ranges and makes them canonical, which also drops any surrogates ICU included.
Ranges ranges_of(const icu::UnicodeSet& set) {
  Ranges out;
  for (int32_t i = 0; i < set.getRangeCount(); ++i) {
    out.push_back({static_cast<char32_t>(set.getRangeStart(i)),
                   static_cast<char32_t>(set.getRangeEnd(i))});
  }
  return canonical(std::move(out));
}

// ---------------------------------------------------------------------------------------------
// Unicode data (ICU), built once per process and read-only afterwards

Ranges icu_pattern_set(const char* pattern) {
  // Parses an ICU set pattern. If parsing fails, the result is an empty set, so the class matches
  // nothing rather than causing an error.
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set(icu::UnicodeString(pattern, -1, US_INV), status);
  return U_SUCCESS(status) ? ranges_of(set) : Ranges{};
}

const Ranges& perl_unicode(PerlKind kind) {
  // Each set is built on first use and then shared. \w is Alphabetic, marks, decimal digits,
  // connector punctuation and Join_Control.
  static const Ranges digit = icu_pattern_set("[\\p{Nd}]");
  static const Ranges space = icu_pattern_set("[\\p{White_Space}]");
  static const Ranges word =
      icu_pattern_set("[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}]");
  switch (kind) {
    case PerlKind::Digit: return digit;
    case PerlKind::Space: return space;
    case PerlKind::Word: return word;
  }
  return digit;
}

// The ASCII forms, used when the Unicode flag is off. Negating one over 0..0xFF is refused in
// byte_set because the result reaches above 0x7F.
Ranges perl_ascii(PerlKind kind) {
  switch (kind) {
    case PerlKind::Digit: return {{'0', '9'}};
    case PerlKind::Space: return {{'\t', '\r'}, {' ', ' '}};
    case PerlKind::Word: return {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
  }
  return {};
}

// Simple case folding orbits: characters that share a simple case fold, such as k, K and the
// Kelvin sign. Sorted by character, each with the index of its orbit.
struct CaseOrbits {
  // `members` holds (character, orbit index) pairs sorted for binary search, and `orbits` holds
  // each group sorted. A character appears here only if it has at least one case partner.
  std::vector<std::pair<char32_t, std::uint32_t>> members;
  std::vector<std::vector<char32_t>> orbits;
};

const CaseOrbits& case_orbits() {
  static const CaseOrbits table = [] {
    std::map<char32_t, std::vector<char32_t>> by_fold;
    // On first use, every scalar is folded once, about 1.1 million ICU calls. Characters are
    // grouped by their fold target. Example: 'K' and U+212A both fold to 'k', so 'k' gets the
    // orbit {K, k, U+212A}.
    for (char32_t c = 0; c <= kMaxScalar; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      const auto folded =
          static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
      if (folded != c) by_fold[folded].push_back(c);
    }
    CaseOrbits t;
    for (auto& [folded, others] : by_fold) {
      // The fold target joins its own orbit; it was left out above because it folds to itself.
      others.push_back(folded);
      std::ranges::sort(others);
      const auto index = static_cast<std::uint32_t>(t.orbits.size());
      for (char32_t c : others) t.members.emplace_back(c, index);
      t.orbits.push_back(std::move(others));
    }
    std::ranges::sort(t.members);
    return t;
  }();
  return table;
}

const std::vector<char32_t>* case_orbit(char32_t c) {
  const auto& t = case_orbits();
  // Searching for (c, 0) finds c's entry if it exists, since every entry for c has the same orbit
  // index. The result is nullptr when c has no case partners.
  const auto it = std::ranges::lower_bound(t.members, std::make_pair(c, std::uint32_t{0}));
  if (it == t.members.end() || it->first != c) return nullptr;
  return &t.orbits[it->second];
}

void fold_unicode(Ranges& r) {
  const auto& t = case_orbits();
  Ranges extra;
  // Walks the sorted members and the sorted ranges of r together. Each member that falls inside r
  // pulls in its whole orbit, so "[a-c]" also gains A, B and C. The loop stops once r is
  // exhausted.
  std::size_t j = 0;
  for (const auto& [c, orbit] : t.members) {
    while (j < r.size() && r[j].last < c) ++j;
    if (j == r.size()) break;
    if (r[j].first <= c) {
      for (char32_t m : t.orbits[orbit]) extra.push_back({m, m});
    }
  }
  if (!extra.empty()) r = union_of(std::move(r), extra);
}

void fold_ascii(Ranges& r) {
  Ranges extra;
  // The ASCII letters are mirrored by 32. Example: {'X','b'} gives {'x','z'} from the uppercase
  // part and {'A','B'} from the lowercase part, and these are merged into r.
  for (const auto& x : intersect(r, {{'A', 'Z'}})) extra.push_back({x.first + 32, x.last + 32});
  for (const auto& x : intersect(r, {{'a', 'z'}})) extra.push_back({x.first - 32, x.last - 32});
  if (!extra.empty()) r = union_of(std::move(r), extra);
}

// Property names compare without case, spaces, '_' and '-', and an "is" prefix is ignored.
std::string normalize_name(std::string_view name) {
  // Example: "Is_Greek" becomes "greek", and "General-Category" becomes "generalcategory". Bytes
  // of 0x80 and above are dropped, so non-ASCII names never match.
  std::size_t start = 0;
  bool starts_with_is = false;
  if (name.size() >= 2 && (name[0] == 'i' || name[0] == 'I') && (name[1] == 's' || name[1] == 'S')) {
    starts_with_is = true;
    start = 2;
  }
  std::string out;
  for (std::size_t i = start; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b == ' ' || b == '_' || b == '-' || b >= 0x80) continue;
    out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
  }
  // "isc" is the alias of Other (C), not "is" + "c".
  if (starts_with_is && out == "c") out = "isc";
  return out;
}

// The binary properties a pattern may name (those of the Unicode character database files
// PropList, DerivedCoreProperties and emoji-data), in normalized form.
bool is_supported_binary(UProperty property) {
  // The normalized names are built once. A property is accepted only if its ICU long name,
  // normalized, is in this set.
  static const std::set<std::string> names = [] {
    std::set<std::string> set;
    for (const char* n :
         {"ASCII_Hex_Digit", "Alphabetic", "Bidi_Control", "Bidi_Mirrored", "Case_Ignorable",
          "Cased", "Changes_When_Casefolded", "Changes_When_Casemapped",
          "Changes_When_Lowercased", "Changes_When_Titlecased",
          "Changes_When_Uppercased", "Dash", "Default_Ignorable_Code_Point", "Deprecated",
          "Diacritic", "Emoji", "Emoji_Component", "Emoji_Modifier", "Emoji_Modifier_Base",
          "Emoji_Presentation", "Extended_Pictographic", "Extender", "Grapheme_Base",
          "Grapheme_Extend", "Hex_Digit", "IDS_Binary_Operator", "IDS_Trinary_Operator",
          "ID_Continue", "ID_Start", "Ideographic", "Join_Control", "Logical_Order_Exception",
          "Lowercase", "Math", "Noncharacter_Code_Point", "Pattern_Syntax", "Pattern_White_Space",
          "Prepended_Concatenation_Mark", "Quotation_Mark", "Radical", "Regional_Indicator",
          "Sentence_Terminal", "Soft_Dotted", "Terminal_Punctuation", "Unified_Ideograph",
          "Uppercase", "Variation_Selector", "White_Space", "XID_Continue", "XID_Start"}) {
      set.insert(normalize_name(n));
    }
    return set;
  }();
  const char* long_name = u_getPropertyName(property, U_LONG_PROPERTY_NAME);
  return long_name != nullptr && names.contains(normalize_name(long_name));
}

Ranges int_property_set(UProperty property, int32_t value) {
  // Collects every code point whose value for `property` is `value`. An ICU failure gives an empty
  // set, which matches nothing.
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set;
  set.applyIntPropertyValue(property, value, status);
  return U_SUCCESS(status) ? ranges_of(set) : Ranges{};
}

std::optional<Ranges> general_category(const std::string& norm) {
  // "any", "ascii" and "assigned" are handled here. "assigned" is the complement of the unassigned
  // category Cn.
  if (norm == "any") return Ranges{{0, kMaxScalar}};
  if (norm == "ascii") return Ranges{{0, 0x7F}};
  if (norm == "assigned") {
    return negate(int_property_set(UCHAR_GENERAL_CATEGORY_MASK, U_GC_CN_MASK), kMaxScalar);
  }
  // Any other name is looked up among ICU's general-category mask values, so names for a group of
  // categories and for single categories are both resolved here.
  const int32_t mask = u_getPropertyValueEnum(UCHAR_GENERAL_CATEGORY_MASK, norm.c_str());
  if (mask == UCHAR_INVALID_CODE) return std::nullopt;
  return int_property_set(UCHAR_GENERAL_CATEGORY_MASK, mask);
}

std::optional<int32_t> script_code(const std::string& norm) {
  const int32_t code = u_getPropertyValueEnum(UCHAR_SCRIPT, norm.c_str());
  if (code == UCHAR_INVALID_CODE) return std::nullopt;
  return code;
}

// Age values: "6.0" or the long form "V6_0" (normalized "v60"); each means every character
// assigned in that version or an earlier one.
std::optional<Ranges> age_set(const std::string& norm) {
  // Only these versions are accepted. Each one means every character assigned in that version or
  // earlier, as ICU's Age alias gives it.
  static const std::set<std::string> versions{
      "1.1", "2.0", "2.1", "3.0", "3.1", "3.2", "4.0", "4.1", "5.0", "5.1", "5.2", "6.0", "6.1",
      "6.2", "6.3", "7.0", "8.0", "9.0", "10.0", "11.0", "12.0", "12.1", "13.0", "14.0", "15.0"};
  std::string version = norm;
  // The long form is rewritten with a dot before its last digit. "v60" becomes "6.0", "v100"
  // becomes "10.0", and "v121" becomes "12.1". A short form such as "6.0" is kept as it is,
  // because normalize_name keeps '.'.
  if (norm.size() >= 3 && norm[0] == 'v' &&
      norm.find_first_not_of("0123456789", 1) == std::string::npos) {
    version = norm.substr(1, norm.size() - 2) + "." + norm.substr(norm.size() - 1);
  }
  if (!versions.contains(version)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set;
  set.applyPropertyAlias(icu::UnicodeString("Age", -1, US_INV),
                         icu::UnicodeString(version.c_str(), -1, US_INV), status);
  if (U_FAILURE(status)) return std::nullopt;
  return ranges_of(set);
}

std::expected<Ranges, const char*> unicode_property(const AstNode& node) {
  // For a single name, a name ICU knows as a property must be a listed binary property; any other
  // property is not found, even if the name could also be read as a category or a script. Only
  // names ICU does not know fall through to categories and then to scripts, so "\p{Greek}" ends at
  // the script lookup.
  if (node.query != UnicodeQuery::NamedValue) {
    const std::string norm = normalize_name(node.name);
    // cf, sc and lc are general categories here, not the properties they also abbreviate.
    if (norm != "cf" && norm != "sc" && norm != "lc") {
      const UProperty property = u_getPropertyEnum(norm.c_str());
      if (property != UCHAR_INVALID_CODE) {
        if (property >= UCHAR_BINARY_START && property < UCHAR_BINARY_LIMIT &&
            is_supported_binary(property)) {
          return int_property_set(property, 1);
        }
        return std::unexpected(why::kUnicodePropertyNotFound);
      }
    }
    if (auto gc = general_category(norm)) return *gc;
    if (auto script = script_code(norm)) return int_property_set(UCHAR_SCRIPT, *script);
    return std::unexpected(why::kUnicodePropertyNotFound);
  }
  // For a name with a value, only general category, script, script extensions, age and the three
  // break properties take values. Any other property, as in "\p{Alphabetic=yes}", gives "value not
  // found".
  const std::string name = normalize_name(node.name);
  const std::string value = normalize_name(node.value);
  const UProperty property = u_getPropertyEnum(name.c_str());
  if (property == UCHAR_INVALID_CODE) return std::unexpected(why::kUnicodePropertyNotFound);
  std::optional<Ranges> set;
  switch (property) {
    case UCHAR_GENERAL_CATEGORY:
    case UCHAR_GENERAL_CATEGORY_MASK:
      set = general_category(value);
      break;
    case UCHAR_SCRIPT:
    case UCHAR_SCRIPT_EXTENSIONS:
      if (auto script = script_code(value)) set = int_property_set(property, *script);
      break;
    case UCHAR_AGE:
      set = age_set(value);
      break;
    case UCHAR_GRAPHEME_CLUSTER_BREAK:
    case UCHAR_WORD_BREAK:
    case UCHAR_SENTENCE_BREAK: {
      const int32_t code = u_getPropertyValueEnum(property, value.c_str());
      if (code != UCHAR_INVALID_CODE) set = int_property_set(property, code);
      break;
    }
    default:
      break;
  }
  if (!set) return std::unexpected(why::kUnicodePropertyValueNotFound);
  return *set;
}

// ---------------------------------------------------------------------------------------------
// Translator: syntax tree to RegexNode

struct Flags {
  // Unicode mode is on by default; every other flag starts off.
  bool case_insensitive = false;
  bool multi_line = false;
  bool dot_all = false;
  bool swap_greed = false;
  bool unicode = true;
  bool crlf = false;
};

// The same Negation rule as flag_state, applied in order. "(?i-u)" turns case folding on and
// Unicode mode off.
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

class Translator {
 public:
  // Holds a reference to the parser's nodes, so the parser must outlive the translator.
  explicit Translator(const std::vector<AstNode>& nodes) : nodes_(nodes) {}

  // The flags start at their defaults, and `out` is the translated root. On failure, error_ holds
  // the reason.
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

  bool class_node(RegexNodeKind kind, Ranges ranges, RegexNode& out) {
    // The count covers every class node in the tree, so a pattern that writes "\p{L}" many times
    // hits the cap even though each class alone is small.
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

  bool translate(std::uint32_t index, Flags& flags, RegexNode& out) {
    const AstNode& node = nodes_[index];
    // `flags` is changed in place. A Flags item therefore affects its later siblings, and the
    // Group case restores the saved copy, so "(?i)" ends at the close of the group that contains
    // it.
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
        // Without Unicode mode the dot could produce any byte, so it is refused.
        if (!flags.unicode) return fail(why::kInvalidUtf8);
        Ranges all{{0, kMaxScalar}};
        // With the s flag the dot is every scalar. Otherwise it excludes '\n', and '\r' as well
        // when the R flag is on.
        if (flags.dot_all) return class_node(RegexNodeKind::Class, canonical(all), out);
        const Ranges line_ends = flags.crlf ? Ranges{{'\n', '\n'}, {'\r', '\r'}}
                                            : Ranges{{'\n', '\n'}};
        return class_node(RegexNodeKind::Class, difference(canonical(all), line_ends, kMaxScalar),
                          out);
      }
      case Ast::Assertion: {
        out.kind = RegexNodeKind::Assertion;
        out.assertion = node.assertion;
        // Without the m flag, '^' and '$' become start and end of text.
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
        // The s-wapped greed flag inverts the written greed: "a*?" under (?U) is greedy.
        out.greedy = node.greedy != flags.swap_greed;
        out.children.push_back(std::move(sub));
        return true;
      }
      case Ast::Group: {
        // The flags are saved and restored around the body, so flags set inside a group, by its
        // header or by a bare (?flags), do not leak out.
        const Flags saved = flags;
        if (node.group == GroupKind::NonCapturing) apply_flags(flags, node.flags);
        RegexNode sub;
        const bool ok = node.children.empty() || translate(node.children[0], flags, sub);
        flags = saved;
        if (!ok) return false;
        // A non-capturing group leaves no node of its own. A capture keeps its number and name
        // around its body.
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
          // Empty parts, such as Flags items and empty groups, are dropped, and neighbouring
          // literals are joined: "abc" becomes one Literal "abc". Under (?i), letters become
          // classes and are not joined.
          if (part.kind == RegexNodeKind::Empty) continue;
          if (part.kind == RegexNodeKind::Literal && !out.children.empty() &&
              out.children.back().kind == RegexNodeKind::Literal) {
            out.children.back().literal += part.literal;
            continue;
          }
          out.children.push_back(std::move(part));
        }
        // A concatenation with no parts becomes Empty, and one with a single part becomes that
        // part.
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
          if (!translate(child, flags, branch)) return false;
          out.children.push_back(std::move(branch));
        }
        return true;
      }
      case Ast::AsciiClass:
      case Ast::Range:
      case Ast::Union:
      case Ast::BinaryOp:
        // These kinds occur only inside brackets and are handled by unicode_set and byte_set.
        break;  // only inside brackets
    }
    return true;
  }

  bool literal(const AstNode& node, const Flags& flags, RegexNode& out) {
    // With Unicode mode off, a "\xE9" byte escape would be a lone non-ASCII byte, so it is
    // refused.
    if (!flags.unicode && node.hex_byte && node.c > 0x7F) return fail(why::kInvalidUtf8);
    // Under (?i) in Unicode mode, a literal with case partners becomes a class of its whole orbit:
    // "(?i)k" gives {K, k, U+212A}. In ASCII mode, only ASCII letters become a two-letter byte
    // class. Every other literal stays as it is.
    if (flags.case_insensitive) {
      if (flags.unicode) {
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
    // Unicode mode gives a Class of scalars. Otherwise the result is a ByteClass, where any
    // non-ASCII member is refused.
    Ranges r;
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
    // A negated byte class covers bytes up to 0xFF, so "(?-u)[^a]" is refused: its complement
    // includes 0x80 and above.
    if (!r.empty() && r.back().last > 0x7F) return fail(why::kInvalidUtf8);
    return true;
  }

  // A union or a set operation of child sets, alike for both alphabets: `child_set` evaluates a
  // child, `fold` (when case is ignored) closes the operands of an operation under case, and
  // `max` is the alphabet's last value.
  template <typename ChildSet>
  bool combined_set(const AstNode& node, Ranges& r, ChildSet child_set, void (*fold)(Ranges&),
                    char32_t max) {
    // A union is the canonical merge of its children's sets.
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
    // Under (?i), both operands are folded before the operation. In "(?i)[a-z&&B]" the right side
    // becomes {B, b}, so the result is {B, b} rather than empty.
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
        // Literals and ranges are not folded here; the enclosing bracket folds its whole union
        // once.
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
        // A bracket folds its contents before its own '^' is applied, so a negated class excludes
        // every case of its members.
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
    // The key is the query kind, the name, a NUL and the value, so "\p{Greek}" and "\p{sc=Greek}"
    // get separate entries. Names are cached as written, before normalization, and only successful
    // lookups are stored.
    std::string key(1, static_cast<char>(node.query));
    key += node.name;
    key += '\0';
    key += node.value;
    if (auto it = properties_.find(key); it != properties_.end()) {
      r = it->second;
      return true;
    }
    auto set = unicode_property(node);
    if (!set) return fail(set.error());
    r = *set;
    properties_.emplace(std::move(key), std::move(*set));
    return true;
  }

  bool class_byte(const AstNode& literal, char32_t& byte) {
    // In a byte class, a "\xE9" escape is refused as invalid UTF-8, and a literal such as 'é' is
    // refused because it needs Unicode.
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
        // With Unicode mode off, "\p" classes cannot be used at all.
        return fail(why::kUnicodeNotAllowed);
      case Ast::PerlClass:
        r = perl_ascii(node.perl);
        if (node.negated) r = negate(r, kMaxByte);
        // Negation runs over 0..0xFF, so "(?-u)\D" is refused while "(?-u)\d" is accepted.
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

  const std::vector<AstNode>& nodes_;
  // The property cache for this pattern, filled by property().
  std::map<std::string, Ranges> properties_;
  std::optional<RegexError> error_;
  // The running total for the kMaxTotalRanges check in class_node.
  std::size_t total_ranges_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Generator

using GenNode = RegexGenerator::Node;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Clamps at UINT64_MAX instead of wrapping, so a huge length bound never turns into a small one.
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  // A zero factor gives 0 before the division test, which would otherwise divide by zero.
  if (a == 0 || b == 0) return 0;
  return a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

std::uint64_t count_chars(std::string_view utf8) {
  // Counts the bytes that are not UTF-8 continuation bytes, which is one per character: "é" (C3
  // A9) counts as 1.
  return static_cast<std::uint64_t>(
      std::ranges::count_if(utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A built piece: absent when it can match nothing.
struct Built {
  // Absent means the piece can match nothing, for example an empty class.
  std::optional<GenNode> node;
  // The longest sample the piece can produce, in characters.
  std::uint64_t max_chars = 0;
};

// A Concat with no children draws nothing. It stands for the empty string.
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
      // An empty class, as in "[a&&b]", makes the piece unsatisfiable.
      if (ranges.empty()) return Built{};
      GenNode gen;
      gen.kind = GenNode::Kind::Class;
      // `ends` holds the running totals of range sizes. For a-c and x-y they are 3 and 5, and draw
      // uses them to pick among all characters evenly.
      std::uint64_t total = 0;
      for (const auto& r : ranges) {
        total += static_cast<std::uint64_t>(r.last - r.first) + 1;
        gen.ends.push_back(total);
      }
      gen.ranges = std::move(ranges);
      return Built{std::move(gen), 1};
    }
    case RegexNodeKind::Assertion:
      // build refuses any assertion. compile_regex_generator first passes the tree through
      // printable_regex, which turns assertions into Empty.
      return std::unexpected(generate_error("anchor is not supported"));
    case RegexNodeKind::Capture:
      return build(node.children.at(0));
    case RegexNodeKind::Repetition: {
      auto sub = build(node.children.at(0));
      if (!sub) return sub;
      const std::uint64_t min = node.min;
      // Without an upper bound, a repetition draws at most kRegexUnboundedExtra more copies than
      // its minimum, so "a+" draws from 1 to 1 + kRegexUnboundedExtra copies.
      const std::uint64_t max = node.max ? *node.max : min + kRegexUnboundedExtra;
      // An unsatisfiable operand still allows zero copies: "[a&&b]*" yields the empty string,
      // while "[a&&b]+" is unsatisfiable.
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
      // The longest sample is the operand's length times the maximum count: "(ab){2,3}" gives 2 ×
      // 3 = 6.
      return Built{std::move(gen), saturating_mul(sub->max_chars, max)};
    }
    case RegexNodeKind::Concat: {
      GenNode gen;
      gen.kind = GenNode::Kind::Concat;
      std::uint64_t total = 0;
      for (const auto& child : node.children) {
        auto part = build(child);
        if (!part) return part;
        // One unsatisfiable part makes the whole concatenation unsatisfiable.
        if (!part->node) return Built{};
        total = saturating_add(total, part->max_chars);
        // Parts of zero length are left out of the node; they add nothing to the length.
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
      // When every branch is unsatisfiable, so is the alternation. Otherwise its length is that of
      // its longest branch.
      if (gen.children.empty()) return Built{};
      return Built{std::move(gen), longest};
    }
  }
  return Built{empty_gen(), 0};
}

void draw(const GenNode& node, support::ChaCha12Rng& rng, std::string& out) {
  switch (node.kind) {
    case GenNode::Kind::Literal:
      out += node.text;
      return;
    case GenNode::Kind::Class: {
      // `pick` indexes every character of the class. upper_bound finds the first range whose
      // running total exceeds it. With ends 3 and 5 (a-c, x-y), pick 4 gives i = 1 and 'x' + 1 =
      // 'y', and pick 2 gives 'a' + 2 = 'c'.
      const std::uint64_t pick = support::uniform_below(rng, node.ends.back());
      const auto it = std::ranges::upper_bound(node.ends, pick);
      const auto i = static_cast<std::size_t>(it - node.ends.begin());
      const std::uint64_t before = i == 0 ? 0 : node.ends[i - 1];
      append_utf8(out, node.ranges[i].first + static_cast<char32_t>(pick - before));
      return;
    }
    case GenNode::Kind::Repeat: {
      // The count comes from uniform_between on the node's min and max.
      const std::uint64_t n = support::uniform_between(rng, node.min, node.max);
      const GenNode& item = node.children[0];
      // A literal operand is appended n times without recursion. A one-byte literal takes the
      // single append call.
      if (item.kind == GenNode::Kind::Literal) {
        if (item.text.size() == 1) {
          out.append(n, item.text[0]);
          return;
        }
        out.reserve(out.size() + n * item.text.size());
        for (std::uint64_t i = 0; i < n; ++i) out += item.text;
        return;
      }
      // Each copy is drawn on its own, so "[ab]{3}" can give "aba".
      for (std::uint64_t i = 0; i < n; ++i) draw(item, rng, out);
      return;
    }
    case GenNode::Kind::Concat:
      for (const auto& child : node.children) draw(child, rng, out);
      return;
    case GenNode::Kind::Alternation:
      // Every branch is equally likely, however many strings it could produce.
      draw(node.children[support::uniform_below(rng, node.children.size())], rng, out);
      return;
  }
}

}  // namespace

std::string expr_error_text(const RegexError& error) {
  return (error.kind == RegexErrorKind::RegexGenerate ? "cannot generate from this expression: "
                                                 : "invalid regular expression: ") +
         error.message;
}

std::expected<RegexNode, RegexError> parse_regex(std::string_view pattern) {
  // The length cap is checked on the raw bytes, before decoding and parsing.
  if (pattern.size() > kRegexMaxPatternBytes) {
    return std::unexpected(generate_error("the expression is longer than " +
                                          std::to_string(kRegexMaxPatternBytes) + " bytes"));
  }
  auto chars = decode_utf8(pattern);
  if (!chars) return std::unexpected(syntax_error(why::kNotUtf8));
  Parser parser(std::move(*chars));
  std::uint32_t root = 0;
  if (!parser.parse(root)) return std::unexpected(syntax_error(parser.error()));
  // The nesting check runs before translation, because the translator and the generator recurse on
  // the tree.
  if (!within_nest_limit(parser.nodes(), root, 0)) {
    return std::unexpected(syntax_error(why::kNestLimitExceeded));
  }
  return Translator(parser.nodes()).run(root);
}

// Reshapes a tree for generation. A class is narrowed to printable ASCII 0x20..0x7E when that
// leaves something, so "\w" draws only ASCII word characters, while "[é]" is kept. Assertions
// become Empty, so "^abc$" generates "abc".
RegexNode printable_regex(const RegexNode& node) {
  RegexNode out;
  out.kind = node.kind;
  switch (node.kind) {
    case RegexNodeKind::Class: {
      // Example: the dot becomes 0x20..0x7E; a class holding only non-ASCII letters is kept as
      // written.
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
      // The structural fields are copied, and every child is rewritten in the same way.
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
  // The steps run in order: parse and translate, narrow to printable, build, then check
  // satisfiability and sample length.
  auto parsed = parse_regex(pattern);
  if (!parsed) return std::unexpected(parsed.error());
  auto built = build(printable_regex(*parsed));
  if (!built) return std::unexpected(built.error());
  // The tree as a whole can match nothing, as with "[a&&b]".
  if (!built->node) return std::unexpected(generate_error("regex is unsatisfiable"));
  // max_chars is the longest possible sample, checked once here so that each draw stays within
  // kRegexMaxSampleChars.
  if (built->max_chars > kRegexMaxSampleChars) {
    return std::unexpected(generate_error("samples could be longer than " +
                                          std::to_string(kRegexMaxSampleChars) + " characters"));
  }
  RegexGenerator generator;
  generator.root = std::move(*built->node);
  generator.max_chars = built->max_chars;
  return generator;
}

// Each call draws a new sample into a fresh string and advances the generator's random state.
std::string regex_generate(const RegexGenerator& generator, support::ChaCha12Rng& rng) {
  std::string out;
  draw(generator.root, rng, out);
  return out;
}

std::vector<std::string> regex_samples(const RegexGenerator& generator,
                                       support::ChaCha12Rng& rng, std::size_t count) {
  std::vector<std::string> samples;
  // The samples together may hold at most kRegexSamplesMaxBytes bytes. `total` never exceeds that
  // cap, so the subtraction cannot wrap.
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::string sample = regex_generate(generator, rng);
    // Drawing stops at the first sample that would pass the budget, so fewer than `count` samples
    // may be returned.
    if (sample.size() > kRegexSamplesMaxBytes - total) break;
    total += sample.size();
    samples.push_back(std::move(sample));
  }
  return samples;
}

}  // namespace quorvane::drafting
