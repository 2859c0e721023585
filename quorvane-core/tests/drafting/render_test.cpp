/*
 * Checks how a draft becomes a rendered message. Fields are evaluated into per-key values,
 * auto-balance then overwrites some of them with balances, totals and limits computed from the
 * statement lines, and the values are composed into FIN text that is validated. Most tests build
 * drafts of typed text so values do not depend on the random seed, render them with render_draft,
 * and read values through keys of the form tag_Component with an optional #n occurrence suffix.
 * Later tests go through render_draft_command, which also takes an editor context, parameters, a
 * row and a seed. The last tests check the JSON built by rendered_message_to_value.
 */
#include "api/reference.hpp"
#include "api/value_forms.hpp"
#include "drafting/render.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "standard/fin.hpp"
#include "standard/issues.hpp"
#include "workspace/samples.hpp"

namespace quorvane::drafting {
namespace {

using standard::DataField;
using standard::MessageType;
using standard::Tag;
using Texts = std::map<std::string, std::string>;

// A draft whose fields are all typed text, so its values do not depend on the seed.
Draft typed_draft(MessageType mt, std::vector<Tag> tags, std::size_t lines, const Texts& texts,
                  bool auto_balance = true) {
  Draft draft;
  draft.mt = mt;
  draft.tags = std::move(tags);
  draft.lines = lines;
  // Each text becomes a DataField with an empty expression, which keeps the result independent of
  // the seed.
  for (const auto& [key, text] : texts) draft.fields[key] = DataField{text, {}};
  draft.auto_balance = auto_balance;
  return draft;
}

RenderedMessage render(const Draft& draft, std::uint64_t seed = 1) {
  // No workspace is given, only the seed; value() ends the test if rendering fails, because every
  // caller expects a message.
  EvalContext context = eval_context_with_seed(nullptr, seed);
  return render_draft(draft, context, false).value();
}

std::string value_of(const RenderedMessage& rendered, const std::string& key) {
  const auto found = rendered.values.find(key);
  return found == rendered.values.end() ? "<none>" : found->second;
}

// The mark, currency and amount of a balance field, "" for a missing component.
std::vector<std::string> balance(const RenderedMessage& rendered, std::string_view tag,
                                 std::string_view suffix = "") {
  std::vector<std::string> out;
  // Component 2, the date, is left out: the checks compare only mark, currency and amount.
  for (const char* component : {"_Component1", "_Component3", "_Component4"}) {
    out.push_back(value_of(rendered, std::string(tag) + component + std::string(suffix)));
  }
  return out;
}

const std::vector<Tag> kStatementTags = {Tag::T20, Tag::T25,  Tag::T28C, Tag::T60F,
                                         Tag::T61, Tag::T62F, Tag::T64};

Texts statement_texts(std::string opening_mark, std::string opening_amount,
                      std::vector<std::pair<std::string, std::string>> lines) {
  // 62F starts as X and 1,00 with no currency, so a test can see whether auto-balance replaced it;
  // 60F is an opening in EUR dated 250130.
  Texts texts = {{"60F_Component1", opening_mark}, {"60F_Component2", "250130"},
                 {"60F_Component3", "EUR"},        {"60F_Component4", opening_amount},
                 {"62F_Component1", "X"},          {"62F_Component2", "250131"},
                 {"62F_Component4", "1,00"}};
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string suffix = k == 0 ? "" : "#" + std::to_string(k);
    texts["61_CreditIndicator" + suffix] = lines[k].first;
    texts["61_Amount" + suffix] = lines[k].second;
  }
  return texts;
}

// An opening credit of 1000,00, plus 200,00 credited and minus 50,00 debited, gives 1150,00 for
// both the closing 62F and the available 64. The computed list starts with the three 62F keys that
// were changed, and only the 62F date stays as typed.
TEST(RenderDraft, ClosingAndAvailableBalancesFollowTheLines) {
  const RenderedMessage rendered =
      render(typed_draft(MessageType::MT940, kStatementTags, 2,
                         statement_texts("C", "1000,00", {{"C", "200,00"}, {"D", "50,00"}})));
  EXPECT_EQ(balance(rendered, "62F"), (std::vector<std::string>{"C", "EUR", "1150,00"}));
  EXPECT_EQ(balance(rendered, "64"), (std::vector<std::string>{"C", "EUR", "1150,00"}));
  ASSERT_GE(rendered.computed.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(rendered.computed.begin(), rendered.computed.begin() + 3),
            (std::vector<std::string>{"62F_Component1", "62F_Component3", "62F_Component4"}));
  // The balance date stays the draft's own.
  EXPECT_EQ(value_of(rendered, "62F_Component2"), "250131");
  EXPECT_NE(rendered.fin.find(":62F:C250131EUR1150,00\r\n"), std::string::npos);
}

TEST(RenderDraft, LineMarksAndUnreadableAmounts) {
  struct Case {
    std::string name;
    std::string opening_mark;
    std::vector<std::pair<std::string, std::string>> lines;
    std::vector<std::string> closing;
  };
  // A debit opening grows with debits: D 100,00 with a 50,00 debit is D 150,00. RD counts as a
  // credit and RC as a debit, so 100 + 30 - 5 = 125. Lower-case c is a debit, so 100 - 30 = 70.
  // Empty or non-numeric amounts are skipped, leaving 100 - 1 = 99,00.
  const Case cases[] = {
      {"debit opening", "D", {{"D", "50,00"}}, {"D", "EUR", "150,00"}},
      {"RD is a credit, RC a debit",
       "C",
       {{"RD", "30,00"}, {"RC", "5,00"}},
       {"C", "EUR", "125,00"}},
      {"lower-case c is a debit", "C", {{"c", "30,00"}}, {"C", "EUR", "70,00"}},
      {"unreadable amounts skip their line",
       "C",
       {{"C", ""}, {"C", "abc"}, {"D", "1"}},
       {"C", "EUR", "99,00"}},
  };
  for (const Case& c : cases) {
    const RenderedMessage rendered =
        render(typed_draft(MessageType::MT940, kStatementTags, c.lines.size(),
                           statement_texts(c.opening_mark, "100,00", c.lines)));
    EXPECT_EQ(balance(rendered, "62F"), c.closing) << c.name;
  }
}

// With auto_balance off nothing is computed: 62F keeps X and 1,00 and has no currency, and the
// typed 90D count stays 7.
TEST(RenderDraft, WithoutAutoBalanceTheValuesAreTheEvaluatedOnes) {
  Texts texts = statement_texts("C", "1000,00", {{"C", "200,00"}});
  texts["90D_Component1"] = "7";
  std::vector<Tag> tags = kStatementTags;
  tags.push_back(Tag::T90D);
  const RenderedMessage rendered = render(typed_draft(MessageType::MT942, tags, 1, texts, false));
  EXPECT_TRUE(rendered.computed.empty());
  EXPECT_EQ(balance(rendered, "62F"), (std::vector<std::string>{"X", "<none>", "1,00"}));
  EXPECT_EQ(value_of(rendered, "90D_Component1"), "7");
}

// In an MT942 without an opening balance, the two debits give a 90D count of 2 and a total of
// 15,00, and 90D takes CHF from the 34F currency. The credits give a 90C count of 1 and 7,00,
// because abc is skipped.
TEST(RenderDraft, InterimReportTotalsAndFloorLimits) {
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"D", "10,00"}, {"D", "5,00"}, {"C", "7,00"}, {"C", "abc"}};
  Texts texts = statement_texts("C", "0", lines);
  for (const std::string key :
       {"60F_Component1", "60F_Component2", "60F_Component3", "60F_Component4"}) {
    texts.erase(key);  // no opening tag either
  }
  texts["34F_Component1"] = "CHF";
  const std::vector<Tag> two_limits = {Tag::T20,  Tag::T25,  Tag::T28C, Tag::T34F,
                                       Tag::T34F, Tag::T13D, Tag::T61,  Tag::T62F};
  const RenderedMessage two = render(typed_draft(MessageType::MT942, two_limits, 4, texts));
  EXPECT_EQ(value_of(two, "90D_Component1"), "2");
  EXPECT_EQ(value_of(two, "90D_Component2"), "CHF");
  EXPECT_EQ(value_of(two, "90D_Component3"), "15,00");
  EXPECT_EQ(value_of(two, "90C_Component1"), "1");
  EXPECT_EQ(value_of(two, "90C_Component3"), "7,00");
  // With two 34F limits, the first gets mark D and 5,00 and the second C and 7,00. The computed
  // list names every key written, currencies included, in this order.
  EXPECT_EQ(value_of(two, "34F_Component2"), "D");
  EXPECT_EQ(value_of(two, "34F_Component3"), "5,00");
  EXPECT_EQ(value_of(two, "34F_Component2#1"), "C");
  EXPECT_EQ(value_of(two, "34F_Component3#1"), "7,00");
  // No opening tag: the closing balance is left as evaluated.
  EXPECT_EQ(value_of(two, "62F_Component1"), "X");
  EXPECT_EQ(two.computed,
            (std::vector<std::string>{"90D_Component1", "90D_Component2", "90D_Component3",
                                      "90C_Component1", "90C_Component2", "90C_Component3",
                                      "34F_Component1", "34F_Component2", "34F_Component3",
                                      "34F_Component1#1", "34F_Component2#1", "34F_Component3#1"}));

  // A single 34F limit gets no mark and the amount 5,00.
  const std::vector<Tag> one_limit = {Tag::T20,  Tag::T25,  Tag::T28C,
                                      Tag::T34F, Tag::T13D, Tag::T61};
  const RenderedMessage one = render(typed_draft(MessageType::MT942, one_limit, 4, texts));
  EXPECT_EQ(value_of(one, "34F_Component2"), "");
  EXPECT_EQ(value_of(one, "34F_Component3"), "5,00");

  // Without statement lines every total and limit is zero.
  const RenderedMessage none = render(typed_draft(MessageType::MT942, one_limit, 0, texts));
  EXPECT_EQ(value_of(none, "90D_Component1"), "0");
  EXPECT_EQ(value_of(none, "90C_Component3"), "0,00");
  EXPECT_EQ(value_of(none, "34F_Component3"), "0,00");
}

