// Field and component specifications: the tables are checked through their invariants (patterns
// compile, choices satisfy their own patterns, required agrees with the pattern, keys are unique
// and named after their tag) and through example values, rather than restated.
#include "api/value_forms.hpp"
#include "standard/spec.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "standard/message_types.hpp"
#include "standard/types.hpp"

namespace quorvane::standard {
namespace {

// Relies on Tag values running from 0 to kTagCount - 1 without gaps.
std::vector<Tag> all_tags() {
  std::vector<Tag> out;
  for (std::size_t i = 0; i < kTagCount; ++i) out.push_back(static_cast<Tag>(i));
  return out;
}

// Every component of every tag, then every header field.
std::vector<ComponentSpec> all_components() {
  std::vector<ComponentSpec> out;
  for (Tag tag : all_tags()) {
    for (ComponentSpec& spec : tag_spec(tag).components) out.push_back(std::move(spec));
  }
  for (ComponentSpec& spec : header_field_specs()) out.push_back(std::move(spec));
  return out;
}

// Searches every component on each call and returns the first one with the key. A missing key
// records a failure and returns a default ComponentSpec, so the calling test goes on.
ComponentSpec component(const std::string& key) {
  for (ComponentSpec& spec : all_components()) {
    if (spec.key == key) return spec;
  }
  ADD_FAILURE() << "no component " << key;
  return {};
}

// The pattern is compiled on every call, and a failed compile is reported without stopping the
// test. RE2::FullMatch requires the whole text to match.
bool full_match(const std::string& pattern, const std::string& text) {
  const RE2 re(pattern);
  EXPECT_TRUE(re.ok()) << pattern << ": " << re.error();
  return RE2::FullMatch(text, re);
}

std::vector<std::string> keys_of(const std::vector<ComponentSpec>& specs) {
  std::vector<std::string> out;
  for (const ComponentSpec& spec : specs) out.push_back(spec.key);
  return out;
}

TEST(TagSpec, EveryTagNamesItselfAndKeysItsComponentsByItsName) {
  // seen is shared by all tags and then the header specs, so a key must be unique across the whole
  // table, not just within its tag.
  std::set<std::string> seen;
  for (Tag tag : all_tags()) {
    const TagSpec spec = tag_spec(tag);
    SCOPED_TRACE(std::string(tag_name(tag)));
    EXPECT_EQ(spec.tag, tag);
    EXPECT_EQ(spec.wire, tag_wire_name(tag));
    EXPECT_FALSE(spec.name.empty());
    EXPECT_FALSE(spec.format.empty());
    ASSERT_FALSE(spec.components.empty());
    std::string prefix(tag_name(tag));
    // Keys of 61+86 start with "61_86_" rather than with its name.
    if (tag == Tag::T61_86) prefix = "61_86";
    for (const ComponentSpec& c : spec.components) {
      // rfind starting at 0 can only match at the beginning, so this checks that the key starts
      // with the prefix and an underscore.
      EXPECT_EQ(c.key.rfind(prefix + "_", 0), 0U) << c.key;
      EXPECT_TRUE(seen.insert(c.key).second) << "duplicate key " << c.key;
      EXPECT_FALSE(c.label.empty()) << c.key;
      EXPECT_GT(static_cast<int>(c.width), 0) << c.key;
    }
  }
  // Header keys are checked only for uniqueness, not for a prefix.
  for (const ComponentSpec& c : header_field_specs()) {
    EXPECT_TRUE(seen.insert(c.key).second) << "duplicate key " << c.key;
  }
}

TEST(ComponentSpec, PatternsCompileUnderRe2AndAreAnchored) {
  for (const ComponentSpec& c : all_components()) {
    SCOPED_TRACE(c.key);
    // A component without a format has nothing to check, and the other way round.
    EXPECT_EQ(c.pattern.empty(), c.format.empty());
    if (c.pattern.empty()) continue;
    const RE2 re(c.pattern);
    EXPECT_TRUE(re.ok()) << re.error();
    EXPECT_EQ(c.pattern.front(), '^');
    EXPECT_EQ(c.pattern.back(), '$');
  }
}

// A required component must refuse the empty value, an optional one must accept it (validation
// reports a missing required value on its own, and an optional one may be left out).
TEST(ComponentSpec, RequiredExactlyWhenThePatternRefusesEmpty) {
  for (const ComponentSpec& c : all_components()) {
    if (c.pattern.empty()) continue;
    // The empty string is the probe: a pattern that accepts it marks an optional component.
    // Changing required without the pattern, or the reverse, fails here.
    EXPECT_EQ(c.required, !full_match(c.pattern, "")) << c.key;
  }
}

TEST(ComponentSpec, ChoicesAreValuesTheComponentAccepts) {
  for (const ComponentSpec& c : all_components()) {
    SCOPED_TRACE(c.key);
    std::set<std::string> values;
    for (const Choice& choice : c.choices) {
      EXPECT_TRUE(values.insert(choice.value).second) << "duplicate " << choice.value;
      // An empty choice must be labelled "(none)" and may sit only on an optional component.
      if (choice.value.empty()) {
        EXPECT_EQ(choice.label, "(none)");
        EXPECT_FALSE(c.required);
      } else if (choice.value != "-") {
        EXPECT_TRUE(choice.label == choice.value || choice.label.rfind(choice.value + " ", 0) == 0)
            << choice.value << " / " << choice.label;
      }
      if (!c.pattern.empty()) {
        // Components without a pattern, such as the clearing part, are limited by their choices
        // alone.
        EXPECT_TRUE(full_match(c.pattern, choice.value)) << "choice " << choice.value;
      }
    }
  }
}

TEST(TagSpec, PerRowExactlyForFieldsEditedPerOccurrence) {
  // per_row must be true for exactly these four tags and false for every other.
  const std::set<Tag> per_row = {Tag::T34F, Tag::T61, Tag::T61_86, Tag::T65};
  for (Tag tag : all_tags()) {
    EXPECT_EQ(tag_spec(tag).per_row, per_row.contains(tag)) << tag_name(tag);
  }
}

TEST(TagSpec, PartyFieldsSplitTheIdentifierOnlyWithClearingCodes) {
  using V = std::vector<std::string>;
  // Only the A and D options of 52 split component 2 into a P and an S part. 56A keeps three
  // components, and 56D has six against 52D's seven.
  EXPECT_EQ(keys_of(tag_spec(Tag::T52A).components),
            (V{"52A_Component1", "52A_Component2P", "52A_Component2S", "52A_Component3"}));
  EXPECT_EQ(keys_of(tag_spec(Tag::T52D).components),
            (V{"52D_Component1", "52D_Component2P", "52D_Component2S", "52D_Component3",
               "52D_Component4", "52D_Component5", "52D_Component6"}));
  EXPECT_EQ(keys_of(tag_spec(Tag::T56A).components),
            (V{"56A_Component1", "56A_Component2", "56A_Component3"}));
  EXPECT_EQ(keys_of(tag_spec(Tag::T56D).components).size(), 6U);

  for (const char* key : {"52A_Component2P", "52D_Component2P"}) {
    const ComponentSpec clearing = component(key);
    EXPECT_TRUE(clearing.format.empty());
    EXPECT_TRUE(clearing.pattern.empty());
    // The clearing part has no format or pattern. Its 19 choices are "-" for an account without a
    // code, then 18 two-letter codes in strictly ascending order.
    ASSERT_EQ(clearing.choices.size(), 19U);
    EXPECT_EQ(clearing.choices.front(), (Choice{"-", "(account, no code)"}));
    for (std::size_t i = 1; i < clearing.choices.size(); ++i) {
      EXPECT_TRUE(full_match("^[A-Z]{2}$", clearing.choices[i].value));
      EXPECT_LT(clearing.choices[i - 1].value, clearing.choices[i].value) << "alphabetical";
    }
  }
}

// The first name-and-address line is required and labelled as such, the rest are "Line 2".."Line 4".
TEST(TagSpec, NameAndAddressLines) {
  for (Tag tag : {Tag::T50K, Tag::T52D, Tag::T56D}) {
    SCOPED_TRACE(std::string(tag_name(tag)));
    std::vector<ComponentSpec> lines;
    for (const ComponentSpec& c : tag_spec(tag).components) {
      // The lines are found by their 35x format, so any other 35x component in these tags would
      // change the count.
      if (c.format == "35x") lines.push_back(c);
    }
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0].label, "Name and address");
    EXPECT_TRUE(lines[0].required);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].label, "Line " + std::to_string(i + 1));
      EXPECT_FALSE(lines[i].required);
    }
    for (const ComponentSpec& line : lines) EXPECT_TRUE(line.break_before);
  }
}

