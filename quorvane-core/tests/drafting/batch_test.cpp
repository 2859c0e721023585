/*
 * Tests batch_draft, which renders one draft a given number of times into named messages plus
 * notes, against render_draft_command for single messages. Message i (counting from 0) uses seed
 * plus i and parameter row i. Names come from a prefix expression evaluated with each message,
 * made safe for file names and kept unique with _1, _2 suffixes. Failed expressions and an
 * exhausted Stop parameter become notes rather than failing the batch. The JSON form of a result
 * is checked last.
 */
#include "api/value_forms.hpp"
#include "drafting/batch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "drafting/render.hpp"
#include "standard/issues.hpp"

namespace quorvane::drafting {
namespace {

using standard::DataField;
using standard::MessageType;
using standard::Tag;
using workspace::ListParameter;
using workspace::OnEnd;
using workspace::Parameter;

// One editor context shared by every test, with an empty receiver BIC.
const EditorContext kEditor{.date = std::chrono::year{2025} / std::chrono::March / 14,
                            .account_number = "12345678",
                            .bic = "KAVRGB20XXX",
                            .receiver_bic = "",
                            .currency = "GBP"};

// A confirmation whose references and amount are random draws.
Draft confirmation() {
  // Only the four tags of a confirmation; tests that need fixed text add DataField entries to
  // draft.fields afterwards.
  return new_draft(MessageType::MT900, std::vector<Tag>{Tag::T20, Tag::T21, Tag::T25, Tag::T32A},
                   "");
}

// A single list parameter called "Name"; with OnEnd::Stop the batch ends when the list runs out,
// as AStoppingParameterEndsTheBatchWithALastNote shows.
std::vector<Parameter> list(std::vector<std::string> values, OnEnd on_end) {
  return {Parameter{"Name", ListParameter{std::move(values), on_end}}};
}

std::vector<std::string> names_of(const BatchResult& result) {
  std::vector<std::string> names;
  for (const BatchMessage& message : result.messages) names.push_back(message.name);
  return names;
}

// A count of 0 gives an empty result even with the prefix "x": no name is made and no note is
// added.
TEST(Batch, CountZeroAnswersNothing) {
  EXPECT_EQ(batch_draft(confirmation(), kEditor, {}, 0, "x", 1, false).value(), BatchResult{});
}

// Each batch of 3 is compared with three single renders. For the largest seed, seed + i wraps in
// uint64 arithmetic to max, 0, 1. A message's errors equal the number of Error-severity issues in
// the single render. Messages 0 and 1 must differ, so the step in seed and row does change the
// draws.
TEST(Batch, MessageIIsTheRenderWithTheSeedPlusIMinusOneAtRowIMinusOne) {
  const Draft draft = confirmation();
  const std::vector<Parameter> parameters = list({"a", "b", "c"}, OnEnd::Repeat);
  struct Case {
    std::uint64_t seed;
    bool trailer;
  };
  for (const Case c :
       {Case{7, false}, Case{7, true}, Case{std::numeric_limits<std::uint64_t>::max(), false}}) {
    const BatchResult batch =
        batch_draft(draft, kEditor, parameters, 3, "", c.seed, c.trailer).value();
    ASSERT_EQ(batch.messages.size(), 3u);
    for (std::uint64_t i = 0; i < 3; ++i) {
      // The seed wraps: the largest seed is followed by 0.
      const RenderedMessage single =
          render_draft_command(draft, kEditor, parameters, i, c.seed + i, c.trailer).value();
      EXPECT_EQ(batch.messages[i].fin, single.fin) << c.seed << " message " << i + 1;
      // Counts only Error issues; warnings in the same list do not add to errors.
      const auto errors = std::count_if(single.issues.begin(), single.issues.end(), [](auto& s) {
        return s.severity == standard::Severity::Error;
      });
      EXPECT_EQ(batch.messages[i].errors, static_cast<std::uint64_t>(errors));
    }
    EXPECT_NE(batch.messages[0].fin, batch.messages[1].fin);
    EXPECT_TRUE(batch.notes.empty());
  }
}

// Cleaned names pass through one record of names already given, so each takes the next free
// suffix. "x" then "x" gives "x_1", and a raw "x_1" becomes "x_1_1" because "x_1" is taken. "a\\b"
// becomes "a_b_1" because "a\0b" already produced "a_b". Blank names fall back to "message", and
// inner and edge spaces in " y " stay.
TEST(Batch, NamesAreCleanedAndNeverRepeated) {
  // The names the prefix gives, in order, and the file names they become.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x", "x"},         {"x", "x_1"},
      {"x_1", "x_1_1"},  // x_1 is already handed out
      {"x", "x_2"},       {"A/B:C", "A_B_C"},
      {"   ", "message"}, {std::string("a\0b", 3), "a_b"},
      {"a\\b", "a_b_1"},  {"\xE2\x80\x83", "message_1"},  // an em space is blank too
      {" y ", " y "},
      // The rule of generated files: every control character goes, C1 and DEL included.
      {"a\tb", "a_b_2"},     {"x\x7Fy", "x_y"},  {"p\xC2\x85q", "p_q"},
  };
  std::vector<std::string> values;
  for (const auto& c : cases) values.push_back(c.first);
  // Stop with exactly as many values as messages, so no stop note appears; the prefix makes each
  // name the value in that message's row.
  const BatchResult batch = batch_draft(confirmation(), kEditor, list(values, OnEnd::Stop),
                                        cases.size(), "<!Param:Name>", 1, false)
                                .value();
  ASSERT_EQ(batch.messages.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(batch.messages[i].name, cases[i].second) << i;
  }
  EXPECT_TRUE(batch.notes.empty());
}

// With an empty prefix every name is blank, so the "message" fallback is numbered _1 and _2.
TEST(Batch, WithoutAPrefixTheMessagesAreNamedMessage) {
  EXPECT_EQ(names_of(batch_draft(confirmation(), kEditor, {}, 3, "", 1, false).value()),
            (std::vector<std::string>{"message", "message_1", "message_2"}));
}

// The name and field 20 use the same RegEx name "ref". Stripping "F-" with substr(2) must leave
// the text found in field 20, which shows the name is evaluated in the message's own context
// rather than drawn afresh.
TEST(Batch, TheNameSeesTheMessagesRegexValues) {
  Draft draft = confirmation();
  draft.fields["20_Component1"] = DataField{"", "<!RegEx:ref>[A-Z]{10}"};
  const BatchResult batch =
      batch_draft(draft, kEditor, {}, 2, "F-<!RegEx:ref>[A-Z]{10}", 5, false).value();
  ASSERT_EQ(batch.messages.size(), 2u);
  for (const BatchMessage& message : batch.messages) {
    const std::string reference = message.name.substr(2);
    EXPECT_NE(message.fin.find(":20:" + reference + "\r\n"), std::string::npos) << message.name;
  }
}

// For each message, the file name's note comes before that message's field notes. Field notes say
// "message N", counting from 1, and give the field key. When the name fails it falls back to
// "message", and the failed field 20 leaves the message without 20, which the render counts as an
// error.
TEST(Batch, FailingExpressionsBecomeNotesInMessageOrder) {
  Draft draft = confirmation();
  draft.fields["20_Component1"] = DataField{"", "<!Param:Missing20>"};
  draft.fields["21_Component1"] = DataField{"", "<!Param:Missing21>"};
  const BatchResult batch = batch_draft(draft, kEditor, {}, 2, "<!Param:Nope>", 1, false).value();
  EXPECT_EQ(names_of(batch), (std::vector<std::string>{"message", "message_1"}));
  EXPECT_EQ(batch.notes, (std::vector<std::string>{
                             "file name: unknown parameter \"Nope\"",
                             "message 1: 20_Component1: unknown parameter \"Missing20\"",
                             "message 1: 21_Component1: unknown parameter \"Missing21\"",
                             "file name: unknown parameter \"Nope\"",
                             "message 2: 20_Component1: unknown parameter \"Missing20\"",
                             "message 2: 21_Component1: unknown parameter \"Missing21\"",
                         }));
  EXPECT_GT(batch.messages[0].errors, 0u);  // field 20 is missing from the message
}

// Asking for 5 gives 3 messages and one note naming the count and the parameter. Asking for
// exactly 3 gives no note, so the note appears only when a further message was wanted.
TEST(Batch, AStoppingParameterEndsTheBatchWithALastNote) {
  const std::vector<Parameter> parameters = list({"a", "b", "c"}, OnEnd::Stop);
  const BatchResult five =
      batch_draft(confirmation(), kEditor, parameters, 5, "", 1, false).value();
  EXPECT_EQ(five.messages.size(), 3u);
  EXPECT_EQ(five.notes, std::vector<std::string>{
                            "stopped after 3 messages: no more data for parameter \"Name\""});
  const BatchResult three =
      batch_draft(confirmation(), kEditor, parameters, 3, "", 1, false).value();
  EXPECT_EQ(three.messages.size(), 3u);
  EXPECT_TRUE(three.notes.empty());
}

// Object keys appear in alphabetical order in the dump, and an empty result still has both arrays.
TEST(Batch, TheResultAsJson) {
  const BatchResult result{{BatchMessage{"n", "fin", 2}}, {"a note"}};
  EXPECT_EQ(batch_result_to_value(result).dump(),
            R"({"messages":[{"errors":2,"fin":"fin","name":"n"}],"notes":["a note"]})");
  EXPECT_EQ(batch_result_to_value({}).dump(), R"({"messages":[],"notes":[]})");
}

}  // namespace
}  // namespace quorvane::drafting
