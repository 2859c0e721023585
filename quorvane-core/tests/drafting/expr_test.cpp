/*
 * Checks parse_expression, which splits an expression into text, regex and parameter segments. It
 * also checks segments_to_value, which writes those segments as JSON, and regex_placeholder, which
 * wraps an anchored pattern as a "<!RegEx>" expression. The PrintTo overloads give gtest readable
 * failure output, and T, R and P build the expected segments compactly.
 */
#include "api/value_forms.hpp"
#include "drafting/expr.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace quorvane::drafting {

// Readable failure output for segment lists.
void PrintTo(const TextSegment& s, std::ostream* os) { *os << "Text{" << s.text << "}"; }
// A missing id prints as none, so it cannot be mistaken for an id, whose text is quoted.
void PrintTo(const RegexSegment& s, std::ostream* os) {
  *os << "Regex{" << (s.id ? "\"" + *s.id + "\"" : std::string("none")) << ", " << s.pattern
      << "}";
}
void PrintTo(const ParamSegment& s, std::ostream* os) {
  *os << "Param{" << s.name << ", " << s.text << "}";
}

namespace {

Segment T(std::string text) { return TextSegment{std::move(text)}; }
Segment R(std::optional<std::string> id, std::string pattern) {
  return RegexSegment{std::move(id), std::move(pattern)};
}
Segment P(std::string name, std::string text) { return ParamSegment{std::move(name), std::move(text)}; }

struct ParseCase {
  const char* expression;
  std::vector<Segment> segments;
};

TEST(ParseExpression, SplitsTextsIntoSegments) {
  // No placeholder here is valid: "<b" lacks the "!", nope is no keyword, and "regex x" has
  // neither a colon nor a closer after the keyword, so the whole text stays one segment.
  const std::string nope = "a<b<!nope>c[!regex x]";
  // A segment's text or pattern runs to the next placeholder, and "<!Text>" starts a new text
  // segment instead of merging with the one before. Empty text yields no segment, but a regex or
  // parameter always yields one. A blank id becomes no id, and an argument ends only at its own
  // opener's closer.
  const ParseCase cases[] = {
      // Worked examples.
      {"MT940_<!Param:Date>_<!RegEx>[0-9]{6}", {T("MT940_"), P("Date", "_"), R({}, "[0-9]{6}")}},
      {"<!RegEx:ref>[A-Z]{4}<!Text>/X", {R("ref", "[A-Z]{4}"), T("/X")}},
      {"[!param:  Amount ]", {P("Amount", "")}},
      {"<!regex:>[0-9]", {R({}, "[0-9]")}},
      {"abc<!text>def", {T("abc"), T("def")}},
      {"a<b<!nope>c[!regex x]", {T(nope)}},
      {"<!RegEx", {T("<!RegEx")}},
      {"<![!regex]x", {T("<!"), R({}, "x")}},
      {"<!Text>", {}},
      {"", {}},
      // No placeholder at all.
      {"plain text", {T("plain text")}},
      // A placeholder at the very end still yields its segment.
      {"x<!RegEx>", {T("x"), R({}, "")}},
      {"x<!Param:A>", {T("x"), P("A", "")}},
      {"<!Param>", {P("", "")}},
      // Keywords in any case, with either opener.
      {"<!REGEX>a", {R({}, "a")}},
      {"[!RegEx]a", {R({}, "a")}},
      {"[!PARAM:x]y", {P("x", "y")}},
      // Not placeholders: only the opener's first character is literal, the scan goes on.
      {"<!regex2>", {T("<!regex2>")}},
      {"<!param x>", {T("<!param x>")}},
      {"<!regexx>a", {T("<!regexx>a")}},
      {"<!regex:unclosed", {T("<!regex:unclosed")}},
      {"<!", {T("<!")}},
      {"<", {T("<")}},
      {"[!", {T("[!")}},
      {"<!regex", {T("<!regex")}},
      {"<!1regex>", {T("<!1regex>")}},
      {"[!text>]", {T("[!text>]")}},
      {"<<!regex>a", {T("<"), R({}, "a")}},
      // Arguments: the other opener's closer, colons and openers are plain characters.
      {"[!regex:a>b]x", {R("a>b", "x")}},
      {"<!regex:a]b>x", {R("a]b", "x")}},
      {"<!RegEx:a:b>x", {R("a:b", "x")}},
      {"[!param:x<!param:y>z]w>", {P("x<!param:y>z", "w>")}},
      // Argument trimming: surrounding white space only, Unicode White_Space included.
      {"<!Param: Opening Date >x", {P("Opening Date", "x")}},
      {"<!Param:\u00A0Name\u3000>", {P("Name", "")}},
      {"<!regex:   >x", {R({}, "x")}},
      {"<!Text:anything>abc", {T("abc")}},
      // Successive placeholders of one opener find their own closers.
      {"<!regex:a>b<!param:c>d", {R("a", "b"), P("c", "d")}},
      {"<!regex:a <!param:b", {T("<!regex:a <!param:b")}},
      {"<!param:a>[!param:b]<!param:c>", {P("a", ""), P("b", ""), P("c", "")}},
      // Non-ASCII text passes through whole.
      {"\u00E9<!Text>\u00FC", {T("\u00E9"), T("\u00FC")}},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(parse_expression(c.expression), c.segments) << c.expression;
  }
}

TEST(SegmentsToValue, WritesKindsWithSortedKeysAndNullForMissingId) {
  auto value = segments_to_value(parse_expression("MT940_<!Param:Date>_<!RegEx>[0-9]{6}"));
  // Text segments carry only kind and text, parameter segments add name, and regex segments add id
  // and pattern.
  EXPECT_EQ(value.dump(),
            R"([{"kind":"text","text":"MT940_"},{"kind":"param","name":"Date","text":"_"},)"
            R"({"id":null,"kind":"regex","pattern":"[0-9]{6}"}])");
  EXPECT_EQ(segments_to_value(parse_expression("<!RegEx:ref>x")).dump(),
            R"([{"id":"ref","kind":"regex","pattern":"x"}])");
  EXPECT_EQ(segments_to_value({}).dump(), "[]");
}

TEST(RegexPlaceholder, DropsOneAnchorAtEachEnd) {
  // At most one ^ is removed from the front and one $ from the back, and an empty pattern gives an
  // empty string with no placeholder at all.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"^(C|D|RC|RD)$", "<!RegEx>(C|D|RC|RD)"},
      {"^[0-9]{6}$", "<!RegEx>[0-9]{6}"},
      {"^", "<!RegEx>"},
      {"$", "<!RegEx>"},
      {"^$", "<!RegEx>"},
      {"[A-Z]{3}", "<!RegEx>[A-Z]{3}"},
      {"^^a$$", "<!RegEx>^a$"},
  };
  for (const auto& [pattern, expected] : cases) {
    EXPECT_EQ(regex_placeholder(pattern), expected) << pattern;
  }
}

TEST(RegexPlaceholder, SuggestionParsesBackToTheBarePattern) {
  // Parsing does not restore the anchors that regex_placeholder drops, so the round trip yields
  // the bare pattern with no id.
  EXPECT_EQ(parse_expression(regex_placeholder("^[0-9]{6}$")),
            std::vector<Segment>{R({}, "[0-9]{6}")});
}

}  // namespace
}  // namespace quorvane::drafting
