// The pattern engine's shared vocabulary: the syntax tree the parser builds and the translator
// reads, the reasons both give (worded as the Rust regex family words them, since users write
// their patterns in that syntax), and the limits that keep the tree's classes bounded. Internal to
// src/pattern/: drafting sees only pattern.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pattern/pattern.hpp"
#include "pattern/utf8.hpp"

namespace quorvane::pattern {

using Ranges = std::vector<CodePointRange>;

// The largest byte, for classes of bytes.
inline constexpr char32_t kMaxByte = 0xFF;

// Parser reasons, as the Rust regex family words them.
namespace why {
inline constexpr const char* kCaptureLimit =
    "exceeded the maximum number of capturing groups (4294967295)";
inline constexpr const char* kClassEscapeInvalid =
    "invalid escape sequence found in character class";
inline constexpr const char* kClassRangeInvalid =
    "invalid character class range, the start must be <= the end";
inline constexpr const char* kClassRangeLiteral = "invalid range boundary, must be a literal";
inline constexpr const char* kClassUnclosed = "unclosed character class";
inline constexpr const char* kDecimalEmpty = "decimal literal empty";
inline constexpr const char* kDecimalInvalid = "decimal literal invalid";
inline constexpr const char* kEscapeHexEmpty = "hexadecimal literal empty";
inline constexpr const char* kEscapeHexInvalid =
    "hexadecimal literal is not a Unicode scalar value";
inline constexpr const char* kEscapeHexInvalidDigit = "invalid hexadecimal digit";
inline constexpr const char* kEscapeUnexpectedEof =
    "incomplete escape sequence, reached end of pattern prematurely";
inline constexpr const char* kEscapeUnrecognized = "unrecognized escape sequence";
inline constexpr const char* kFlagDanglingNegation = "dangling flag negation operator";
inline constexpr const char* kFlagDuplicate = "duplicate flag";
inline constexpr const char* kFlagRepeatedNegation = "flag negation operator repeated";
inline constexpr const char* kFlagUnexpectedEof = "expected flag but got end of regex";
inline constexpr const char* kFlagUnrecognized = "unrecognized flag";
inline constexpr const char* kGroupNameDuplicate = "duplicate capture group name";
inline constexpr const char* kGroupNameEmpty = "empty capture group name";
inline constexpr const char* kGroupNameInvalid = "invalid capture group character";
inline constexpr const char* kGroupNameUnexpectedEof = "unclosed capture group name";
inline constexpr const char* kGroupUnclosed = "unclosed group";
inline constexpr const char* kGroupUnopened = "unopened group";
inline constexpr const char* kNestLimitExceeded =
    "exceed the maximum number of nested parentheses/brackets (250)";
inline constexpr const char* kRepetitionCountInvalid =
    "invalid repetition count range, the start must be <= the end";
inline constexpr const char* kRepetitionCountDecimalEmpty =
    "repetition quantifier expects a valid decimal";
inline constexpr const char* kRepetitionCountUnclosed = "unclosed counted repetition";
inline constexpr const char* kRepetitionMissing = "repetition operator missing expression";
inline constexpr const char* kSpecialWordBoundaryUnclosed =
    "special word boundary assertion is either unclosed or contains an invalid character";
inline constexpr const char* kSpecialWordBoundaryUnrecognized =
    "unrecognized special word boundary assertion, valid choices are: start, end, start-half "
    "or end-half";
inline constexpr const char* kSpecialWordOrRepetitionUnexpectedEof =
    "found either the beginning of a special word boundary or a bounded repetition on a \\b "
    "with an opening brace, but no closing brace";
inline constexpr const char* kUnicodeClassInvalid = "invalid Unicode character class";
inline constexpr const char* kUnsupportedBackreference = "backreferences are not supported";
inline constexpr const char* kUnsupportedLookAround =
    "look-around, including look-ahead and look-behind, is not supported";
// Translation.
inline constexpr const char* kUnicodeNotAllowed = "Unicode not allowed here";
inline constexpr const char* kInvalidUtf8 = "pattern can match invalid UTF-8";
inline constexpr const char* kUnicodePropertyNotFound = "Unicode property not found";
inline constexpr const char* kUnicodePropertyValueNotFound = "Unicode property value not found";
// Our own.
inline constexpr const char* kNotUtf8 = "the expression is not valid UTF-8";
}  // namespace why

inline RegexError syntax_error(std::string_view reason) {
  return {RegexErrorKind::RegexSyntax, "error: " + std::string(reason)};
}

inline RegexError generate_error(std::string reason) {
  return {RegexErrorKind::RegexGenerate, std::move(reason)};
}

enum class Ast : std::uint8_t {
  Empty, Flags, Literal, Dot, Assertion, UnicodeClass, PerlClass, AsciiClass,
  Bracketed,  // [...]: one child, the class set (an item or a BinaryOp)
  Range,      // two Literal children
  Union,      // class items
  BinaryOp,   // two class sets
  Repetition, Group, Alternation, Concat,
};

enum class Flag : std::uint8_t {
  Negation, CaseInsensitive, MultiLine, DotAll, SwapGreed, Unicode, Crlf, IgnoreWhitespace,
};

enum class PerlKind : std::uint8_t { Digit, Space, Word };
enum class SetOp : std::uint8_t { Intersection, Difference, SymmetricDifference };
enum class GroupKind : std::uint8_t { CaptureIndex, CaptureName, NonCapturing };
enum class UnicodeQuery : std::uint8_t { OneLetter, Named, NamedValue };

struct AsciiClass {
  std::string_view name;
  Ranges ranges;
};
// The POSIX classes of [[:name:]], sorted by name.
const std::vector<AsciiClass>& ascii_classes();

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
  std::uint32_t capture_index = 0;
  std::uint32_t min = 0;
  std::optional<std::uint32_t> max;
  bool greedy = true;
  SetOp op = SetOp::Intersection;
  std::vector<std::uint32_t> children;
};

// A whole pattern: the nodes in the order the parser made them, children by index.
struct SyntaxTree {
  std::vector<AstNode> nodes;
  std::uint32_t root = 0;
};

// Parses a pattern text (at most kRegexMaxPatternBytes bytes of UTF-8) and checks that it nests
// at most kRegexNestLimit deep.
std::expected<SyntaxTree, RegexError> parse_syntax(std::string_view pattern);

}  // namespace quorvane::pattern
