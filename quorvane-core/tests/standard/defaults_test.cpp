// Default field values, checked against the component specifications they fill: every key names
// a real component or header field, typed texts pass the component's pattern, and every value a
// "<!RegEx>" default can draw (the longest one included) fits and passes the component.
#include "standard/defaults.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standard/message_types.hpp"
#include "standard/spec.hpp"
#include "standard/types.hpp"

namespace quorvane::standard {
namespace {

// ---------------------------------------------------------------------------------------------
// A model of the small regex subset the defaults draw from (literals, escapes, classes with
// ranges, groups, alternation, ?, *, + and {m,n}), enough to know the longest text a pattern
// can produce and to draw samples from it.

struct Node {
  enum class Kind { Seq, Alt, Repeat, Set } kind = Kind::Seq;
  std::vector<Node> kids;
  std::vector<std::pair<char, char>> ranges;  // Set
  int min = 1;
  int max = 1;  // Repeat; -1 unbounded
};

class MiniRegexParser {
 public:
  explicit MiniRegexParser(std::string_view text) : text_(text) {}

  std::optional<Node> parse() {
    Node node = alternation();
    if (!ok_ || pos_ != text_.size()) return std::nullopt;
    return node;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  Node alternation() {
    Node alt{Node::Kind::Alt};
    alt.kids.push_back(sequence());
    while (!at_end() && peek() == '|') {
      ++pos_;
      alt.kids.push_back(sequence());
    }
    return alt.kids.size() == 1 ? std::move(alt.kids.front()) : alt;
  }

  Node sequence() {
    Node seq{Node::Kind::Seq};
    while (ok_ && !at_end() && peek() != '|' && peek() != ')') {
      if (peek() == '^' || peek() == '$') {
        ++pos_;
        continue;
      }
      Node item = atom();
      while (ok_ && !at_end() && (peek() == '?' || peek() == '*' || peek() == '+' || peek() == '{')) {
        item = quantified(std::move(item));
      }
      seq.kids.push_back(std::move(item));
    }
    return seq;
  }

  Node quantified(Node child) {
    Node rep{Node::Kind::Repeat};
    const char q = text_[pos_++];
    if (q == '?') {
      rep.min = 0, rep.max = 1;
    } else if (q == '*') {
      rep.min = 0, rep.max = -1;
    } else if (q == '+') {
      rep.min = 1, rep.max = -1;
    } else {
      rep.min = number();
      rep.max = rep.min;
      if (!at_end() && peek() == ',') {
        ++pos_;
        rep.max = (!at_end() && peek() == '}') ? -1 : number();
      }
      expect('}');
    }
    rep.kids.push_back(std::move(child));
    return rep;
  }

  int number() {
    int n = 0;
    bool any = false;
    while (!at_end() && peek() >= '0' && peek() <= '9') {
      n = n * 10 + (text_[pos_++] - '0');
      any = true;
    }
    if (!any) ok_ = false;
    return n;
  }

  void expect(char c) {
    if (at_end() || peek() != c) {
      ok_ = false;
      return;
    }
    ++pos_;
  }

  Node atom() {
    const char c = text_[pos_++];
    if (c == '(') {
      if (text_.substr(pos_, 2) == "?:") pos_ += 2;
      Node inner = alternation();
      expect(')');
      return inner;
    }
    if (c == '[') return char_class();
    if (c == '\\' && !at_end()) return single(text_[pos_++]);
    if (c == '.' || c == ')' || c == '?' || c == '*' || c == '+' || c == '{') ok_ = false;
    return single(c);
  }

  static Node single(char c) {
    Node set{Node::Kind::Set};
    set.ranges.emplace_back(c, c);
    return set;
  }

  Node char_class() {
    Node set{Node::Kind::Set};
    if (!at_end() && peek() == '^') ok_ = false;  // negated classes are outside the subset
    while (ok_ && !at_end() && peek() != ']') {
      char lo = text_[pos_++];
      if (lo == '\\' && !at_end()) lo = text_[pos_++];
      char hi = lo;
      if (pos_ + 1 < text_.size() && peek() == '-' && text_[pos_ + 1] != ']') {
        ++pos_;
        hi = text_[pos_++];
        if (hi == '\\' && !at_end()) hi = text_[pos_++];
      }
      set.ranges.emplace_back(lo, hi);
    }
    expect(']');
    if (set.ranges.empty()) ok_ = false;
    return set;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// The longest text the node can produce; none when unbounded.
std::optional<std::size_t> max_length(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Set:
      return 1;
    case Node::Kind::Repeat: {
      const auto child = max_length(node.kids.front());
      if (!child || node.max < 0) return std::nullopt;
      return *child * static_cast<std::size_t>(node.max);
    }
    case Node::Kind::Seq:
    case Node::Kind::Alt: {
      std::size_t total = 0;
      for (const Node& kid : node.kids) {
        const auto len = max_length(kid);
        if (!len) return std::nullopt;
        total = node.kind == Node::Kind::Seq ? total + *len : std::max(total, *len);
      }
      return total;
    }
  }
  return std::nullopt;
}

// A random text of the node; with `longest`, one of the longest texts (every repeat at its
// maximum, every alternation on its longest branch).
void draw(const Node& node, std::mt19937& rng, bool longest, std::string& out) {
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  switch (node.kind) {
    case Node::Kind::Set: {
      const auto& [lo, hi] = node.ranges[uniform(0, static_cast<int>(node.ranges.size()) - 1)];
      out.push_back(static_cast<char>(uniform(lo, hi)));
      return;
    }
    case Node::Kind::Repeat: {
      const int top = node.max < 0 ? node.min + 3 : node.max;
      const int count = longest ? top : uniform(node.min, top);
      for (int i = 0; i < count; ++i) draw(node.kids.front(), rng, longest, out);
      return;
    }
    case Node::Kind::Seq:
      for (const Node& kid : node.kids) draw(kid, rng, longest, out);
      return;
    case Node::Kind::Alt: {
      std::size_t pick = static_cast<std::size_t>(uniform(0, static_cast<int>(node.kids.size()) - 1));
      if (longest) {
        pick = 0;
        for (std::size_t i = 1; i < node.kids.size(); ++i) {
          if (max_length(node.kids[i]) > max_length(node.kids[pick])) pick = i;
        }
      }
      draw(node.kids[pick], rng, longest, out);
      return;
    }
  }
}

TEST(MiniRegex, LongestDrawMatchesMaxLength) {
  for (const char* pattern : {"[A-Z]{3,8}( [A-Z]{2,8}){2,3}", "([01][0-9]|2[0-3])[0-5][0-9]",
                              "[A-Z]{4}GB2[A-Z0-9](XXX)?", "a|bcd|ef", "[\\-+]x?"}) {
    const auto node = MiniRegexParser(pattern).parse();
    ASSERT_TRUE(node) << pattern;
    std::mt19937 rng(7);
    std::string longest;
    draw(*node, rng, true, longest);
    EXPECT_EQ(longest.size(), max_length(*node)) << pattern;
    EXPECT_TRUE(RE2::FullMatch(longest, RE2(pattern))) << pattern << ": " << longest;
  }
  EXPECT_EQ(max_length(*MiniRegexParser("a+").parse()), std::nullopt);
  EXPECT_FALSE(MiniRegexParser("[^a]").parse());
  EXPECT_FALSE(MiniRegexParser("(ab").parse());
}

// ---------------------------------------------------------------------------------------------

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
      {"Date", "250131"},        {"OpeningDate", "250130"},         {"EntryDate", "0131"},
      {"SenderLT", "BANKGB2LAXXX"}, {"ReceiverLT", "GATEUS33XXXX"},
  };
  return examples;
}

constexpr std::string_view kParam = "<!Param:";
constexpr std::string_view kRegEx = "<!RegEx>";

TEST(DefaultFields, CountsPerMessageType) {
  const std::map<MessageType, std::size_t> counts = {
      {MessageType::MT900, 32}, {MessageType::MT910, 44}, {MessageType::MT940, 31},
      {MessageType::MT942, 31}, {MessageType::MT950, 30}};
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

// Parameter defaults name a built-in value whose form suits the component; regex defaults draw
// only texts the component accepts and that fit its input, down to the longest possible draw.
TEST(DefaultFields, ExpressionsDrawValuesTheComponentAccepts) {
  const auto components = components_by_key();
  std::mt19937 rng(2025);
  for (MessageType type : kMessageTypes) {
    for (const auto& [key, field] : default_fields(type)) {
      if (field.expr.empty()) continue;
      const ComponentSpec& c = components.at(key);
      SCOPED_TRACE(std::string(message_type_name(type)) + " " + key + " = " + field.expr);
      const std::string& expr = field.expr;

      if (expr.starts_with(kParam)) {
        ASSERT_TRUE(expr.ends_with(">"));
        const std::string name = expr.substr(kParam.size(), expr.size() - kParam.size() - 1);
        ASSERT_TRUE(built_in_examples().contains(name)) << "unknown built-in " << name;
        EXPECT_TRUE(full_match(c.pattern, built_in_examples().at(name)));
        continue;
      }

      const std::size_t at = expr.find(kRegEx);
      ASSERT_NE(at, std::string::npos) << "neither a parameter nor a regex";
      const std::string prefix = expr.substr(0, at);
      const std::string pattern = expr.substr(at + kRegEx.size());
      const RE2 re(pattern);
      ASSERT_TRUE(re.ok()) << re.error();
      const auto node = MiniRegexParser(pattern).parse();
      ASSERT_TRUE(node);
      const auto longest_len = max_length(*node);
      ASSERT_TRUE(longest_len) << "unbounded";
      EXPECT_LE(prefix.size() + *longest_len, static_cast<std::size_t>(c.width));

      const RE2 component_re(c.pattern);
      ASSERT_TRUE(component_re.ok());
      std::string longest = prefix;
      draw(*node, rng, true, longest);
      EXPECT_TRUE(RE2::FullMatch(longest, component_re)) << longest;
      for (int i = 0; i < 200; ++i) {
        std::string sample = prefix;
        draw(*node, rng, false, sample);
        ASSERT_TRUE(RE2::FullMatch(sample.substr(prefix.size()), re)) << sample;
        ASSERT_TRUE(RE2::FullMatch(sample, component_re)) << sample;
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
      {MessageType::MT910, {"52A_Component1", "52D_Component1", "56A_Component1", "56D_Component1"}},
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
       {"20_Component1", "21_Component1", "13D_Component1", "13D_Component2", "13D_Component3",
        "13D_Component4", "32A_Component1", "52A_Component1", "52A_Component2P",
        "52A_Component2S", "52A_Component3", "52D_Component1", "52D_Component2P",
        "52D_Component2S", "52D_Component3", "52D_Component4", "72_Component1", "72_Component2",
        "50A_Component1", "50A_Component2", "50K_Component1", "50K_Component2", "50K_Component3",
        "56A_Component1", "56A_Component2", "56A_Component3", "56D_Component1", "56D_Component2",
        "56D_Component3", "56D_Component4"}},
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
