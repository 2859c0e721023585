/*
 * Checks how an editable draft is made and read back. new_draft builds a draft from a message
 * type, a tag list and a template name, and open_message reads one from FIN or XML text.
 * draft_from_value and editor_context_from_value read the JSON forms that workspace::to_value
 * writes. The helper field returns null for an absent key, so tests can assert that a key was
 * never set. Failures are checked by their exact error text, so any change in wording or in the
 * order problems are reported shows up here.
 */
#include "api/value_forms.hpp"
#include "drafting/draft.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/records.hpp"
#include "standard/xml.hpp"
#include "workspace/json_value.hpp"

namespace quorvane::drafting {
namespace {

using standard::DataField;
using standard::MessageType;
using standard::Tag;
using Json = nlohmann::json;

// Points into draft.fields rather than copying, and is null when the key is absent. Tests that
// dereference it rely on the key being present, and ASSERT_NE is used where presence itself is the
// point.
const DataField* field(const Draft& draft, const std::string& key) {
  const auto found = draft.fields.find(key);
  return found == draft.fields.end() ? nullptr : &found->second;
}

TEST(NewDraft, StatementDraftTakesEditorDefaultsOverTheStandardOnes) {
  // The tags go in out of order and come back as 20, 25, 28C, 60F, 61, 62F. Across the new_draft
  // cases here, a tag list holding 61 starts with two statement lines and one without 61 starts
  // with none.
  const std::vector<Tag> tags = {Tag::T62F, Tag::T20, Tag::T61, Tag::T25, Tag::T28C, Tag::T60F};
  const Draft draft = new_draft(MessageType::MT940, tags, "");

  EXPECT_EQ(draft.mt, MessageType::MT940);
  EXPECT_EQ(draft.tags,
            (std::vector<Tag>{Tag::T20, Tag::T25, Tag::T28C, Tag::T60F, Tag::T61, Tag::T62F}));
  EXPECT_EQ(draft.lines, 2u);
  EXPECT_TRUE(draft.auto_balance);
  EXPECT_EQ(draft.template_name, "");

  // Editor defaults.
  EXPECT_EQ(*field(draft, "25_Component1"), (DataField{"", "<!Param:AccountNumber>"}));
  EXPECT_EQ(*field(draft, "28C_Component2"), (DataField{"1", ""}));
  EXPECT_EQ(*field(draft, "60F_Component1"), (DataField{"C", ""}));
  EXPECT_EQ(*field(draft, "65_Component2"), (DataField{"", "<!Param:NextDate>"}));
  EXPECT_EQ(*field(draft, "61_BanksRef"), (DataField{"", "MF<!RegEx>[A-Za-z0-9]{12}"}));
  EXPECT_EQ(*field(draft, "61_CreditIndicator"), (DataField{"C", ""}));
  // Set whatever the tags are; without two 34F the marks are empty.
  ASSERT_NE(field(draft, "34F_Component2"), nullptr);
  EXPECT_EQ(*field(draft, "34F_Component2"), DataField{});
  // The second 34F occurrence is seeded as well, its amount typed as 0,00.
  EXPECT_EQ(*field(draft, "34F_Component3#1"), (DataField{"0,00", ""}));
  EXPECT_EQ(*field(draft, "90C_Component1"), (DataField{"1", ""}));
  // The standard's defaults stay where the editor sets nothing.
  EXPECT_EQ(*field(draft, "61_TransactionType"), (DataField{"NMSC", ""}));
  EXPECT_EQ(*field(draft, "MessageType"), (DataField{"940", ""}));
  // Later statement lines fall back to the first line's keys at render time.
  EXPECT_EQ(field(draft, "61_Amount#1"), nullptr);
}

TEST(NewDraft, FloorLimitMarksFollowTheNumberOf34F) {
  // Two 34F tags switch the marks to D for the first occurrence and C for the second. The second
  // occurrence's currency is an expression like the first's.
  const std::vector<Tag> two = {Tag::T20, Tag::T25, Tag::T28C, Tag::T34F, Tag::T34F, Tag::T13D};
  const Draft split = new_draft(MessageType::MT942, two, "942_basic");
  EXPECT_EQ(split.template_name, "942_basic");
  // These tags hold no 61, so the draft has no statement lines, and the template name is kept as
  // given.
  EXPECT_EQ(split.lines, 0u);
  EXPECT_EQ(std::ranges::count(split.tags, Tag::T34F), 2);
  EXPECT_EQ(*field(split, "34F_Component2"), (DataField{"D", ""}));
  EXPECT_EQ(*field(split, "34F_Component2#1"), (DataField{"C", ""}));
  EXPECT_EQ(*field(split, "34F_Component1#1"), (DataField{"", "<!Param:Currency>"}));

  const std::vector<Tag> one = {Tag::T20, Tag::T25, Tag::T28C, Tag::T34F, Tag::T13D};
  const Draft single = new_draft(MessageType::MT942, one, "");
  // With one 34F, both occurrences keep empty marks, matching the floor-limit writer that marks
  // only when there are two.
  EXPECT_EQ(*field(single, "34F_Component2"), DataField{});
  EXPECT_EQ(*field(single, "34F_Component2#1"), DataField{});
}

// The text holds a 99 field that MT940 does not have, three 61 lines each followed by an 86, a
// placeholder in 25 and two 65 balances, all with CRLF line ends.
constexpr std::string_view kStatement =
    "{1:F01BANKBEBBAXXX0000000000}{2:O9401200250314BANKDEFFAXXX00000000002503141200N}{4:\r\n"
    ":20:STMT0001\r\n"
    ":25:<!Param:AccountNumber>\r\n"
    ":28C:00001/001\r\n"
    ":99:FOREIGN\r\n"
    ":60F:C250313EUR1000,00\r\n"
    ":61:2503140314D250,00NTRFREF1//BANKREF1\r\n"
    ":86:PAYMENT ONE\r\n"
    ":61:2503140314RD50,00NMSCREF2\r\n"
    ":86:REVERSAL\r\n"
    ":61:2503140314C7,00NMSCREF3\r\n"
    ":86:THIRD\r\n"
    ":62F:C250314EUR807,00\r\n"
    ":65:C250315EUR807,00\r\n"
    ":65:C250316EUR807,00\r\n"
    "-}";

TEST(OpenMessage, FinStatementWithInformationLines) {
  const auto draft = open_message(kStatement);
  ASSERT_TRUE(draft.has_value()) << draft.error();
  EXPECT_EQ(draft->mt, MessageType::MT940);
  // Three 61 lines give lines == 3, yet the tag list holds 61 and its 86 once each, as T61 and
  // T61_86, while both 65 tags stay. Values of the second and third lines go to keys with "#1" and
  // "#2".
  EXPECT_EQ(draft->lines, 3u);
  EXPECT_EQ(draft->tags, (std::vector<Tag>{Tag::T20, Tag::T25, Tag::T28C, Tag::T60F, Tag::T61,
                                           Tag::T61_86, Tag::T62F, Tag::T65, Tag::T65}));
  EXPECT_EQ(draft->template_name, "");
  // An opened message comes back with auto_balance off, unlike a new draft.
  EXPECT_FALSE(draft->auto_balance);

  EXPECT_EQ(*field(*draft, "61_Amount"), (DataField{"250,00", ""}));
  EXPECT_EQ(*field(*draft, "61_Amount#1"), (DataField{"50,00", ""}));
  EXPECT_EQ(*field(*draft, "61_Amount#2"), (DataField{"7,00", ""}));
  EXPECT_EQ(*field(*draft, "61_86_Line1#2"), (DataField{"THIRD", ""}));
  // The second 65 is occurrence 1, so its date 250316 lands under the "#1" key.
  EXPECT_EQ(*field(*draft, "65_Component2#1"), (DataField{"250316", ""}));
  // The foreign field is dropped and the fields after it are still read.
  EXPECT_EQ(*field(*draft, "60F_Component4"), (DataField{"1000,00", ""}));
  // A value holding a placeholder is an expression; plain text is typed text.
  EXPECT_EQ(*field(*draft, "25_Component1"), (DataField{"", "<!Param:AccountNumber>"}));
  EXPECT_EQ(*field(*draft, "20_Component1"), (DataField{"STMT0001", ""}));
  // Header values become fields too.
  EXPECT_EQ(*field(*draft, "MessageType"), (DataField{"940", ""}));
}

TEST(OpenMessage, XmlAfterLeadingWhiteSpace) {
  const auto fin = open_message(kStatement);
  ASSERT_TRUE(fin.has_value());
  // The XML comes from the same FIN text through write_xml(read_fin(...)). The spaces, CR, LF and
  // tab in front must not stop open_message from taking it as XML.
  const std::string xml = " \r\n\t" + standard::write_xml(standard::read_fin(kStatement));
  const auto draft = open_message(xml);
  ASSERT_TRUE(draft.has_value()) << draft.error();
  EXPECT_EQ(draft->mt, MessageType::MT940);
  EXPECT_EQ(draft->lines, 3u);
  // Equal tag lists show that both routes fold 61 and 86 the same way.
  EXPECT_EQ(draft->tags, fin->tags);
  EXPECT_EQ(*field(*draft, "61_Amount#2"), (DataField{"7,00", ""}));
}

TEST(OpenMessage, Failures) {
  struct Case {
    std::string_view text;
    std::string error;
  };
  // Empty text and a message without block 2 have no type to read, so nothing follows "MT" in the
  // error. A readable type that is not edited, such as 103, is named in the same sentence.
  const Case cases[] = {
      {"", "MT is not a message type Quorvane edits (900, 910, 940, 942, 950)"},
      {"{1:F01BANKBEBBAXXX0000000000}{4:\r\n:20:X\r\n-}",
       "MT is not a message type Quorvane edits (900, 910, 940, 942, 950)"},
      {"{1:F01BANKBEBBAXXX0000000000}{2:O1031200250314BANKDEFFAXXX00000000002503141200N}{4:\r\n"
       ":20:X\r\n-}",
       "MT103 is not a message type Quorvane edits (900, 910, 940, 942, 950)"},
      {"<message><block4>", ""},  // the XML reader's own text
  };
  for (const Case& c : cases) {
    const auto draft = open_message(c.text);
    ASSERT_FALSE(draft.has_value()) << c.text;
    if (!c.error.empty()) {
      EXPECT_EQ(draft.error(), c.error);
    } else {
      // For broken XML, open_message passes on read_xml's error unchanged, so the expected text is
      // taken from read_xml itself.
      EXPECT_EQ(draft.error(), standard::read_xml(c.text).error());
    }
  }
}

TEST(DraftJson, RoundTripWithSortedKeys) {
  Draft draft = new_draft(MessageType::MT942,
                          std::vector<Tag>{Tag::T20, Tag::T25, Tag::T28C, Tag::T34F, Tag::T61},
                          "942_basic+61");
  const Json value = workspace::to_value(draft);
  std::vector<std::string> keys;
  // Iterating the object yields its keys in order, and the expected list is alphabetical. The
  // draft's template_name is stored under "template" and its auto_balance under camelCase
  // "autoBalance".
  for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"autoBalance", "fields", "lines", "mt", "tags", "template"}));
  // The type is written as its name with the MT prefix and lines as a number. A field with an
  // empty expression becomes an object holding only text.
  EXPECT_EQ(value["mt"], "MT942");
  EXPECT_EQ(value["lines"], 2);
  EXPECT_EQ(value["fields"]["28C_Component2"], (Json{{"text", "1"}}));

  const auto back = draft_from_value(value);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, draft);
}

