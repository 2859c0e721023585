/*
 * Checks evaluate_expression, which turns an expression into one string. It resolves
 * "<!Param:...>" segments against named values and a parameter set, and draws random matching text
 * for "<!RegEx>" segments. Each test builds an EvalContext from a seed and an optional
 * ParameterSet pointer, loads named values with eval_context_set_values, then evaluates through
 * shown. The context keeps state between evaluations: id_values ties a regex id to one drawn
 * value, and generators caches compiled patterns. The order of calls on one context therefore
 * changes the results.
 */
#include "drafting/eval.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <chrono>

namespace quorvane::drafting {
namespace {

using namespace std::chrono;
using workspace::DateParameter;
using workspace::ListParameter;
using workspace::NumberParameter;
using workspace::OnEnd;
using workspace::Parameter;

// Named values loaded into the contexts before evaluation; the expected texts in several tests are
// built from Date and MessageType here.
const CurrentValues kBuiltIns = {
    {"AccountNumber", "12345678"}, {"Date", "250301"}, {"EntryDate", "0301"},
    {"MessageType", "940"},        {"SenderLT", "KAVRGB20AXXX"},
};

// The value, or "error: " and the display text.
std::string shown(EvalContext& context, std::string_view expression) {
  // evaluate_expression yields either the text or an EvalError, and the prefix lets one string
  // comparison cover both outcomes.
  auto value = evaluate_expression(context, expression);
  return value ? *value : "error: " + eval_error_display(value.error());
}

// FullMatch needs the whole text to match, so extra characters around a generated value fail the
// check; the pattern is compiled afresh on each call.
bool full_match(const std::string& text, const std::string& pattern) {
  return RE2::FullMatch(text, RE2(pattern));
}

TEST(EvaluateExpression, NamedValuesAndTheirErrors) {
  ParameterSet set = parameter_set_new({
      {"date", NumberParameter{1, 1, 0}},  // hidden by the built-in value Date
      {"Seq", NumberParameter{1001, 1, 6}},
      {"n", NumberParameter{1, 0, 0}},
      {"N", NumberParameter{2, 0, 0}},
      {"Ab", ListParameter{{"first"}, OnEnd::Repeat}},
      {"aB", ListParameter{{"second"}, OnEnd::Repeat}},
      {"Stop", ListParameter{{"a", "b"}, OnEnd::Stop}},
      {"Empty", ListParameter{{}, OnEnd::Repeat}},
      {"Day", DateParameter{year_month_day{9999y, December, 30d}, 1, ""}},
  });
  // Row 2 drives the row-based parameters: Seq gives 001003 (1001 plus two steps of 1, padded to
  // six digits), Stop asks for a third value it lacks, and Day adds 2 days to 9999-12-30.
  set.row = 2;
  // A fixed seed makes every regex draw in this test repeatable.
  EvalContext context = eval_context_with_seed(&set, 1);
  eval_context_set_values(context, kBuiltIns);

  // Built-in values are searched before parameters, even when a parameter has the exact name.
  // Within one group an exact-case name wins, otherwise the first in byte order, so AB takes Ab
  // over aB. A failing segment anywhere drops the whole output. Expected texts ending in ": " are
  // only prefixes, because the regex error carries detail after that point.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"<!Param:Date>", "250301"},
      {"MT<!Param:MessageType>_<!Param:Date>_", "MT940_250301_"},
      {"<!Param:DATE>", "250301"},
      {"<!Param:date>", "250301"},
      {"[!param: Seq ]/x", "001003/x"},
      {"<!Param:seq>", "001003"},
      {"<!Param:N>", "2"},
      {"<!Param:n>", "1"},
      {"<!Param:AB>", "first"},
      {"<!Param:Nope>", "error: unknown parameter \"Nope\""},
      {"<!Param>", "error: unknown parameter \"\""},
      {"<!Param:stop>", "error: no more data for parameter \"Stop\""},
      {"<!Param:Empty>", "error: parameter \"Empty\": has no values"},
      {"<!Param:Day>",
       "error: parameter \"Day\": 9999-12-30 plus 2 days is outside the years 0 to 9999"},
      {"ok<!Param:Nope>more", "error: unknown parameter \"Nope\""},
      {"<!RegEx>", ""},
      {"<!RegEx>[A-Z", "error: invalid regular expression: "},
  };
  for (const auto& [expression, expected] : cases) {
    std::string value = shown(context, expression);
    if (std::string_view(expected).ends_with(": ")) {
      EXPECT_TRUE(value.starts_with(expected)) << expression << " -> " << value;
    } else {
      EXPECT_EQ(value, expected) << expression;
    }
  }
}

TEST(EvaluateExpression, CaseInsensitiveValueIsTheFirstInByteOrder) {
  EvalContext context = eval_context_with_seed(nullptr, 1);
  eval_context_set_values(context, {{"Date", "lower"}, {"DATE", "upper"}});
  // An exact-case name wins over one that matches only without case.
  EXPECT_EQ(shown(context, "<!Param:Date>"), "lower");
  // Neither name matches "date" exactly, so the first in byte order wins, and "DATE" sorts before
  // "Date" because 'A' is below 'a'.
  EXPECT_EQ(shown(context, "<!Param:date>"), "upper");
  // Setting values replaces the whole map rather than adding to it, and with no parameter set the
  // old name is now unknown.
  eval_context_set_values(context, {{"Other", "x"}});
  EXPECT_EQ(shown(context, "<!Param:Date>"), "error: unknown parameter \"Date\"");
}

TEST(EvaluateExpression, PatternValuesMatchTheirPattern) {
  EvalContext context = eval_context_with_seed(nullptr, 7);
  eval_context_set_values(context, kBuiltIns);
  EXPECT_TRUE(full_match(shown(context, "MT940_<!Param:Date>_<!RegEx>[0-9]{6}"),
                         "MT940_250301_[0-9]{6}"));
  // Anchors in a pattern are not copied into the output, and "<!Text>" switches back to literal
  // text after a regex.
  EXPECT_TRUE(full_match(shown(context, "MF<!RegEx>^[A-Za-z0-9]{12}$<!Text>/<!RegEx>\\d{2}"),
                         "MF[A-Za-z0-9]{12}/[0-9]{2}"));
}

TEST(EvaluateExpression, RegexIdsShareOneValuePerContext) {
  EvalContext context = eval_context_with_seed(nullptr, 3);
  const std::string first = shown(context, "<!RegEx:ref>[0-9]{6}");
  ASSERT_TRUE(full_match(first, "[0-9]{6}"));
  EXPECT_EQ(shown(context, "<!RegEx:ref>[0-9]{6}"), first);
  // A later segment with the id takes the recorded value whatever its own pattern.
  EXPECT_EQ(shown(context, "<!RegEx:ref>[A-Z]{2}"), first);
  EXPECT_EQ(shown(context, "x<!RegEx:ref>[0-9]{6}<!Text>-<!RegEx:ref>.+"), "x" + first + "-" + first);
  // Another id, and no id at all, draw values of their own.
  EXPECT_NE(shown(context, "<!RegEx:other>[0-9]{6}"), first);
  const std::string free1 = shown(context, "<!RegEx>[0-9]{6}");
  const std::string free2 = shown(context, "<!RegEx>[0-9]{6}");
  // With a fixed seed this inequality is deterministic; two free segments with the same pattern
  // each draw anew.
  EXPECT_NE(free1, free2);
  // id_values holds one entry per id, keyed by the id, a NUL byte and the pattern of the first
  // draw. The later patterns for ref added no entry, and free segments record nothing.
  EXPECT_EQ(context.id_values.size(), 2u);
  EXPECT_EQ(context.id_values.count(std::string("ref") + '\0' + "[0-9]{6}"), 1u);

  // A second context (the next message of a batch) draws its own value for the id.
  EvalContext next = eval_context_with_seed(nullptr, 4);
  EXPECT_NE(shown(next, "<!RegEx:ref>[0-9]{6}"), first);
}

TEST(EvaluateExpression, FailureDropsTheOutputButKeepsWhatWasRecorded) {
  EvalContext context = eval_context_with_seed(nullptr, 5);
  // The regex draw made before the failing parameter is still recorded, although the expression as
  // a whole yields an error.
  EXPECT_EQ(shown(context, "<!RegEx:k>[0-9]{4}<!Param:Missing>"),
            "error: unknown parameter \"Missing\"");
  const std::string recorded = shown(context, "<!RegEx:k>[A-Z]");
  EXPECT_TRUE(full_match(recorded, "[0-9]{4}")) << recorded;

  // A failed pattern records no value for its id and is not kept as a generator.
  EXPECT_TRUE(shown(context, "<!RegEx:bad>[A-Z").starts_with("error: invalid regular expression: "));
  EXPECT_TRUE(full_match(shown(context, "<!RegEx:bad>[0-9]{3}"), "[0-9]{3}"));
  // generators caches compiled patterns by their text, and keeps only those that compiled.
  EXPECT_EQ(context.generators.count("[A-Z"), 0u);
  EXPECT_EQ(context.generators.count("[0-9]{4}"), 1u);
}

TEST(EvaluateExpression, RefusedPatternsGiveTheGeneratorsText) {
  EvalContext context = eval_context_with_seed(nullptr, 1);
  // The class excludes every code point, so nothing can match; the generator's refusal comes back
  // after a fixed prefix.
  EXPECT_EQ(shown(context, "<!RegEx>[^\\x00-\\x{10FFFF}]"),
            "error: cannot generate from this expression: regex is unsatisfiable");
}

// The expressions of a message with repeated fields, evaluated in field order.
std::vector<std::string> render(std::uint64_t seed, ParameterSet* set) {
  EvalContext context = eval_context_with_seed(set, seed);
  eval_context_set_values(context, kBuiltIns);
  std::vector<std::string> out;
  // Five lines of five expressions give 25 values: built-ins, free draws, a shared id, the Seq
  // parameter and an unbounded pattern. A draw that ignored the seed would show here.
  for (int line = 0; line < 5; ++line) {
    for (const char* expression :
         {"<!Param:Date>_<!RegEx>[0-9]{6}", "<!RegEx:ref>[A-Z]{8}", "<!RegEx>[A-Z]{3,8}( [A-Z]{2,8}){2,3}",
          "<!Param:Seq>", "<!RegEx>.*"}) {
      out.push_back(shown(context, expression));
    }
  }
  return out;
}

TEST(EvalContext, TheSeedReproducesEveryValue) {
  ParameterSet set = parameter_set_new({{"Seq", NumberParameter{1, 1, 3}}});
  const auto first = render(2012, &set);
  EXPECT_EQ(render(2012, &set), first);
  EXPECT_NE(render(2013, &set), first);
  EXPECT_NE(render(0, &set), first);
}

TEST(EvalContext, UnseededContextsDrawFromTheSystem) {
  // eval_context_new takes no seed and may fail, so its results are checked before use.
  auto one = eval_context_new(nullptr);
  auto two = eval_context_new(nullptr);
  ASSERT_TRUE(one && two);
  const std::string a = shown(*one, "<!RegEx>[0-9]{32}");
  EXPECT_TRUE(full_match(a, "[0-9]{32}"));
  // Thirty-two digits make an equal draw from two system-seeded contexts practically impossible.
  EXPECT_NE(shown(*two, "<!RegEx>[0-9]{32}"), a);
}

TEST(EvalErrorDisplay, TextsOfEachKind) {
  // An error is built from its kind, a name and a text. Message shows only the text,
  // NoSuchParameter and NoMoreData quote only the name, and Param puts the quoted name before the
  // text.
  EXPECT_EQ(eval_error_display({EvalErrorKind::Message, "", "invalid regular expression: x"}),
            "invalid regular expression: x");
  EXPECT_EQ(eval_error_display({EvalErrorKind::NoSuchParameter, "Amount", ""}),
            "unknown parameter \"Amount\"");
  EXPECT_EQ(eval_error_display({EvalErrorKind::NoMoreData, "Ref", ""}),
            "no more data for parameter \"Ref\"");
  EXPECT_EQ(eval_error_display({EvalErrorKind::Param, "File", "has no values"}),
            "parameter \"File\": has no values");
}

}  // namespace
}  // namespace quorvane::drafting
