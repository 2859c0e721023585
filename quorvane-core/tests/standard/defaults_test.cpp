// Default field values, checked against the component specifications they fill: every key names
// a real component or header field, typed texts pass the component's pattern, and the values an
// expression default gives (drawn as a render draws them, and the extremes RE2 finds of each
// "<!RegEx>" pattern) fit and pass the component. The values are judged by RE2, so a fault of
// the pattern engine that draws them shows here rather than agreeing with itself.
#include "standard/defaults.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "drafting/eval.hpp"
#include "drafting/expr.hpp"
#include "pattern/pattern.hpp"
#include "standard/message_types.hpp"
#include "standard/spec.hpp"
#include "standard/types.hpp"

namespace quorvane::standard {
namespace {

std::map<std::string, ComponentSpec> components_by_key() {
  std::map<std::string, ComponentSpec> out;
  for (std::size_t i = 0; i < kTagCount; ++i) {
    for (ComponentSpec& c : tag_spec(static_cast<Tag>(i)).components) out[c.key] = std::move(c);
  }
  for (ComponentSpec& c : header_field_specs()) out[c.key] = std::move(c);
  return out;
}

// Which tag carries a component key; none for header keys.
std::optional<Tag> tag_of_key(const std::string& key) {
  for (std::size_t i = 0; i < kTagCount; ++i) {
    const Tag tag = static_cast<Tag>(i);
    for (const ComponentSpec& c : tag_spec(tag).components) {
      if (c.key == key) return tag;
    }
  }
  return std::nullopt;
}

bool full_match(const std::string& pattern, const std::string& text) {
  const RE2 re(pattern);
  EXPECT_TRUE(re.ok()) << pattern;
  return RE2::FullMatch(text, re);
}

// A plausible value of each built-in parameter the defaults name.
const std::map<std::string, std::string>& built_in_examples() {
  static const std::map<std::string, std::string> examples = {
      {"Date", "250131"},           {"OpeningDate", "250130"},      {"EntryDate", "0131"},
      {"SenderLT", "BANKGB2LAXXX"}, {"ReceiverLT", "GATEUS33XXXX"},
  };
  return examples;
}

TEST(DefaultFields, CountsPerMessageType) {
  const std::map<MessageType, std::size_t> counts = {{MessageType::MT900, 32},
                                                     {MessageType::MT910, 44},
                                                     {MessageType::MT940, 31},
                                                     {MessageType::MT942, 31},
                                                     {MessageType::MT950, 30}};
  for (const auto& [type, count] : counts) {
    EXPECT_EQ(default_fields(type).size(), count) << message_type_name(type);
  }
}

TEST(DefaultFields, EveryHeaderFieldHasADefaultAndMessageTypeIsTheNumber) {
  for (MessageType type : kMessageTypes) {
    const FieldMap defaults = default_fields(type);
    for (const ComponentSpec& header : header_field_specs()) {
      EXPECT_TRUE(defaults.contains(header.key)) << message_type_name(type) << " " << header.key;
    }
    EXPECT_FALSE(defaults.contains("ReceiverAddress"));
    EXPECT_EQ(defaults.at("MessageType"), (DataField{std::string(message_type_number(type)), ""}));
  }
}

// Defaults follow the message type, not its structure: only 21 and 13D (every type), the balance
// dates (MT942) and the statement-line narrative (MT950) may fill tags the structure does not hold.
TEST(DefaultFields, KeysNameComponentsOfTheTypesTags) {
  const std::set<Tag> any_type = {Tag::T21, Tag::T13D};
  const std::map<MessageType, std::set<Tag>> type_extra = {
      {MessageType::MT942, {Tag::T60F, Tag::T60M, Tag::T62F, Tag::T62M, Tag::T64}},
      {MessageType::MT950, {Tag::T61_86}}};
  const auto components = components_by_key();
  for (MessageType type : kMessageTypes) {
    std::set<Tag> structure_tags;
    for (const StructureEntry& entry : message_structure(type)) {
      structure_tags.insert(entry.options.begin(), entry.options.end());
    }
    for (const auto& [key, field] : default_fields(type)) {
      SCOPED_TRACE(std::string(message_type_name(type)) + " " + key);
      EXPECT_TRUE(components.contains(key)) << "no such component or header field";
      EXPECT_EQ(key.find('#'), std::string::npos);
      const std::optional<Tag> tag = tag_of_key(key);
      if (!tag || structure_tags.contains(*tag) || any_type.contains(*tag)) continue;
      EXPECT_TRUE(type_extra.contains(type) && type_extra.at(type).contains(*tag))
          << "tag " << tag_name(*tag) << " is not in the structure";
    }
  }
}

TEST(DefaultFields, NothingThatTheHistoryComputes) {
  const auto components = components_by_key();
  for (MessageType type : kMessageTypes) {
    for (const auto& [key, field] : default_fields(type)) {
      const auto it = components.find(key);
      ASSERT_NE(it, components.end()) << key;
      EXPECT_EQ(it->second.source, Source::Data) << key;
    }
  }
}

TEST(DefaultFields, TypedTextsAreValuesTheComponentAccepts) {
  const auto components = components_by_key();
  for (MessageType type : kMessageTypes) {
    for (const auto& [key, field] : default_fields(type)) {
      const ComponentSpec& c = components.at(key);
      SCOPED_TRACE(std::string(message_type_name(type)) + " " + key);
      EXPECT_TRUE(field.text.empty() || field.expr.empty()) << "text and expression both set";
      if (field.text.empty() && field.expr.empty()) {
        EXPECT_FALSE(c.required) << "a required component left empty";
        continue;
      }
      if (field.text.empty()) continue;
      if (!c.pattern.empty()) {
        EXPECT_TRUE(full_match(c.pattern, field.text)) << field.text;
      }
      if (!c.choices.empty()) {
        EXPECT_TRUE(std::any_of(c.choices.begin(), c.choices.end(),
                                [&](const Choice& choice) { return choice.value == field.text; }))
            << field.text << " is not offered";
      }
    }
  }
}

// The expression's text with every regex placeholder replaced by `pick(pattern)` and every
// parameter by its example; none when a placeholder has no such value.
std::optional<std::string> text_with(
    const std::string& expr,
    const std::function<std::optional<std::string>(const std::string&)>& pick) {
  std::string text;
  for (const drafting::Segment& segment : drafting::parse_expression(expr)) {
    if (const auto* literal = std::get_if<drafting::TextSegment>(&segment)) {
      text += literal->text;
    } else if (const auto* regex = std::get_if<drafting::RegexSegment>(&segment)) {
      const std::optional<std::string> value = pick(regex->pattern);
      if (!value) return std::nullopt;
      text += *value;
    } else {
      const auto& param = std::get<drafting::ParamSegment>(segment);
      const auto example = built_in_examples().find(param.name);
      if (example == built_in_examples().end()) return std::nullopt;
      text += example->second + param.text;
    }
  }
  return text;
}

// The least and the greatest text of `pattern` in byte order, as RE2 bounds its matches; none
// when the bound is not itself a match (RE2 rounds a bound up when it cannot finish it). With
// letters and digits above the space, the greatest text of a default takes every repetition to
// its maximum: the longest value it can draw.
std::optional<std::string> extreme_text(const std::string& pattern, bool greatest) {
  const RE2 re(pattern);
  std::string least;
  std::string most;
  if (!re.ok() || !re.PossibleMatchRange(&least, &most, 200)) return std::nullopt;
  const std::string& text = greatest ? most : least;
  if (!RE2::FullMatch(text, re)) return std::nullopt;
  return text;
}

// Parameter defaults name a built-in value whose form suits the component; regex defaults give
// only texts the component accepts and that fit its input: every draw, the longest the pattern
// engine can draw by its own measure, and the least and greatest texts of each pattern.
TEST(DefaultFields, ExpressionsDrawValuesTheComponentAccepts) {
  const auto components = components_by_key();
  drafting::EvalContext context = drafting::eval_context_with_seed(nullptr, 2025);
  drafting::eval_context_set_values(context, built_in_examples());
  for (MessageType type : kMessageTypes) {
    for (const auto& [key, field] : default_fields(type)) {
      if (field.expr.empty()) continue;
      const ComponentSpec& c = components.at(key);
      SCOPED_TRACE(std::string(message_type_name(type)) + " " + key + " = " + field.expr);
      const RE2 component_re(c.pattern);
      ASSERT_TRUE(component_re.ok()) << c.pattern;
      auto accepts = [&](const std::string& value) {
        EXPECT_LE(value.size(), c.width) << value;
        EXPECT_TRUE(RE2::FullMatch(value, component_re)) << value;
      };

      for (int i = 0; i < 200; ++i) {
        const auto value = drafting::evaluate_expression(context, field.expr);
        ASSERT_TRUE(value) << drafting::eval_error_display(value.error());
        accepts(*value);
      }

      std::size_t longest = 0;
      for (const drafting::Segment& segment : drafting::parse_expression(field.expr)) {
        if (const auto* regex = std::get_if<drafting::RegexSegment>(&segment)) {
          const auto generator = pattern::compile_regex_generator(regex->pattern);
          ASSERT_TRUE(generator) << pattern::expr_error_text(generator.error());
          longest += generator->max_chars;
        } else if (const auto* literal = std::get_if<drafting::TextSegment>(&segment)) {
          longest += literal->text.size();
        } else {
          const auto& param = std::get<drafting::ParamSegment>(segment);
          longest += built_in_examples().at(param.name).size() + param.text.size();
        }
      }
      EXPECT_LE(longest, c.width);

      for (const bool greatest : {false, true}) {
        const std::optional<std::string> extreme =
            text_with(field.expr,
                      [&](const std::string& pattern) { return extreme_text(pattern, greatest); });
        ASSERT_TRUE(extreme) << (greatest ? "no greatest text" : "no least text");
        accepts(*extreme);
        if (greatest) EXPECT_EQ(extreme->size(), longest) << *extreme << " is not the longest";
      }
    }
  }
}

TEST(DefaultFields, StatementTypesDifferOnlyWhereTheirContentsDo) {
  FieldMap mt940 = default_fields(MessageType::MT940);
  FieldMap mt942 = default_fields(MessageType::MT942);
  const FieldMap mt950 = default_fields(MessageType::MT950);
  EXPECT_EQ(mt942.at("MessageType").text, "942");
  mt940.erase("MessageType");
  mt942.erase("MessageType");
  EXPECT_EQ(mt940, mt942);
  EXPECT_TRUE(mt940.contains("86_Component1"));
  EXPECT_FALSE(mt950.contains("86_Component1"));
  EXPECT_TRUE(mt950.contains("61_86_Line1"));
}

TEST(DefaultFields, EmptyDefaultsArePresentWithoutValue) {
  const std::map<MessageType, std::vector<std::string>> empties = {
      {MessageType::MT900, {"52A_Component1", "52D_Component1"}},
      {MessageType::MT910,
       {"52A_Component1", "52D_Component1", "56A_Component1", "56D_Component1"}},
      {MessageType::MT950, {"61_FundsCode"}},
  };
  for (const auto& [type, keys] : empties) {
    const FieldMap defaults = default_fields(type);
    for (const std::string& key : keys) {
      ASSERT_TRUE(defaults.contains(key)) << key;
      EXPECT_EQ(defaults.at(key), DataField{}) << key;
    }
  }
}

// The block-4 defaults name their components by tag and role; the keys they land on are the
// ones stored drafts and templates already carry, line by line.
TEST(DefaultFields, BlockFourKeysAreTheStoredOnes) {
  const std::map<MessageType, std::set<std::string>> expected = {
      {MessageType::MT910,
       {"20_Component1",   "21_Component1",   "13D_Component1", "13D_Component2",
        "13D_Component3",  "13D_Component4",  "32A_Component1", "52A_Component1",
        "52A_Component2P", "52A_Component2S", "52A_Component3", "52D_Component1",
        "52D_Component2P", "52D_Component2S", "52D_Component3", "52D_Component4",
        "72_Component1",   "72_Component2",   "50A_Component1", "50A_Component2",
        "50K_Component1",  "50K_Component2",  "50K_Component3", "56A_Component1",
        "56A_Component2",  "56A_Component3",  "56D_Component1", "56D_Component2",
        "56D_Component3",  "56D_Component4"}},
      {MessageType::MT940,
       {"20_Component1", "21_Component1", "13D_Component1", "13D_Component2", "13D_Component3",
        "13D_Component4", "60F_Component2", "60M_Component2", "62F_Component2", "62M_Component2",
        "64_Component2", "61_EntryDate", "61_FundsCode", "61_TransactionType",
        "61_SupplementaryDetails", "61_86_Line1", "86_Component1"}},
  };
  for (const auto& [type, keys] : expected) {
    std::set<std::string> block4;
    for (const auto& [key, field] : default_fields(type)) {
      if (header_row(key) == nullptr) block4.insert(key);
    }
    EXPECT_EQ(block4, keys) << message_type_name(type);
  }
  EXPECT_EQ(default_fields(MessageType::MT910).at("52D_Component4").expr,
            default_fields(MessageType::MT910).at("52D_Component3").expr);
  EXPECT_EQ(default_fields(MessageType::MT900).at("72_Component2").expr,
            "//<!RegEx>[A-Z]{3,8}( [A-Z]{2,8}){2}");
}

TEST(DefaultFields, EachCallGivesTheCallerItsOwnMap) {
  FieldMap first = default_fields(MessageType::MT900);
  first.at("ApplicationId").text = "A";
  first.erase("ServiceId");
  const FieldMap second = default_fields(MessageType::MT900);
  EXPECT_EQ(second.at("ApplicationId").text, "F");
  EXPECT_TRUE(second.contains("ServiceId"));
}

}  // namespace
}  // namespace quorvane::standard