TEST(DraftJson, ReadingRules) {
  // Unknown keys such as notes are ignored, and keys match only in exact case, so Mt is ignored
  // too. Tags are given by their names, as "20".
  const auto minimal = draft_from_value(Json::parse(R"({"mt":"MT900","tags":["20"],"fields":{},
                                                        "notes":1,"Mt":"MT910"})"));
  ASSERT_TRUE(minimal.has_value()) << minimal.error();
  EXPECT_EQ(minimal->mt, MessageType::MT900);
  // Absent lines, template and autoBalance read as 0, an empty name and false.
  EXPECT_EQ(minimal->lines, 0u);
  EXPECT_EQ(minimal->template_name, "");
  EXPECT_FALSE(minimal->auto_balance);

  struct Case {
    std::string json;
    std::string error;
  };
  // A key present as null is not treated as absent: lines and template each fail on null, and
  // lines above 10000 fails with the bound named. When both mt and tags are missing, mt is the one
  // reported.
  const Case cases[] = {
      {R"({"fields":{}})", "missing field `mt`"},
      {R"({"mt":"MT900","tags":[]})", "missing field `fields`"},
      {R"({"Mt":"MT900","tags":[],"fields":{}})", "missing field `mt`"},
      {R"({"mt":"MT900","tags":[],"fields":{},"lines":null})",
       "invalid type: null, expected usize"},
      {R"({"mt":"MT900","tags":[],"fields":{},"template":null})",
       "invalid type: null, expected a string"},
      {R"({"mt":"MT900","tags":[],"fields":{},"lines":10001})",
       "invalid value: integer `10001`, expected at most 10000 statement lines"},
      // Errors inside values come before absent keys.
      {R"({"mt":"MT999","tags":[]})",
       "unknown variant `MT999`, expected one of `MT900`, "
       "`MT910`, `MT940`, `MT942`, `MT950`"},
      {R"(["MT900",["20"]])", "invalid length 2, expected struct Draft with 6 elements"},
      {R"(["MT900",[],0,{},"",false,1])", "invalid length 7, expected fewer elements in array"},
      {R"("MT900")", "invalid type: string \"MT900\", expected struct Draft"},
  };
  // The array form reads values by position: mt, tags, lines, fields, template, autoBalance, as
  // the seven-element case spells out. Four values are the fewest accepted, two are too few and
  // seven too many.
  for (const Case& c : cases) {
    const auto draft = draft_from_value(Json::parse(c.json));
    ASSERT_FALSE(draft.has_value()) << c.json;
    EXPECT_EQ(draft.error(), c.error) << c.json;
  }
  // The array form with the required values only.
  EXPECT_TRUE(draft_from_value(Json::parse(R"(["MT900",[],0,{}])")).has_value());
}