// A four-letter opening currency is not carried into 62F, which then holds GBP even though 34F
// names EUR. A JPY opening is carried, gives 90D its currency, and writes the balance 1 with no
// decimals, as "1,".
TEST(RenderDraft, CompletionCurrency) {
  const std::vector<Tag> tags = {Tag::T20, Tag::T25, Tag::T28C, Tag::T34F, Tag::T60F, Tag::T62F};
  Texts texts = statement_texts("C", "1", {});
  texts["60F_Component3"] = "EURO";
  texts["34F_Component1"] = "EUR";
  EXPECT_EQ(value_of(render(typed_draft(MessageType::MT942, tags, 0, texts)), "62F_Component3"),
            "GBP");
  texts["60F_Component3"] = "JPY";
  const RenderedMessage yen = render(typed_draft(MessageType::MT942, tags, 0, texts));
  EXPECT_EQ(balance(yen, "62F"), (std::vector<std::string>{"C", "JPY", "1,"}));
  EXPECT_EQ(value_of(yen, "90D_Component2"), "JPY");
}

// The three 65 forward balances are dated one, two and three days after the 250131 closing date.
// Each carries the closing balance, 10,00 + 0,50 = 10,50.
TEST(RenderDraft, ForwardBalancesAreDatedAfterTheClosingDate) {
  std::vector<Tag> tags = kStatementTags;
  tags.insert(tags.end(), {Tag::T65, Tag::T65, Tag::T65});
  const RenderedMessage rendered = render(
      typed_draft(MessageType::MT940, tags, 1, statement_texts("C", "10,00", {{"C", "0,50"}})));
  EXPECT_EQ(value_of(rendered, "65_Component2"), "250201");
  EXPECT_EQ(value_of(rendered, "65_Component2#1"), "250202");
  EXPECT_EQ(value_of(rendered, "65_Component2#2"), "250203");
  EXPECT_EQ(balance(rendered, "65", "#2"), (std::vector<std::string>{"C", "EUR", "10,50"}));

  // Without a readable closing date the 65 dates keep their evaluated values.
  Texts texts = statement_texts("C", "10,00", {});
  // 2501 is not a full date, so the 65 dates stay as evaluated; the third occurrence, having no
  // text of its own, takes the first's 250110.
  texts["62F_Component2"] = "2501";
  texts["65_Component2"] = "250110";
  const RenderedMessage undated = render(typed_draft(MessageType::MT940, tags, 0, texts));
  EXPECT_EQ(value_of(undated, "65_Component2"), "250110");
  EXPECT_EQ(value_of(undated, "65_Component2#2"), "250110");
}

