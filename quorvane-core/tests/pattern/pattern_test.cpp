// Random strings from patterns: every sample matches its pattern (checked with RE2, an
// independent engine), the printable rewrite and repetition limits hold, malformed patterns give
// the parser's reasons, refusals and size limits give their texts, and a seed reproduces samples.
#include "pattern/pattern.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using quorvane::pattern::compile_regex_generator;
using quorvane::pattern::expr_error_text;
using quorvane::pattern::RegexGenerator;
using quorvane::pattern::regex_generate;
using quorvane::pattern::regex_samples;
using quorvane::support::chacha12_from_seed;

// Compiles a pattern the test expects to be valid. On failure it records a non-fatal failure with
// the refusal text and returns a default RegexGenerator, so the calling test still runs to its
// end.
RegexGenerator compiled(const std::string& pattern) {
  auto generator = compile_regex_generator(pattern);
  EXPECT_TRUE(generator.has_value())
      << pattern << ": " << (generator ? "" : expr_error_text(generator.error()));
  return generator ? *generator : RegexGenerator{};
}

// Each call seeds a fresh ChaCha12 stream, so two calls with the same pattern, count and seed
// start from the same state. The default seed of 1 makes every test that omits it reproducible.
std::vector<std::string> draw(const std::string& pattern, std::size_t count,
                              std::uint64_t seed = 1) {
  auto rng = chacha12_from_seed(seed);
  return regex_samples(compiled(pattern), rng, count);
}

// Turns compilation into one comparable string: the marker "(compiled)" on success, otherwise the
// full error text. For syntax errors that text carries the "invalid regular expression: error: "
// prefix, which the error tests below put before each reason.
std::string refusal(const std::string& pattern) {
  auto generator = compile_regex_generator(pattern);
  return generator ? "(compiled)" : expr_error_text(generator.error());
}