TEST(TagSpec, NarrativeFieldsHaveSixLines) {
  struct Case {
    Tag tag;
    std::string wire;
    std::string prefix;
    std::size_t max_chars;
  };
  // 61+86 and plain 86 share the wire name and 65-character lines but use different key prefixes.
  // Lines of 72 take 35 characters.
  for (const Case& k : {Case{Tag::T61_86, "86", "61_86_Line", 65},
                        Case{Tag::T72, "72", "72_Component", 35},
                        Case{Tag::T86, "86", "86_Component", 65}}) {
    const TagSpec spec = tag_spec(k.tag);
    SCOPED_TRACE(k.prefix);
    EXPECT_EQ(spec.wire, k.wire);
    ASSERT_EQ(spec.components.size(), 6U);
    for (std::size_t i = 0; i < 6; ++i) {
      const ComponentSpec& line = spec.components[i];
      EXPECT_EQ(line.key, k.prefix + std::to_string(i + 1));
      EXPECT_EQ(line.label, i == 0 ? std::string("Narrative 1") : "Line " + std::to_string(i + 1));
      EXPECT_FALSE(line.required);
      EXPECT_TRUE(line.break_before);
      EXPECT_EQ(line.source, Source::Data);
      EXPECT_TRUE(line.choices.empty());
      EXPECT_EQ(static_cast<std::size_t>(line.width), k.max_chars);
      // Width and pattern must agree on the line length: max_chars letters match, and one more
      // fails.
      EXPECT_TRUE(full_match(line.pattern, std::string(k.max_chars, 'A')));
      EXPECT_FALSE(full_match(line.pattern, std::string(k.max_chars + 1, 'A')));
    }
  }
}