// Adding the 1,00 credit to the largest opening amount leaves the decimal range. The closing mark
// and amount and the available amount each get an error instead of a value, while the currency,
// which needs no sum, is still written.
TEST(RenderDraft, SumsBeyondTheDecimalRangeLeaveTheirKeysWithAnError) {
  const std::string largest = "79228162514264337593543950335";
  std::vector<Tag> tags = kStatementTags;
  tags.push_back(Tag::T90D);
  const RenderedMessage rendered =
      render(typed_draft(MessageType::MT942, tags, 1, statement_texts("C", largest, {{"C", "1"}})));
  for (const std::string key : {"62F_Component1", "62F_Component4", "64_Component4"}) {
    EXPECT_EQ(value_of(rendered, key), "<none>") << key;
    EXPECT_EQ(rendered.errors.at(key), "amount out of range") << key;
  }
  EXPECT_EQ(value_of(rendered, "62F_Component3"), "EUR");
  // The totals do not depend on the opening balance.
  EXPECT_EQ(value_of(rendered, "90C_Component3"), "1,00");

  // Two debits of the largest amount overflow the 90D total, yet the count, which adds no amounts,
  // is still 2.
  const RenderedMessage debits = render(
      typed_draft(MessageType::MT942, {Tag::T20, Tag::T25, Tag::T28C, Tag::T34F, Tag::T61}, 2,
                  {{"61_CreditIndicator", "D"}, {"61_Amount", largest}, {"61_Amount#1", largest}}));
  EXPECT_EQ(debits.errors.at("90D_Component3"), "amount out of range");
  EXPECT_EQ(value_of(debits, "90D_Component1"), "2");
}