// Accepts only bytes from space (0x20) through tilde (0x7E). Any byte of a multi-byte UTF-8
// character is rejected whether char is signed (negative, so below 0x20) or unsigned (above 0x7E).
// An empty string passes.
bool printable_ascii(const std::string& s) {
  return std::ranges::all_of(s, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

struct MatchCase {
  const char* pattern;
  bool printable;  // every sample must be printable ASCII
};

// Patterns in the syntax both engines share. The anchors sit where dropping them keeps the
// sample a full match.
const MatchCase kMatchCases[] = {
    {"[0-9]{6}", true},
    {"[A-Z]{2}[0-9]{2}[A-Z0-9]{4}", true},
    {"[^A-Z]{5}", true},
    {"[^\\n]{3}", true},
    {".{3}", true},
    {"(?s).{3}", true},
    {"\\d{4}", true},
    {"\\w+", true},
    {"\\s\\S", true},
    {"\\D\\W", true},
    {"\\p{Lu}{2}", true},
    {"\\PL{4}", true},
    {"\\pN+", true},
    {"\\p{Nd}{3}", true},
    {"\\p{Greek}{3}", false},
    {"[\\p{Greek}\\d]", true},
    {"(?i)abc", true},
    {"(?i)[a-c]{3}x", true},
    {"(?i:k)y", true},
    {"(?i)[^a]{4}", true},
    {"foo|bar|baz", true},
    {"(ab|cd)*e", true},
    {"a{2,5}", true},
    {"a?b+c*", true},
    {"x{3,}", true},
    {"(?:ab){2}|c", true},
    {"^[0-9]{6}$", true},
    {"\\A[A-Z]+\\z", true},
    {"(?m)^a$", true},
    {"\\b[a-z]+\\b", true},
    {"[é]", false},
    {"(?i)é", false},
    {"[[:alpha:]]{4}", true},
    {"[[:^digit:][:upper:]]{2}", true},
    {"[[:word:]]+", true},
    {"\\x41\\x{263A}", false},
    {"(?P<name>[a-z]+)-\\d", true},
    {"[\\x{80}-\\x{FF}]", false},
    {"[\\t]\\t", false},
    {"(?U)a+?b", true},
    {"[^\\x00-\\x1F\\x7F]{10}", true},
    {"[-a]|[a-]|[]x]", true},
    {"", true},
};

// Each pattern must first be valid in RE2; then 200 samples with seed 1 must each be a full match.
// FullMatch needs the whole sample to match, which is why the anchors sit only where that holds.
// Cases marked printable also require every byte to be printable ASCII, which shows the printable
// rewrite narrowing classes such as \w and the dot.
TEST(PatternSamples, EverySampleMatchesItsPattern) {
  for (const auto& c : kMatchCases) {
    const RE2 re(c.pattern);
    // A fatal check, so a pattern RE2 rejects stops the test before any sample is matched against
    // an invalid RE2 object.
    ASSERT_TRUE(re.ok()) << c.pattern << ": " << re.error();
    for (const auto& sample : draw(c.pattern, 200)) {
      EXPECT_TRUE(RE2::FullMatch(sample, re)) << c.pattern << " gave \"" << sample << "\"";
      if (c.printable) {
        EXPECT_TRUE(printable_ascii(sample)) << c.pattern << ": " << sample;
      }
    }
  }
}

// A "]" that opens a class is a literal, and so is a "-" right after it: no range starts at the
// bracket (RE2 reads "]-a" as one, which never gives "-" and also gives "^", "_" and "`").
TEST(PatternSamples, AClassOpeningWithABracketTakesTheDashAfterItLiterally) {
  // With 200 draws from a three-member class, the set comparison checks both ways: nothing outside
  // ], - and a appears, and each of the three appears at least once.
  const auto samples = draw("[]-a]", 200);
  EXPECT_EQ(std::set<std::string>(samples.begin(), samples.end()),
            (std::set<std::string>{"]", "-", "a"}));
}

// The rewrite leaves a class whole when it has no printable ASCII member, rather than emptying it.
// So these draws give only their own characters: é, a tab, and é in either case under (?i).
TEST(PatternSamples, ClassesWithoutPrintableMembersKeepTheirOwnCharacters) {
  for (const auto& s : draw("[é]", 5)) EXPECT_EQ(s, "é");
  for (const auto& s : draw("\\t", 5)) EXPECT_EQ(s, "\t");
  for (const auto& s : draw("(?i)é", 50)) EXPECT_TRUE(s == "é" || s == "É") << s;
  // \p{Greek} holds no ASCII, so it stays whole: non-ASCII Greek letters come out.
  for (const auto& s : draw("\\p{Greek}", 20)) EXPECT_FALSE(printable_ascii(s)) << s;
}

// Each pattern here could give non-ASCII or control characters in full Unicode. After the rewrite,
// find_first_not_of must return npos for all 200 samples. For example, \s narrows to the space
// alone, and the intersection, difference and symmetric difference are kept as set results.
TEST(PatternSamples, PrintableRewriteNarrowsTheUsualClasses) {
  struct Case {
    const char* pattern;
    const char* allowed;
  };
  const Case cases[] = {
      {"\\d", "0123456789"},
      {"\\s", " "},
      {"\\w", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_"},
      {"(?i)k", "Kk"},  // the Kelvin sign is dropped with the rest of the non-ASCII
      {"[a-z&&[^aeiou]]", "bcdfghjklmnpqrstvwxyz"},
      {"[\\w--\\d]", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_"},
      {"[a-c~~b-d]", "ad"},
      {"(?x) a b # comment\n c", "abc"},
      {"(?-u:\\w)+", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_"},
      {"(?-u)(?i)[a-b]", "abAB"},
  };
  for (const auto& c : cases) {
    for (const auto& s : draw(c.pattern, 200)) {
      EXPECT_EQ(s.find_first_not_of(c.allowed), std::string::npos) << c.pattern << ": " << s;
    }
  }
  // The rewrite leaves everything but classes and assertions as it was.
  auto parsed = quorvane::pattern::parse_regex("^(?<n>[\\t\\x{80}a-c]{2,3}?)$");
  ASSERT_TRUE(parsed.has_value());
  // printable_regex works on the parsed tree itself, so its output shape can be checked. ^ and $
  // become Empty nodes, the capture keeps its name, and the lazy {2,3}? keeps its bounds.
  const auto printable = quorvane::pattern::printable_regex(*parsed);
  using Kind = quorvane::pattern::RegexNodeKind;
  ASSERT_EQ(printable.kind, Kind::Concat);
  ASSERT_EQ(printable.children.size(), 3u);
  EXPECT_EQ(printable.children[0].kind, Kind::Empty);
  EXPECT_EQ(printable.children[2].kind, Kind::Empty);
  const auto& capture = printable.children[1];
  EXPECT_EQ(capture.kind, Kind::Capture);
  EXPECT_EQ(capture.capture_name, "n");
  const auto& rep = capture.children.at(0);
  EXPECT_EQ(rep.kind, Kind::Repetition);
  EXPECT_EQ(rep.min, 2u);
  EXPECT_EQ(rep.max, 3u);
  // The trailing ? makes the repetition lazy, and the rewrite must keep greedy false.
  EXPECT_FALSE(rep.greedy);
  // Tab and U+0080 have no printable form and are dropped, so of [\t\x{80}a-c] only the single
  // range a through c remains.
  const std::vector<quorvane::pattern::CodePointRange> abc{{'a', 'c'}};
  EXPECT_EQ(rep.children.at(0).ranges, abc);
}

// An open repetition draws at most 8 past its minimum: a* spans 0 to 8, a+ spans 1 to 9, a{20,}
// spans 20 to 28. Bounded ones stay inside their bounds. With 500 draws from seed 1, the test
// expects both ends of each span to be reached, not merely respected.
TEST(PatternSamples, RepetitionBounds) {
  struct Case {
    const char* pattern;
    std::size_t min, max;
  };
  const Case cases[] = {
      {"a*", 0, 8}, {"a+", 1, 9}, {"a{3,}", 3, 11}, {"a{20,}", 20, 28},
      {"a{2,5}", 2, 5}, {"a?", 0, 1}, {"a{4}", 4, 4},
  };
  for (const auto& c : cases) {
    // lo starts at SIZE_MAX and hi at 0, so the first sample's size replaces both. Sizes are
    // bytes, which equal characters for a.
    std::size_t lo = SIZE_MAX, hi = 0;
    for (const auto& s : draw(c.pattern, 500)) {
      lo = std::min(lo, s.size());
      hi = std::max(hi, s.size());
    }
    EXPECT_EQ(lo, c.min) << c.pattern;
    EXPECT_EQ(hi, c.max) << c.pattern;
  }
}

// Streams a and b share seed 42 and must give equal lists; seed 43 must give a different one.
TEST(PatternSamples, SameSeedSameSamplesOtherSeedOtherSamples) {
  const auto generator = compiled("[A-Z]{3}[0-9]{5}|REF\\d{8}");
  auto a = chacha12_from_seed(42);
  auto b = chacha12_from_seed(42);
  auto c = chacha12_from_seed(43);
  const auto first = regex_samples(generator, a, 20);
  EXPECT_EQ(first, regex_samples(generator, b, 20));
  EXPECT_NE(first, regex_samples(generator, c, 20));
  // Asking stream a for zero samples, after it has already given 20, yields an empty vector.
  EXPECT_TRUE(regex_samples(generator, a, 0).empty());
  // One generator serves any number of draws; each draw moves the stream on.
  auto d = chacha12_from_seed(42);
  // A fresh seed-42 stream passed to regex_generate reproduces the first two entries of
  // regex_samples in order. This shows regex_samples draws one sample after another from the same
  // stream, with nothing else taken from it in between.
  EXPECT_EQ(regex_generate(generator, d), first[0]);
  EXPECT_EQ(regex_generate(generator, d), first[1]);
}

// Each refusal must equal the syntax prefix plus the parser's own reason. a{99999999999} fails
// here as a decimal literal, while a{4294967295} further down parses and is refused only for its
// length.
TEST(PatternErrors, MalformedPatternsGiveTheParsersReason) {
  struct Case {
    const char* pattern;
    const char* reason;
  };
  const Case cases[] = {
      {"[A-Z", "unclosed character class"},
      {"[]", "unclosed character class"},
      {"(abc", "unclosed group"},
      {"(?", "unclosed group"},
      {"abc)", "unopened group"},
      {"a|b)", "unopened group"},
      {"*a", "repetition operator missing expression"},
      {"a|*", "repetition operator missing expression"},
      {"(?)", "repetition operator missing expression"},
      {"(?i)*", "repetition operator missing expression"},
      {"a{2,1}", "invalid repetition count range, the start must be <= the end"},
      {"a{99999999999}", "decimal literal invalid"},
      {"a{x}", "repetition quantifier expects a valid decimal"},
      {"a{,5}", "repetition quantifier expects a valid decimal"},
      {"a{2", "unclosed counted repetition"},
      {"a{2,", "unclosed counted repetition"},
      {"\\q", "unrecognized escape sequence"},
      {"\\é", "unrecognized escape sequence"},
      {"\\", "incomplete escape sequence, reached end of pattern prematurely"},
      {"\\x{41", "incomplete escape sequence, reached end of pattern prematurely"},
      {"\\1", "backreferences are not supported"},
      {"(?=a)", "look-around, including look-ahead and look-behind, is not supported"},
      {"(?<!a)b", "look-around, including look-ahead and look-behind, is not supported"},
      {"(?z)", "unrecognized flag"},
      {"(?P=n)", "unrecognized flag"},
      {"(?ii)", "duplicate flag"},
      {"(?i-)", "dangling flag negation operator"},
      {"(?i--m)", "flag negation operator repeated"},
      {"(?i", "expected flag but got end of regex"},
      {"(?P<>a)", "empty capture group name"},
      {"(?P<1a>a)", "invalid capture group character"},
      {"(?P<n>a)(?<n>b)", "duplicate capture group name"},
      {"(?P<n", "unclosed capture group name"},
      {"[z-a]", "invalid character class range, the start must be <= the end"},
      {"[\\d-z]", "invalid range boundary, must be a literal"},
      {"[\\A]", "invalid escape sequence found in character class"},
      {"\\x{110000}", "hexadecimal literal is not a Unicode scalar value"},
      {"\\x{D800}", "hexadecimal literal is not a Unicode scalar value"},
      {"\\x{}", "hexadecimal literal empty"},
      {"\\xZZ", "invalid hexadecimal digit"},
      {"\\p\\", "invalid Unicode character class"},
      {"\\p{Foo}", "Unicode property not found"},
      {"\\p{Script}", "Unicode property not found"},
      {"\\p{gc=Foo}", "Unicode property value not found"},
      {"\\p{Bidi_Class=L}", "Unicode property value not found"},
      {"(?-u)\\xFF", "pattern can match invalid UTF-8"},
      {"(?-u).", "pattern can match invalid UTF-8"},
      {"(?-u)[^a]", "pattern can match invalid UTF-8"},
      {"(?-u)\\B", "pattern can match invalid UTF-8"},
      {"(?-u)\\pL", "Unicode not allowed here"},
      {"(?-u)[é]", "Unicode not allowed here"},
      {"\\b{foo}", "unrecognized special word boundary assertion, valid choices are: start, "
                   "end, start-half or end-half"},
      {"\\b{start", "special word boundary assertion is either unclosed or contains an "
                    "invalid character"},
      {"a\\b{", "found either the beginning of a special word boundary or a bounded "
                "repetition on a \\b with an opening brace, but no closing brace"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal(c.pattern), std::string("invalid regular expression: error: ") + c.reason)
        << c.pattern;
  }
}

TEST(PatternErrors, NestingIsLimitedTo250Levels) {
  // nested(3) gives "(((a)))": depth opening parentheses, one literal, then depth closing ones.
  auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '(') + "a" +
           std::string(static_cast<std::size_t>(depth), ')');
  };
  // The limit is inclusive: 250 levels compile, and 251 already fail with the depth message.
  EXPECT_EQ(refusal(nested(250)), "(compiled)");
  EXPECT_EQ(refusal(nested(251)),
            "invalid regular expression: error: exceed the maximum number of nested "
            "parentheses/brackets (250)");
  // Far deeper than any stack would allow when recursing.
  EXPECT_EQ(refusal(nested(40000)),
            "invalid regular expression: error: exceed the maximum number of nested "
            "parentheses/brackets (250)");
  // A run of 50000 [ is reported as an unclosed class rather than with the depth message.
  EXPECT_EQ(refusal(std::string(50000, '[')),
            "invalid regular expression: error: unclosed character class");
}

// An unsatisfiable pattern parses but fails at generation. So its kind is RegexGenerate and its
// text has the generation prefix, while a syntax error such as "[" has kind RegexSyntax.
TEST(PatternErrors, GeneratorRefusals) {
  const std::string unsatisfiable = "cannot generate from this expression: regex is unsatisfiable";
  EXPECT_EQ(refusal("[^\\x00-\\x{10FFFF}]"), unsatisfiable);
  using quorvane::pattern::RegexErrorKind;
  EXPECT_EQ(compile_regex_generator("[^\\x00-\\x{10FFFF}]").error().kind,
            RegexErrorKind::RegexGenerate);
  EXPECT_EQ(compile_regex_generator("[").error().kind, RegexErrorKind::RegexSyntax);
  // An empty class inside a concatenation, or in every branch of an alternation, leaves the whole
  // pattern with no possible sample.
  EXPECT_EQ(refusal("a[a&&b]"), unsatisfiable);
  EXPECT_EQ(refusal("[a&&b]|[c&&d]"), unsatisfiable);
  // A branch or an optional item that matches nothing is simply never taken.
  for (const auto& s : draw("x|[a&&b]", 10)) EXPECT_EQ(s, "x");
  for (const auto& s : draw("x[a&&b]*", 10)) EXPECT_EQ(s, "x");
}

// Length is refused at compile time, in characters, from the largest sample the pattern allows.
// Nested counts multiply: 1000 × 1000 is 1000000, and five levels of 100 give 10^10, both over
// 100000.
TEST(PatternErrors, SamplesThatCouldBeTooLongAreRefused) {
  const std::string too_long =
      "cannot generate from this expression: samples could be longer than 100000 characters";
  EXPECT_EQ(refusal("a{4294967295}"), too_long);
  EXPECT_EQ(refusal("(a{1000}){1000}"), too_long);
  EXPECT_EQ(refusal("((((a{100}){100}){100}){100}){100}"), too_long);
  EXPECT_EQ(refusal("a{100001}"), too_long);
  EXPECT_EQ(refusal("(?:é{50000}){2}x"), too_long);  // characters, not bytes, are counted
  // Without the trailing x, 2 × 50000 é is exactly 100000 characters and compiles, although it is
  // 200000 bytes. a{100000} likewise sits exactly at the limit.
  EXPECT_EQ(refusal("(?:é{50000}){2}"), "(compiled)");
  EXPECT_EQ(refusal("a{100000}"), "(compiled)");
  // An open repetition counts as its minimum plus 8: 9 * 11111 fits, 9 * 11112 does not.
  EXPECT_EQ(refusal("(?:a{11111})+"), "(compiled)");
  EXPECT_EQ(refusal("(?:a{11112})+"), too_long);
}

TEST(PatternErrors, RepeatingNothingStaysCheap) {
  // Nothing is produced however often an empty item repeats, so no count is too large.
  for (const auto& s : draw("(?:){4294967295}x", 3)) EXPECT_EQ(s, "x");
  // \b is an assertion and writes nothing, so a count of four billion on it is as cheap as on an
  // empty group.
  for (const auto& s : draw("(\\b){4000000000}y", 3)) EXPECT_EQ(s, "y");
}

// Input length is checked in bytes before parsing: 100001 bytes are refused and 30000 compile. The
// total size of the character classes has its own check. Text that is not UTF-8 fails with the
// syntax prefix.
TEST(PatternErrors, OversizedPatternsAreRefusedBeforeParsing) {
  EXPECT_EQ(refusal(std::string(100001, 'a')),
            "cannot generate from this expression: the expression is longer than 100000 bytes");
  EXPECT_EQ(refusal(std::string(30000, 'a')), "(compiled)");
  // Each [\pL] holds hundreds of ranges; many of them would take gigabytes.
  std::string classes;
  for (int i = 0; i < 19000; ++i) classes += "[\\pL]";
  EXPECT_EQ(refusal(classes),
            "cannot generate from this expression: the character classes of the expression "
            "are too large");
  // A lone 0xFF byte cannot appear in UTF-8, so the pattern text itself is rejected.
  EXPECT_EQ(refusal("\xff"), "invalid regular expression: error: the expression is not valid UTF-8");
}

TEST(PatternSamples, SamplesStopAtTenMegabytesInTotal) {
  // The cap applies to one regex_samples call by total bytes. It shortens the list instead of
  // failing: 1000 samples requested, 100 returned.
  auto rng = chacha12_from_seed(5);
  const auto samples = regex_samples(compiled("a{100000}"), rng, 1000);
  EXPECT_EQ(samples.size(), 100u);  // 100 samples of 100000 bytes reach the limit exactly
}

// Script names with or without Is, sc=, scx=, long and short category names, lower-case lu, binary
// properties, ages, != and \P negation, and intersections must all compile.
TEST(PatternUnicode, PropertyNamesResolveAsInTheRegexSyntax) {
  for (const char* pattern :
       {"\\p{Greek}", "\\p{IsGreek}", "\\p{sc=Greek}", "\\p{scx=Grek}", "\\p{Script_Extensions=Greek}",
        "\\p{gc=Lu}", "\\p{General_Category:Uppercase_Letter}", "\\p{Letter}", "\\p{L}", "\\pL",
        "\\p{lu}", "\\p{Alphabetic}", "\\p{alpha}", "\\p{White_Space}", "\\p{age=3.0}",
        "\\p{Age=V6_0}", "\\p{Any}", "\\p{ASCII}", "\\p{Assigned}", "\\p{sc}", "\\p{cf}",
        "\\p{wb=ALetter}", "\\p{Emoji}", "\\p{gc!=Lu}", "\\P{Nd}", "[\\p{Lu}&&\\p{Greek}]"}) {
    EXPECT_EQ(refusal(pattern), "(compiled)") << pattern;
  }
  // \p{gc!=Lu} is the complement of \p{Lu}: its printable part has no upper-case letter.
  for (const auto& s : draw("\\p{gc!=Lu}{20}", 20)) {
    // Twenty samples of twenty characters give 400 chances for an upper-case ASCII letter to slip
    // through.
    EXPECT_EQ(s.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << s;
  }
  for (const auto& s : draw("\\p{sc}", 20)) EXPECT_EQ(s, "$");  // Currency_Symbol, not Script
}

}  // namespace

#include "pattern/utf8.hpp"

namespace {

// append_utf8 turns a surrogate and a value past U+10FFFF into the same three-byte sequence, so
// out holds é and then two copies of that sequence. decode_utf8 must return no value for each of
// the four malformed byte strings.
TEST(PatternUtf8, WritesOnlyWellFormedUtf8AndReadsAsTheEngineDoes) {
  std::string out;
  quorvane::pattern::append_utf8(out, U'\u00E9');
  quorvane::pattern::append_utf8(out, 0xD800);    // a surrogate is no character
  quorvane::pattern::append_utf8(out, 0x110000);  // nor is anything past U+10FFFF
  EXPECT_EQ(out, "\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD");
  // A four-byte character decodes to one char32_t, so the result has two elements.
  EXPECT_EQ(quorvane::pattern::decode_utf8("a\xF0\x9F\x98\x80"), std::u32string(U"a\U0001F600"));
  for (const std::string_view bad : {"\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    EXPECT_FALSE(quorvane::pattern::decode_utf8(bad).has_value());
  }
}

}  // namespace
