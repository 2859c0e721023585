// The parser and translator as a table of pattern -> exact tree, in the printed form of
// regex_tree_text: what each piece of syntax becomes once flags, case folding and classes are
// applied. Error reasons and the generator's behaviour are pinned in pattern_test.cpp.
#include "pattern/pattern.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::pattern {
namespace {

struct Case {
  const char* pattern;
  const char* tree;
};

std::string tree_of(const char* pattern) {
  auto parsed = parse_regex(pattern);
  if (!parsed) return "error: " + parsed.error().message;
  return regex_tree_text(*parsed);
}

void expect_trees(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(tree_of(c->pattern), c->tree) << "pattern: " << c->pattern;
  }
}

TEST(PatternParse, LiteralsAndConcatenation) {
  const Case cases[] = {
      {"", "emp{}"},
      {"a", "lit{a}"},
      // Adjacent literals merge into one, whatever syntax wrote them, and a concatenation left
      // with one piece is that piece.
      {"abc", "lit{abc}"},
      {"a\\.b\\x41\\u{42}", "lit{a.bAB}"},
      {"\\n\\t", "lit{\\x{a}\\x{9}}"},
      {"\\{\\}\\\\", "lit{\\x{7b}\\x{7d}\\x{5c}}"},
      {"\u00e9t\u00e9", "lit{\\x{e9}t\\x{e9}}"},
      {"a()b", "cat{lit{a}cap{1 emp{}}lit{b}}"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

TEST(PatternParse, Classes) {
  const Case cases[] = {
      {"[abc]", "cc{0x61-0x63}"},
      {"[a-cx]", "cc{0x61-0x63 0x78}"},
      {"[^\\x00-\\x{10FFFF}a]", "cc{}"},
      {"[^a]", "cc{0x0-0x60 0x62-0xd7ff 0xe000-0x10ffff}"},
      {"[]-a]", "cc{0x2d 0x5d 0x61}"},
      {"[a-z&&[^b-y]]", "cc{0x61 0x7a}"},
      {"[a-c--b]", "cc{0x61 0x63}"},
      {"[a-c~~b-d]", "cc{0x61 0x64}"},
      {"[[:digit:]x]", "cc{0x30-0x39 0x78}"},
      {"[[:^alpha:]&&[ -0]]", "cc{0x20-0x30}"},
      {"(?-u)\\d", "bc{0x30-0x39}"},
      {"(?-u)[^\\x00-\\x60\\x62-\\x7F]", "error: error: pattern can match invalid UTF-8"},
      {"(?-u)\\w", "bc{0x30-0x39 0x41-0x5a 0x5f 0x61-0x7a}"},
      {"[\\p{ASCII}&&\\pL]", "cc{0x41-0x5a 0x61-0x7a}"},
      {"\\P{Any}", "cc{}"},
      {".", "cc{0x0-0x9 0xb-0xd7ff 0xe000-0x10ffff}"},
      {"(?s).", "cc{0x0-0xd7ff 0xe000-0x10ffff}"},
      {"(?R).", "cc{0x0-0x9 0xb-0xc 0xe-0xd7ff 0xe000-0x10ffff}"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

TEST(PatternParse, CaseFolding) {
  const Case cases[] = {
      // k folds with K and the Kelvin sign; s with S and the long s.
      {"(?i)k", "cc{0x4b 0x6b 0x212a}"},
      {"(?i)[a-c]", "cc{0x41-0x43 0x61-0x63}"},
      {"(?i)1", "lit{1}"},
      {"(?i-u)k", "bc{0x4b 0x6b}"},
      {"a(?i)b", "cat{lit{a}cc{0x42 0x62}}"},
      // A flag group's flags end with the group.
      {"(?i:a)a", "cat{cc{0x41 0x61}lit{a}}"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

TEST(PatternParse, Repetitions) {
  const Case cases[] = {
      {"a*", "rep{0, lit{a}}"},
      {"a+", "rep{1, lit{a}}"},
      {"a?", "rep{0,1 lit{a}}"},
      {"a{3}", "rep{3,3 lit{a}}"},
      {"a{2,}", "rep{2, lit{a}}"},
      {"a{2,5}", "rep{2,5 lit{a}}"},
      {"a{ 2 , 5 }", "rep{2,5 lit{a}}"},
      {"a*?", "nrep{0, lit{a}}"},
      {"(?U)a*", "nrep{0, lit{a}}"},
      {"(?U)a*?", "rep{0, lit{a}}"},
      // A repetition takes the last character only, not the whole literal before it.
      {"ab*", "cat{lit{a}rep{0, lit{b}}}"},
      {"(ab)*", "rep{0, cap{1 lit{ab}}}"},
      {"a**", "rep{0, rep{0, lit{a}}}"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

TEST(PatternParse, GroupsAndAlternation) {
  const Case cases[] = {
      {"a|b", "alt{lit{a}lit{b}}"},
      {"a|", "alt{lit{a}emp{}}"},
      {"|", "alt{emp{}emp{}}"},
      {"ab|cd", "alt{lit{ab}lit{cd}}"},
      {"(a)(?:b)(?P<x>c)(?<y>d)", "cat{cap{1 lit{a}}lit{b}cap{2:x lit{c}}cap{3:y lit{d}}}"},
      {"((a)|b)", "cap{1 alt{cap{2 lit{a}}lit{b}}}"},
      {"(?x) a b # note\n c", "lit{abc}"},
      {"(?x)[ a ]", "cc{0x61}"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

TEST(PatternParse, Assertions) {
  const Case cases[] = {
      {"^a$", "cat{bot{}lit{a}eot{}}"},
      {"(?m)^a$", "cat{bol{}lit{a}eol{}}"},
      {"\\Aa\\z", "cat{bot{}lit{a}eot{}}"},
      {"\\ba\\B", "cat{wb{}lit{a}nwb{}}"},
      {"\\<a\\>", "cat{wbstart{}lit{a}wbend{}}"},
      {"\\b{start}\\b{end}\\b{start-half}\\b{end-half}",
       "cat{wbstart{}wbend{}wbstarthalf{}wbendhalf{}}"},
      {"(?-u)\\B", "error: error: pattern can match invalid UTF-8"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

// The printer on a hand-made tree the parser never builds: bytes that are not UTF-8.
TEST(PatternParse, PrinterWritesBytesThatAreNotUtf8) {
  RegexNode bytes;
  bytes.kind = RegexNodeKind::Literal;
  bytes.literal = "a\xff";
  EXPECT_EQ(regex_tree_text(bytes), "lit{\\x{61}\\x{ff}}");
}

}  // namespace
}  // namespace quorvane::pattern