// Keys come out in a fixed order whatever order the tags are given in. First come the fourteen
// header keys, then 20, then the 61 components for each of the two lines, then the 61+86 narrative
// lines per statement line, then one set of 65 keys per listed 65. Each field ends with its Raw
// key, and later occurrences carry #n.
TEST(FieldKeys, OrderOfEvaluation) {
  const std::vector<std::string> keys = list_tag_subfields(
      MessageType::MT940, std::vector<Tag>{Tag::T65, Tag::T61_86, Tag::T20, Tag::T61, Tag::T65}, 2);
  const std::vector<std::string> expected = {"ApplicationId",
                                             "ServiceId",
                                             "LogicalTerminal",
                                             "SessionNumber",
                                             "SequenceNumber",
                                             "MessageType",
                                             "SenderInputTime",
                                             "MIRDate",
                                             "MIRLogicalTerminal",
                                             "MIRSessionNumber",
                                             "MIRSequenceNumber",
                                             "ReceiverOutputDate",
                                             "ReceiverOutputTime",
                                             "MessagePriority",
                                             "20_Component1",
                                             "20_Raw",
                                             "61_ValueDate",
                                             "61_EntryDate",
                                             "61_CreditIndicator",
                                             "61_FundsCode",
                                             "61_Amount",
                                             "61_TransactionType",
                                             "61_OwnersRef",
                                             "61_BanksRef",
                                             "61_SupplementaryDetails",
                                             "61_Raw",
                                             "61_ValueDate#1",
                                             "61_EntryDate#1",
                                             "61_CreditIndicator#1",
                                             "61_FundsCode#1",
                                             "61_Amount#1",
                                             "61_TransactionType#1",
                                             "61_OwnersRef#1",
                                             "61_BanksRef#1",
                                             "61_SupplementaryDetails#1",
                                             "61_Raw#1",
                                             "61_86_Line1",
                                             "61_86_Line2",
                                             "61_86_Line3",
                                             "61_86_Line4",
                                             "61_86_Line5",
                                             "61_86_Line6",
                                             "61+86_Raw",
                                             "61_86_Line1#1",
                                             "61_86_Line2#1",
                                             "61_86_Line3#1",
                                             "61_86_Line4#1",
                                             "61_86_Line5#1",
                                             "61_86_Line6#1",
                                             "61+86_Raw#1",
                                             "65_Component1",
                                             "65_Component2",
                                             "65_Component3",
                                             "65_Component4",
                                             "65_Raw",
                                             "65_Component1#1",
                                             "65_Component2#1",
                                             "65_Component3#1",
                                             "65_Component4#1",
                                             "65_Raw#1"};
  EXPECT_EQ(keys, expected);

  // No statement lines: neither 61 nor 61+86 has keys.
  const std::vector<std::string> bare =
      list_tag_subfields(MessageType::MT940, std::vector<Tag>{Tag::T61, Tag::T61_86}, 0);
  // Only the fourteen header keys remain.
  EXPECT_EQ(bare.size(), 14u);
}