TEST(TagSpec, BalanceFields) {
  // Balance components are mark, date, currency and amount, in that order. The date comes from the
  // data, except in 65, where it comes from history like the other three.
  for (Tag tag : {Tag::T60F, Tag::T60M, Tag::T62F, Tag::T62M, Tag::T64, Tag::T65}) {
    const TagSpec spec = tag_spec(tag);
    SCOPED_TRACE(spec.wire);
    ASSERT_EQ(spec.components.size(), 4U);
    EXPECT_EQ(spec.components[0].choices,
              (std::vector<Choice>{{"C", "C - credit"}, {"D", "D - debit"}}));
    EXPECT_EQ(spec.components[1].key, spec.wire + "_Component2");
    // Only the forward balance takes its date from the history.
    EXPECT_EQ(spec.components[1].source, tag == Tag::T65 ? Source::History : Source::Data);
    for (std::size_t i : {0U, 2U, 3U}) EXPECT_EQ(spec.components[i].source, Source::History);
  }
  // The 34F mark starts with the empty "(none)" choice, which a single floor limit needs under
  // network rule C2.
  const ComponentSpec floor_mark = component("34F_Component2");
  ASSERT_FALSE(floor_mark.choices.empty());
  EXPECT_EQ(floor_mark.choices.front(), (Choice{"", "(none)"}));
}

