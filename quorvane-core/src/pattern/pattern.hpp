// Random strings that match a regular expression, for the random values of field expressions
// and the pattern test bed. A pattern is parsed into a tree of our own (the syntax and error
// texts of the Rust regex family, which users' patterns are written in), rewritten so that it
// yields printable ASCII wherever the pattern allows and no anchors, and compiled into an
// immutable generator that draws from a seeded ChaCha12 stream. The one header of src/pattern/
// that the rest of the engine includes; the stages live one per file beside it: parse.cpp (text
// to syntax tree), translate.cpp (syntax tree to RegexNode, and parse_regex for both steps),
// compile.cpp (printable_regex, and RegexNode to generator with the size analysis) and
// generate.cpp (draws). Their helpers, internal to the folder: syntax.hpp (the syntax tree and
// the reasons of refusal), ranges.hpp/.cpp (code-point sets for classes), unicode.hpp/.cpp (ICU's
// classes, case folding and properties), utf8.hpp (reading the pattern and writing samples, on
// the engine's one UTF-8 codec) and print.cpp (regex_tree_text, the one-line form tests compare trees by).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/chacha.hpp"

namespace quorvane::pattern {

// Repetitions without an upper bound (*, +, {n,}) repeat at most this many times more than
// their minimum.
inline constexpr std::uint32_t kRegexUnboundedExtra = 8;
// Groups, classes, repetitions, concatenations and alternations nest at most this deep.
inline constexpr std::size_t kRegexNestLimit = 250;
// A pattern whose samples could be longer than this many characters is refused.
inline constexpr std::uint64_t kRegexMaxSampleChars = 100'000;
// Longer pattern texts are refused before parsing (bytes of UTF-8).
inline constexpr std::size_t kRegexMaxPatternBytes = 100'000;
// regex_samples stops before the samples together would exceed this many bytes.
inline constexpr std::size_t kRegexSamplesMaxBytes = 10'000'000;

enum class RegexErrorKind {
  RegexSyntax,    // the parser's reason, shown after "invalid regular expression: "
  RegexGenerate,  // the generator's refusal, shown after "cannot generate from this expression: "
};

struct RegexError {
  RegexErrorKind kind = RegexErrorKind::RegexSyntax;
  std::string message;  // e.g. "error: unclosed character class", "regex is unsatisfiable"
};

// "invalid regular expression: {}" or "cannot generate from this expression: {}".
std::string expr_error_text(const RegexError& error);

// An inclusive range of Unicode scalar values (or of bytes in a byte class).
struct CodePointRange {
  char32_t first = 0;
  char32_t last = 0;
  friend bool operator==(const CodePointRange&, const CodePointRange&) = default;
};

enum class RegexNodeKind {
  Empty,        // matches the empty text
  Literal,      // `literal`, UTF-8
  Class,        // one Unicode scalar value from `ranges` (sorted, disjoint, no surrogates)
  ByteClass,    // one byte from `ranges` (only ASCII bytes survive parsing)
  Assertion,    // `assertion`; matches no characters
  Repetition,   // children[0] repeated `min` to `max` times (no max: unbounded)
  Capture,      // children[0] as group `capture_index`, named `capture_name` when not empty
  Concat,       // children in order
  Alternation,  // one of children
};

enum class RegexAssertion {
  StartText, EndText, StartLine, EndLine,
  WordBoundary, NotWordBoundary, WordStart, WordEnd, WordStartHalf, WordEndHalf,
};

// A parsed pattern. Plain data: rewrites build new trees.
struct RegexNode {
  RegexNodeKind kind = RegexNodeKind::Empty;
  std::string literal;
  std::vector<CodePointRange> ranges;
  RegexAssertion assertion = RegexAssertion::StartText;
  std::uint32_t min = 0;
  std::optional<std::uint32_t> max;
  bool greedy = true;
  std::uint32_t capture_index = 0;
  std::string capture_name;
  std::vector<RegexNode> children;
};

// Parses at the default settings: Unicode-aware, no flags set, patterns that could match
// invalid UTF-8 refused, nesting limit 250.
std::expected<RegexNode, RegexError> parse_regex(std::string_view pattern);

// The tree as one line of text, for tests of the parser and for reading a tree in a debugger:
// each node is a name and its contents in braces, children written one after another:
//   emp{}  lit{ab\x{e9}}  cc{0x61-0x63 0x78}  bc{..}  bot{} eot{} bol{} eol{} wb{} nwb{}
//   wbstart{} wbend{} wbstarthalf{} wbendhalf{}  rep{1,3 x} (rep{1, x} unbounded, nrep lazy)
//   cap{1 x} cap{1:name x}  cat{x y}  alt{x y}
// Literal characters outside space..tilde, and the braces and backslash, are written \x{hex}.
std::string regex_tree_text(const RegexNode& node);

// Unicode classes narrowed to space..tilde where they hold such a character, assertions
// replaced by the empty expression, everything else rebuilt unchanged.
RegexNode printable_regex(const RegexNode& node);

// A compiled generator: immutable, may be shared by any number of draws.
struct RegexGenerator {
  struct Node {
    enum class Kind { Literal, Class, Repeat, Concat, Alternation } kind = Kind::Literal;
    std::string text;                      // Literal
    std::vector<CodePointRange> ranges;    // Class
    std::vector<std::uint64_t> ends;       // Class: running total of the range sizes
    std::uint64_t min = 0, max = 0;        // Repeat
    std::vector<Node> children;            // Repeat (one), Concat, Alternation (satisfiable only)
  };
  Node root;
  std::uint64_t max_chars = 0;  // the longest sample, in characters
};

// Parses, rewrites with printable_regex and builds the generator; refuses patterns that match
// nothing ("regex is unsatisfiable"), that still hold an assertion ("anchor is not supported")
// or whose samples could exceed kRegexMaxSampleChars characters.
std::expected<RegexGenerator, RegexError> compile_regex_generator(std::string_view pattern);

// One random string.
std::string regex_generate(const RegexGenerator& generator, support::ChaCha12Rng& rng);

// `count` strings drawn one after another, fewer when the next one would take the total past
// kRegexSamplesMaxBytes.
std::vector<std::string> regex_samples(const RegexGenerator& generator,
                                       support::ChaCha12Rng& rng, std::size_t count);

}  // namespace quorvane::pattern