// Only 61_Amount#1 and #3 take the first occurrence's value. 61_Raw#1 and 65_Raw#2 stay unset
// because Raw values are verbatim. 61_OwnersRef#1 has its own field, which is empty, so it is left
// without a value rather than falling back.
TEST(FieldValues, LaterOccurrencesFallBackToTheFirstExceptForVerbatimValues) {
  standard::FieldMap fields = {
      {"61_Amount", DataField{"1,00", ""}},
      {"61_OwnersRef", DataField{"REF", ""}},
      {"61_OwnersRef#1", DataField{}},  // its own empty field: no value, no fallback
      {"61_Raw", DataField{"2501010101C1,00NMSCFIRST", ""}},
      {"65_Raw", DataField{"C250101EUR1,00", ""}},
  };
  const std::vector<std::string> keys = {"61_Amount#1", "61_OwnersRef#1", "61_Raw#1", "65_Raw#2",
                                         "61_Amount#3"};
  EvalContext context = eval_context_with_seed(nullptr, 1);
  const FieldEvaluation evaluation = evaluate_field_values(fields, keys, context).value();
  EXPECT_EQ(evaluation.values,
            (standard::FieldValues{{"61_Amount#1", "1,00"}, {"61_Amount#3", "1,00"}}));
  EXPECT_TRUE(evaluation.errors.empty());
}

TEST(RenderDraft, AVerbatimFirstLineIsNotRepeated) {
  // As an opened statement whose first line could not be split and whose second could.
  const Draft draft = typed_draft(
      MessageType::MT940, {Tag::T20, Tag::T25, Tag::T28C, Tag::T60F, Tag::T61, Tag::T62F}, 2,
      {{"61_Raw", "2501010101C1,00NMSCFIRST//X//Y"},
       {"61_ValueDate#1", "250102"},
       {"61_CreditIndicator#1", "D"},
       {"61_Amount#1", "2,00"},
       {"61_TransactionType#1", "NMSC"},
       {"61_OwnersRef#1", "SECOND"}},
      false);
  const RenderedMessage rendered = render(draft);
  EXPECT_EQ(value_of(rendered, "61_Raw#1"), "<none>");
  EXPECT_NE(rendered.fin.find(":61:2501010101C1,00NMSCFIRST//X//Y\r\n"), std::string::npos);
  EXPECT_NE(rendered.fin.find(":61:250102D2,00NMSCSECOND\r\n"), std::string::npos);
}