TEST(EditorContextJson, ReadingRules) {
  // The date is read from YYYY-MM-DD text, and receiverBic keeps its single space untrimmed.
  // Writing the context with to_value and reading it again gives an equal context.
  const auto context = editor_context_from_value(Json::parse(
      R"({"date":"2026-02-28","accountNumber":"12345678","bic":"KAVRGB20XXX",
          "receiverBic":" ","currency":"EUR"})"));
  ASSERT_TRUE(context.has_value()) << context.error();
  EXPECT_EQ(context->date, std::chrono::year{2026} / std::chrono::February / 28);
  EXPECT_EQ(context->receiver_bic, " ");
  EXPECT_EQ(editor_context_from_value(workspace::to_value(*context)), *context);

  struct Case {
    std::string json;
    std::string error;
  };
  // A date in another layout fails with the date reader's own text, and null where an object
  // belongs names the struct expected.
  const Case cases[] = {
      {R"({"date":"2026-02-28","accountNumber":"1","bic":"B","receiverBic":""})",
       "missing field `currency`"},
      {R"({"date":"28/02/2026","accountNumber":"1","bic":"B","receiverBic":"","currency":"E"})",
       "input contains invalid characters"},
      {R"(null)", "invalid type: null, expected struct EditorContext"},
  };
  for (const Case& c : cases) {
    const auto read = editor_context_from_value(Json::parse(c.json));
    ASSERT_FALSE(read.has_value()) << c.json;
    EXPECT_EQ(read.error(), c.error) << c.json;
  }
  // 30 February fits the layout but is no calendar date, so it is refused as well; only the
  // failure is checked, not its text.
  EXPECT_FALSE(editor_context_from_value(
                   Json::parse(
                       R"({"date":"2026-02-30","accountNumber":"1","bic":"B","receiverBic":"",
                       "currency":"E"})"))
                   .has_value());
}

}  // namespace
}  // namespace quorvane::drafting