TEST(ComponentRoles, FindTheComponentARuleMeans) {
  struct Case {
    Tag tag;
    Role role;
    std::string_view key;
  };
  // component_key gives the key of the component that plays a role in a tag. It returns an empty
  // key when the tag has no such role, as for 20's amount or 52D's BIC. 61 uses named keys, with
  // its entry date in the MonthDay role.
  const Case cases[] = {
      {Tag::T60F, Role::Amount, "60F_Component4"},   {Tag::T62M, Role::Mark, "62M_Component1"},
      {Tag::T65, Role::Date, "65_Component2"},       {Tag::T64, Role::Currency, "64_Component3"},
      {Tag::T34F, Role::Mark, "34F_Component2"},     {Tag::T90C, Role::EntryCount, "90C_Component1"},
      {Tag::T32A, Role::Date, "32A_Component1"},     {Tag::T13D, Role::UtcOffset, "13D_Component4"},
      {Tag::T61, Role::Date, "61_ValueDate"},        {Tag::T61, Role::MonthDay, "61_EntryDate"},
      {Tag::T61, Role::Mark, "61_CreditIndicator"},  {Tag::T61, Role::Reference, "61_OwnersRef"},
      {Tag::T61, Role::ServicerReference, "61_BanksRef"},
      {Tag::T50A, Role::Bic, "50A_Component2"},      {Tag::T56A, Role::Bic, "56A_Component3"},
      {Tag::T52D, Role::Clearing, "52D_Component2P"}, {Tag::T21, Role::Reference, "21_Component1"},
      {Tag::T28C, Role::SequenceNumber, "28C_Component2"},
      // A role the tag does not have.
      {Tag::T20, Role::Amount, ""},                  {Tag::T52D, Role::Bic, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(component_key(c.tag, c.role), c.key) << tag_name(c.tag);
  }
}

TEST(ComponentRoles, OnlyLinesShareARoleWithinATag) {
  for (const Tag tag : all_tags()) {
    // The multiset counts each role's components. Only NameAddress and Narrative may repeat, since
    // those roles span several lines.
    std::multiset<Role> roles;
    for (const ComponentSpec& c : tag_spec(tag).components) roles.insert(c.role);
    for (const Role role : roles) {
      if (role == Role::NameAddress || role == Role::Narrative) continue;
      EXPECT_EQ(roles.count(role), 1U) << tag_name(tag) << " role " << static_cast<int>(role);
    }
  }
}

TEST(ComponentRoles, TheSameComponentsAsTheirFormatsAndLabelsSay) {
  // Dates, currencies and amounts are told by their format, BICs by their label.
  for (const Tag tag : all_tags()) {
    for (const ComponentSpec& c : tag_spec(tag).components) {
      // Each check runs both ways: a component has role Date exactly when its format is 6!n. A new
      // 6!n component must take that role, and no other format may use it; the same holds for
      // currencies, amounts and BICs.
      EXPECT_EQ(c.role == Role::Date, c.format == "6!n") << c.key;
      EXPECT_EQ(c.role == Role::Currency, c.format == "3!a") << c.key;
      EXPECT_EQ(c.role == Role::Amount, c.format == "15d") << c.key;
      EXPECT_EQ(c.role == Role::Bic, c.label == "BIC") << c.key;
    }
  }
}

TEST(ClearingCodes, TheChoicesOfTheClearingComponentButTheAccountMark) {
  // Codes are case-sensitive and "-" is not a code, so 18 of the 19 choices count.
  EXPECT_TRUE(is_clearing_code("SC"));
  EXPECT_TRUE(is_clearing_code("SW"));
  EXPECT_FALSE(is_clearing_code("-"));
  EXPECT_FALSE(is_clearing_code(""));
  EXPECT_FALSE(is_clearing_code("sc"));
  std::size_t codes = 0;
  for (const Choice& choice : component("52A_Component2P").choices) {
    if (is_clearing_code(choice.value)) ++codes;
  }
  EXPECT_EQ(codes, 18U);
}

TEST(HeaderRows, PlaceEveryFieldInItsBlockAndItsXmlElement) {
  // There are fifteen header rows against fourteen header specs; ReceiverAddress, the last row,
  // has no spec.
  ASSERT_EQ(kHeaderRows.size(), 15U);
  EXPECT_EQ(kHeaderRows.back().key, "ReceiverAddress");
  EXPECT_EQ(kHeaderRows.back().block, HeaderBlock::Block2Input);
  std::set<std::string_view> elements;
  for (const HeaderRow& row : kHeaderRows) {
    EXPECT_TRUE(elements.insert(row.xml_element).second) << row.key;
    // header_row returns the address of the row inside kHeaderRows itself, and nullptr for an
    // unknown key.
    EXPECT_EQ(header_row(row.key), &row);
    // A fixed-width field is as wide as its format says ("12!c", "4!n").
    if (row.output.present && !row.format.starts_with("[")) {
      // For "12!c" the text before '!' is "12", which must equal the output width of 12. Formats
      // opening with "[" and rows with no output are skipped.
      EXPECT_EQ(std::to_string(row.output.width), row.format.substr(0, row.format.find('!')))
          << row.key;
    }
  }
  EXPECT_EQ(header_row("Unknown"), nullptr);
}

TEST(HeaderFieldSpecs, FourteenFieldsInHeaderKeyOrder) {
  const std::vector<ComponentSpec> header = header_field_specs();
  // The header keys of FieldValues, of which only ReceiverAddress has no specification.
  const std::vector<std::string> expected = {
      "ApplicationId",      "ServiceId",         "LogicalTerminal",    "SessionNumber",
      "SequenceNumber",     "MessageType",       "SenderInputTime",    "MIRDate",
      "MIRLogicalTerminal", "MIRSessionNumber",  "MIRSequenceNumber",  "ReceiverOutputDate",
      "ReceiverOutputTime", "MessagePriority"};
  EXPECT_EQ(keys_of(header), expected);
  for (const ComponentSpec& c : header) {
    // Only MessageType starts a new line, only MessagePriority is optional, and every header field
    // comes from the data.
    EXPECT_EQ(c.break_before, c.key == "MessageType") << c.key;
    EXPECT_EQ(c.required, c.key != "MessagePriority") << c.key;
    EXPECT_EQ(c.source, Source::Data) << c.key;
  }
}

TEST(ComponentSpec, PatternExamples) {
  struct Case {
    const char* key;
    std::string value;
    bool valid;
  };
  // 32A amounts use a comma, never a point, and need a digit before it. "12345678901234,5" (15
  // digits) passes, but "123456789012345,5" (16 digits) fails. In dates, month 13, day 00 and day
  // 32 fail. 13D times stop at 2359 and UTC offsets at 1359. Seventeen characters are too many for
  // 20.
  const Case cases[] = {
      {"20_Component1", "MF0123456789AB", true},
      {"20_Component1", "REF/-?:().,'+ X", true},
      {"20_Component1", "ABCDEFGHIJKLMNOPQ", false},
      {"20_Component1", "A_B", false},
      {"20_Component1", "\xC3\x84" "B", false},
      {"25_Component1", std::string(35, '9'), true},
      {"25_Component1", std::string(36, '9'), false},
      {"61_SupplementaryDetails", std::string(34, 'X'), true},
      {"61_SupplementaryDetails", std::string(35, 'X'), false},
      {"61_BanksRef", std::string(16, 'X'), true},
      {"61_BanksRef", std::string(17, 'X'), false},
      {"28C_Component1", "12345", true},
      {"28C_Component1", "123456", false},
      {"28C_Component2", "", true},
      {"28C_Component2", "00001", true},
      {"32A_Component1", "250131", true},
      {"32A_Component1", "251301", false},
      {"32A_Component1", "250100", false},
      {"32A_Component1", "250132", false},
      {"32A_Component2", "EUR", true},
      {"32A_Component2", "eur", false},
      {"32A_Component3", "1234,56", true},
      {"32A_Component3", "1234,", true},
      {"32A_Component3", "12345678901234,5", true},
      {"32A_Component3", "123456789012345,5", false},
      {"32A_Component3", "1234.56", false},
      {"32A_Component3", ",5", false},
      {"90D_Component1", "7", true},
      {"90C_Component3", "0,", true},
      {"13D_Component2", "2359", true},
      {"13D_Component2", "2400", false},
      {"13D_Component2", "1260", false},
      {"13D_Component3", "-", true},
      {"13D_Component4", "1359", true},
      {"13D_Component4", "1400", false},
      {"60F_Component1", "D", true},
      {"60F_Component1", "RC", false},
      {"34F_Component2", "", true},
      {"61_CreditIndicator", "RD", true},
      {"61_CreditIndicator", "CR", false},
      {"61_TransactionType", "NMSC", true},
      {"61_TransactionType", "S103", true},
      {"61_TransactionType", "XMSC", false},
      {"61_TransactionType", "nmsc", false},
      {"61_EntryDate", "", true},
      {"61_EntryDate", "1231", true},
      {"61_EntryDate", "1301", false},
      {"61_FundsCode", "E", true},
      {"61_FundsCode", "EE", false},
      {"52A_Component1", "", true},
      {"52A_Component1", "D", true},
      {"52A_Component3", "DEUTDEFF", true},
      {"52A_Component3", "DEUTDEFF500", true},
      {"52A_Component3", "DEUTDEF", false},
      {"52A_Component3", "DEUTDEFF50", false},
      {"50A_Component2", "deutdeff", false},
      {"LogicalTerminal", "DEUTDEFFAXXX", true},
      {"MIRLogicalTerminal", "DEUTDEFFXXX", false},
      {"LogicalTerminal", "DEUTDEFF1XXX", false},
      {"MessageType", "942", true},
      {"MessageType", "941", false},
      {"MessageType", "MT940", false},
      {"ServiceId", "1", false},
      {"SessionNumber", "0001", true},
      {"MIRSequenceNumber", "00001", false},
      {"MessagePriority", "", true},
      {"MessagePriority", "X", false},
      {"MIRDate", "000229", true},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(full_match(component(k.key).pattern, k.value), k.valid)
        << k.key << " \"" << k.value << "\"";
  }
}

TEST(ComponentSpecsToValue, WritesEveryKeyWithJsonTypes) {
  // nlohmann::json keeps object keys sorted, so dump writes them alphabetically. Roles are written
  // in camelCase, and sources as "data" or "history".
  const nlohmann::json value = component_specs_to_value(std::vector{component("13D_Component3")});
  EXPECT_EQ(value.dump(),
            R"([{"breakBefore":false,"choices":[{"label":"+","value":"+"},{"label":"-","value":"-"}],)"
            R"("format":"1!x","key":"13D_Component3","label":"UTC sign","pattern":"^[+-]$",)"
            R"("required":true,"role":"utcSign","source":"data","width":3}])");

  const nlohmann::json more = component_specs_to_value(
      std::vector{component("25_Component1"), component("52A_Component2P")});
  ASSERT_EQ(more.size(), 2U);
  // A component without choices writes an empty array, and one without format or pattern writes
  // empty strings.
  EXPECT_EQ(more[0]["choices"], nlohmann::json::array());
  EXPECT_EQ(more[0]["source"], "history");
  EXPECT_EQ(more[1]["format"], "");
  EXPECT_EQ(more[1]["pattern"], "");
  EXPECT_EQ(more[1]["choices"].size(), 19U);

  EXPECT_EQ(component_specs_to_value({}), nlohmann::json::array());
}

TEST(TagSpecToValue, WritesTheTagNameBesideTheWireName) {
  // tag holds the tag's own name "61+86" and wire its wire name, while components is written by
  // the same code as component_specs_to_value.
  const nlohmann::json value = tag_spec_to_value(tag_spec(Tag::T61_86));
  std::vector<std::string> keys;
  for (const auto& [key, member] : value.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"components", "format", "name", "perRow", "tag", "wire"}));
  EXPECT_EQ(value["tag"], "61+86");
  EXPECT_EQ(value["wire"], "86");
  EXPECT_EQ(value["perRow"], true);
  EXPECT_EQ(value["components"], component_specs_to_value(tag_spec(Tag::T61_86).components));
}

}  // namespace
}  // namespace quorvane::standard