// For each layout, the opened message rendered again must give block 4 fields identical to the
// source, so each narrative stays on the line that had it.
TEST(RenderDraft, AnOpenedStatementComesOutWithTheFieldsItHad) {
  // Which statement lines carry an 86, line by line.
  const std::vector<std::vector<bool>> layouts = {{true, false},       {false, true},
                                                  {true, false, true}, {true, false, false},
                                                  {true, true},        {false, false}};
  for (const std::vector<bool>& narratives : layouts) {
    std::string text =
        "{1:F01BANKBEBBAXXX0000000000}{2:O9401200250314BANKDEFFAXXX00000000002503141200N}{4:\r\n"
        ":20:STMT0001\r\n:25:12345678\r\n:28C:00001/001\r\n:60F:C250313EUR1000,00\r\n";
    for (std::size_t line = 0; line < narratives.size(); ++line) {
      // Line n has amount n,00 and reference REFn, so every line differs and a misplaced line
      // would show.
      text += fmt::format(":61:2503140314C{},00NMSCREF{}\r\n", line + 1, line + 1);
      if (narratives[line]) text += fmt::format(":86:LINE {} PAID\r\n", line + 1);
    }
    text += ":62F:C250314EUR1000,00\r\n-}";
    SCOPED_TRACE(text);

    const auto draft = open_message(text);
    ASSERT_TRUE(draft.has_value()) << draft.error();
    const RenderedMessage rendered = render(*draft);
    EXPECT_EQ(standard::read_fin(rendered.fin).fields, standard::read_fin(text).fields);
    // The editor's form shows a line without a narrative as empty, not as line 1's.
    if (std::ranges::find(narratives, true) == narratives.end()) continue;
    // From the second line on, each line's own first narrative key exists and is empty exactly
    // when that line had no 86.
    for (std::size_t line = 1; line < narratives.size(); ++line) {
      const auto own = draft->fields.find(fmt::format("61_86_Line1#{}", line));
      ASSERT_NE(own, draft->fields.end());
      EXPECT_EQ(own->second.text.empty(), !narratives[line]);
    }
  }
}

// A bad expression leaves its key without a value and records the message under that key. Other
// keys are still evaluated, the message is still composed, and validation issues are expected.
TEST(RenderDraft, ExpressionErrorsAreKeptPerKey) {
  Draft draft = typed_draft(MessageType::MT900, {Tag::T20, Tag::T21, Tag::T25, Tag::T32A}, 0,
                            {{"21_Component1", "REL"}});
  draft.fields["20_Component1"] = DataField{"", "<!Param:Nothing>"};
  draft.fields["25_Component1"] = DataField{"", "<!RegEx>[A-Z"};
  const RenderedMessage rendered = render(draft);
  EXPECT_EQ(rendered.errors.at("20_Component1"), "unknown parameter \"Nothing\"");
  EXPECT_TRUE(rendered.errors.at("25_Component1").starts_with("invalid regular expression: "));
  EXPECT_EQ(value_of(rendered, "20_Component1"), "<none>");
  EXPECT_EQ(value_of(rendered, "21_Component1"), "REL");
  // The message is still composed and validated.
  EXPECT_NE(rendered.fin.find(":21:REL\r\n"), std::string::npos);
  EXPECT_FALSE(rendered.issues.empty());
}

// Editor values for render_draft_command; the account number reappears as 25_Component1 in the
// seed test.
const EditorContext kEditor{.date = std::chrono::year{2025} / std::chrono::March / 14,
                            .account_number = "12345678",
                            .bic = "KAVRGB20XXX",
                            .receiver_bic = "",
                            .currency = "EUR"};

// The same seed gives an equal message, and another seed gives a different reference and FIN. This
// render, made with the last argument true, is expected to carry a {5:{CHK: block.
TEST(RenderDraftCommand, TheSeedReproducesTheMessage) {
  const Draft draft = new_draft(
      MessageType::MT940,
      std::vector<Tag>{Tag::T20, Tag::T25, Tag::T28C, Tag::T60F, Tag::T61, Tag::T62F, Tag::T64},
      "");
  const RenderedMessage first = render_draft_command(draft, kEditor, {}, 0, 42, true).value();
  const RenderedMessage again = render_draft_command(draft, kEditor, {}, 0, 42, true).value();
  const RenderedMessage other = render_draft_command(draft, kEditor, {}, 0, 43, true).value();
  EXPECT_EQ(first, again);
  EXPECT_NE(first.fin, other.fin);
  EXPECT_NE(value_of(first, "20_Component1"), value_of(other, "20_Component1"));
  // Each statement line draws its own values from the first line's expressions.
  EXPECT_NE(value_of(first, "61_OwnersRef"), value_of(first, "61_OwnersRef#1"));
  EXPECT_NE(first.fin.find("{5:{CHK:"), std::string::npos);
  EXPECT_EQ(value_of(first, "25_Component1"), "12345678");
}

// The row argument picks the list value: row 1 gives B. Row 5 is past the two values of a Stop
// list, so 21_Component1 holds the no-more-data error while the FIN is still produced.
TEST(RenderDraftCommand, AStoppedParameterShowsItsErrorInTheFieldsThatUseIt) {
  const std::vector<workspace::Parameter> parameters = {
      {"Ref", workspace::ListParameter{{"A", "B"}, workspace::OnEnd::Stop}}};
  Draft draft =
      new_draft(MessageType::MT900, std::vector<Tag>{Tag::T20, Tag::T21, Tag::T25, Tag::T32A}, "");
  draft.fields["21_Component1"] = DataField{"", "<!Param:Ref>"};
  EXPECT_EQ(value_of(render_draft_command(draft, kEditor, parameters, 1, 1, false).value(),
                     "21_Component1"),
            "B");
  const RenderedMessage ran_out =
      render_draft_command(draft, kEditor, parameters, 5, 1, false).value();
  EXPECT_EQ(ran_out.errors.at("21_Component1"), "no more data for parameter \"Ref\"");
  EXPECT_FALSE(ran_out.fin.empty());
}

// Every template of the sample workspace, rendered fresh with seeds 1 to 3, must evaluate without
// errors and validate without Error-severity issues; lesser issues are allowed here.
TEST(RenderDraftCommand, NewDraftsOfEverySampleTemplateValidate) {
  const workspace::Workspace sample = workspace::sample_workspace();
  for (const workspace::MessageTemplate& tmpl : sample.templates) {
    const Draft draft = new_draft(tmpl.mt, tmpl.tags, tmpl.name);
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      const RenderedMessage rendered =
          render_draft_command(draft, kEditor, sample.parameters, 0, seed, false).value();
      EXPECT_TRUE(rendered.errors.empty()) << tmpl.name;
      for (const standard::Issue& issue : rendered.issues) {
        EXPECT_NE(issue.severity, standard::Severity::Error)
            << tmpl.name << " seed " << seed << ": " << issue.tag << " " << issue.component << " "
            << issue.message << "\n"
            << rendered.fin;
      }
    }
  }
}

TEST(RenderDraftCommand, NewMessagesValidateInCurrenciesOfEveryMinorUnit) {
  // The decimals of an amount as a field writes it.
  const auto decimals = [](const std::string& amount) {
    const std::size_t comma = amount.find(',');
    return comma == std::string::npos ? std::string::npos : amount.size() - comma - 1;
  };
  // Two, zero, three and four minor units. Unlike the sample-template test, any issue at all fails
  // here.
  const std::pair<std::string, std::size_t> currencies[] = {
      {"GBP", 2}, {"JPY", 0}, {"BHD", 3}, {"CLF", 4}};
  for (const MessageType mt : {MessageType::MT900, MessageType::MT910, MessageType::MT940,
                               MessageType::MT942, MessageType::MT950}) {
    std::vector<Tag> tags = api::default_tags(mt);
    // A credit confirmation names who paid, which no mandatory field does.
    if (mt == MessageType::MT910) tags.push_back(Tag::T52A);
    const Draft draft = new_draft(mt, tags, "");
    for (const auto& [currency, minor_units] : currencies) {
      EditorContext editor = kEditor;
      editor.currency = currency;
      for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        const RenderedMessage rendered =
            render_draft_command(draft, editor, {}, 0, seed, false).value();
        SCOPED_TRACE(currency + " seed " + std::to_string(seed) + "\n" + rendered.fin);
        EXPECT_TRUE(rendered.errors.empty());
        for (const standard::Issue& issue : rendered.issues) {
          ADD_FAILURE() << issue.tag << " " << issue.component << " " << issue.message;
        }
        // The random amounts themselves are drawn in the currency's minor units.
        for (const char* key : {"32A_Component3", "60F_Component4", "61_Amount", "61_Amount#1"}) {
          // Only the keys that were rendered are checked, since not every message type has all
          // four amounts.
          if (rendered.values.contains(key)) {
            EXPECT_EQ(decimals(rendered.values.at(key)), minor_units) << key;
          }
        }
      }
    }
  }
}

// The answer lists block 4 as validation reads it: each field's tag, its occurrence, for a
// statement line's 86 the line it belongs to, and its text as written. A narrative line that
// looks like a field of its own stays a line of its field.
TEST(RenderedMessageJson, BlockFourFieldsAsValidationReadsThem) {
  Texts texts = statement_texts("C", "100,00", {{"C", "1,00"}, {"D", "2,00"}});
  texts["20_Component1"] = "REF";
  texts["25_Component1"] = "12345678";
  texts["28C_Component1"] = "1";
  texts["61_ValueDate"] = "250131";
  texts["61_TransactionType"] = "NMSC";
  texts["61_OwnersRef"] = "OWN";
  texts["61_86_Line1"] = "FIRST NOTE";
  texts["61_86_Line1#1"] = "SECOND NOTE";
  texts["86_Component1"] = "CLOSING";
  texts["86_Component2"] = ":21:NOT A FIELD";
  const Draft draft = typed_draft(MessageType::MT940,
                                  {Tag::T20, Tag::T25, Tag::T28C, Tag::T60F, Tag::T61,
                                   Tag::T61_86, Tag::T62F, Tag::T86},
                                  2, texts);
  const nlohmann::json fields = rendered_message_to_value(render(draft)).at("fields");

  struct Expected {
    const char* tag;
    unsigned occurrence;
    int line;  // -1: none
  };
  // An 86 that belongs to a statement line follows its 61 and has line set to that line's index,
  // while the closing 86 has none; occurrences count per tag.
  const Expected expected[] = {{"20", 0, -1}, {"25", 0, -1}, {"28C", 0, -1}, {"60F", 0, -1},
                               {"61", 0, -1}, {"86", 0, 0},  {"61", 1, -1},  {"86", 1, 1},
                               {"62F", 0, -1}, {"86", 0, -1}};
  ASSERT_EQ(fields.size(), std::size(expected)) << fields.dump();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(fields[i].dump());
    EXPECT_EQ(fields[i].at("tag"), expected[i].tag);
    EXPECT_EQ(fields[i].at("occurrence"), expected[i].occurrence);
    EXPECT_EQ(fields[i].contains("line"), expected[i].line >= 0);
    if (expected[i].line >= 0) EXPECT_EQ(fields[i].at("line"), expected[i].line);
  }
  EXPECT_EQ(fields[5].at("text"), "FIRST NOTE");
  EXPECT_EQ(fields[7].at("text"), "SECOND NOTE");
  // The closing 86's two components become one text joined by CR LF, and the line starting with
  // :21: stays inside it.
  EXPECT_EQ(fields[9].at("text"), "CLOSING\r\n:21:NOT A FIELD");
  // The dump lists keys alphabetically, as nlohmann::json orders object keys, and has no line key
  // for a field outside the statement lines.
  EXPECT_EQ(fields[0].dump(), R"({"occurrence":0,"tag":"20","text":"REF"})");
}

// The computed key is absent while the list is empty and appears as an array once it is not;
// fields is empty because F holds no block 4.
TEST(RenderedMessageJson, KeysAndTheComputedList) {
  RenderedMessage message;
  message.fin = "F";
  message.values = {{"20_Component1", "X"}};
  message.errors = {{"21_Component1", "E"}};
  nlohmann::json value = rendered_message_to_value(message);
  EXPECT_EQ(
      value.dump(),
      R"({"errors":{"21_Component1":"E"},"fields":[],"fin":"F","issues":[],"values":{"20_Component1":"X"}})");
  message.computed = {"62F_Component1"};
  value = rendered_message_to_value(message);
  EXPECT_EQ(value["computed"], nlohmann::json::array({"62F_Component1"}));
}

}  // namespace
}  // namespace quorvane::drafting
