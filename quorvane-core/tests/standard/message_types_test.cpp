/*
 * Checks the tables for the five message types and their tags, and the functions that read them.
 * Types and tags are looked up by name in both directions, with a strict exact lookup beside a
 * lenient one. Each type's structure is a list of entries, and each entry has alternative tags, a
 * repetition count and an unbounded flag. structure_position, tag_order_less and sort_tags order
 * tags by the first entry that holds them, and structure_problems checks a tag list against the
 * same entries.
 */
#include "standard/message_types.hpp"
#include "workspace/standard_values.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::standard {
namespace {

using enum Tag;
using Tags = std::vector<Tag>;

// The three arrays are indexed in step with kMessageTypes. They hold only while kMessageTypes
// lists exactly MT900, MT910, MT940, MT942 and MT950, in that order.
TEST(MessageTypes, NamesNumbersAndTitles) {
  const char* const names[] = {"MT900", "MT910", "MT940", "MT942", "MT950"};
  const char* const numbers[] = {"900", "910", "940", "942", "950"};
  const char* const titles[] = {"Confirmation of Debit", "Confirmation of Credit",
                                "Customer Statement Message", "Interim Transaction Report",
                                "Statement Message"};
  for (std::size_t i = 0; i < kMessageTypes.size(); ++i) {
    const MessageType type = kMessageTypes[i];
    EXPECT_EQ(message_type_name(type), names[i]);
    EXPECT_EQ(message_type_number(type), numbers[i]);
    EXPECT_EQ(message_type_title(type), titles[i]);
    // message_type_code accepts both "MT940" and the bare "940". message_type_from_name takes only
    // the prefixed form, as the check after the loop confirms.
    EXPECT_EQ(message_type_from_name(names[i]), type);
    EXPECT_EQ(message_type_code(names[i]), type);
    EXPECT_EQ(message_type_code(numbers[i]), type);
  }
  EXPECT_EQ(message_type_from_name("940"), std::nullopt);
}

TEST(MessageTypes, CodeReadsNameOrBareNumberOnly) {
  // A doubled prefix is still read as MT942. The list below gives nothing for any of these: other
  // letter case, outer or inner spaces, a longer or shorter number, a leading zero, an unknown
  // number, an empty string, or "MT" alone.
  EXPECT_EQ(message_type_code("MTMT942"), MessageType::MT942);
  const char* const none[] = {"mt940", " MT940", "MT940 ", "MT 940", "MT9400", "MT", "", "MT999",
                              "94", "0940"};
  for (const char* text : none) EXPECT_EQ(message_type_code(text), std::nullopt) << text;
}

// The names follow the Tag enumerators from 0 to kTagCount - 1, so a new tag belongs here at its
// enum position. T61_86 is named "61+86" but travels as "86", the same wire name as T86.
TEST(Tags, NamesWireNamesAndLookups) {
  const char* const names[] = {"20",  "21",  "25",    "28C", "34F", "13D", "32A",
                               "50A", "50K", "52A",   "52D", "56A", "56D", "60F",
                               "60M", "61",  "61+86", "62F", "62M", "64",  "65",
                               "72",  "90D", "90C",   "86"};
  for (std::size_t i = 0; i < kTagCount; ++i) {
    const auto tag = static_cast<Tag>(i);
    EXPECT_EQ(tag_name(tag), names[i]);
    EXPECT_EQ(tag_from_name(names[i]), tag);
    EXPECT_EQ(tag_from_exact_name(names[i]), tag);
  }
  EXPECT_EQ(tag_wire_name(T61_86), "86");
  EXPECT_EQ(tag_wire_name(T86), "86");
  EXPECT_EQ(tag_wire_name(T28C), "28C");
}

TEST(Tags, LenientLookupTrimsAndStripsPrefixes) {
  struct Case {
    std::string text;
    std::optional<Tag> tag;
  };
  // The lenient lookup trims white space at both ends, including non-ASCII white space. It strips
  // any number of "TAG_" prefixes and reads "_" as "+". It stays case-sensitive, rejects "-" and
  // does not trim between a prefix and the name.
  const Case cases[] = {
      {" 28C\t", T28C},
      {"\xE3\x80\x80" "20\xC2\xA0", T20},  // Unicode white space
      {"TAG_61_86", T61_86},
      {"61_86", T61_86},
      {"TAG_TAG_20", T20},
      {"28c", std::nullopt},
      {"tag_20", std::nullopt},
      {"61-86", std::nullopt},
      {"TAG_ 20", std::nullopt},
      {"", std::nullopt},
      {"99", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(tag_from_name(c.text), c.tag) << c.text;
  // The exact lookup does neither, so "61_86" and a leading space fail here even though the
  // lenient lookup accepts them.
  EXPECT_EQ(tag_from_exact_name("61_86"), std::nullopt);
  EXPECT_EQ(tag_from_exact_name(" 20"), std::nullopt);
}

TEST(Tags, ToValueKeepsListOrder) {
  const Tags tags = {T86, T61_86, T20};
  // tags_to_value writes each tag's own name, not its wire name, in the given order. T86 and
  // T61_86 therefore stay apart as "86" and "61+86", and an empty list gives an empty JSON array.
  EXPECT_EQ(tags_to_value(tags), nlohmann::json::parse(R"(["86","61+86","20"])"));
  EXPECT_EQ(tags_to_value({}), nlohmann::json::array());
}

TEST(Structures, MatchTheStandard) {
  const auto& mt940 = message_structure(MessageType::MT940);
  // The fourth member of StructureEntry is the repetition count: 1 for the opening balance, 2 for
  // 34F, 3 for 65. The fifth is the unbounded flag, which is false where it is left out.
  ASSERT_EQ(mt940.size(), 11u);
  EXPECT_EQ(mt940[4], (StructureEntry{{T60F, T60M}, "Opening Balance", false, 1}));
  // A template lists at most three forward balances; a message may carry any number.
  EXPECT_EQ(mt940[9], (StructureEntry{{T65}, "Forward Available Balance", true, 3, true}));
  const auto& mt942 = message_structure(MessageType::MT942);
  ASSERT_EQ(mt942.size(), 11u);
  EXPECT_EQ(mt942[4], (StructureEntry{{T34F}, "Floor Limit Indicator", false, 2}));
  EXPECT_EQ(mt942[5], (StructureEntry{{T13D}, "Date/Time Indication", false, 1}));
  EXPECT_EQ(message_structure(MessageType::MT900).size(), 7u);
  EXPECT_EQ(message_structure(MessageType::MT910).size(), 9u);
  const auto& mt950 = message_structure(MessageType::MT950);
  ASSERT_EQ(mt950.size(), 7u);
  EXPECT_EQ(mt950[1].options, Tags{T25});
}

TEST(Structures, OnlyStatementLinesTheirNarrativesAndForwardBalancesRepeatWithoutLimit) {
  for (const MessageType type : kMessageTypes) {
    for (const StructureEntry& entry : message_structure(type)) {
      // Only the first option is examined, so every entry must list at least one option for
      // front() to be valid.
      const Tag tag = entry.options.front();
      EXPECT_EQ(entry.unbounded, tag == T61 || tag == T61_86 || tag == T65)
          << message_type_name(type) << " " << tag_name(tag);
    }
  }
}

TEST(MessageTypes, StatementsAndTheTypesThatBookBalances) {
  struct Case {
    MessageType type;
    bool statement;
    bool books;
  };
  // MT942 is a statement but does not book balances. The two confirmations are neither.
  const Case cases[] = {{MessageType::MT900, false, false},
                        {MessageType::MT910, false, false},
                        {MessageType::MT940, true, true},
                        {MessageType::MT942, true, false},
                        {MessageType::MT950, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(is_statement(c.type), c.statement) << message_type_name(c.type);
    EXPECT_EQ(books_balances(c.type), c.books) << message_type_name(c.type);
  }
}

TEST(Structures, PositionIsTheFirstEntryHoldingTheTag) {
  // A position is the index of the first entry whose options include the tag. 60M shares entry 4
  // with 60F, and a tag missing from the type's structure, such as 86 in MT950, has no position.
  EXPECT_EQ(structure_position(MessageType::MT940, T20), 0u);
  EXPECT_EQ(structure_position(MessageType::MT940, T60M), 4u);
  EXPECT_EQ(structure_position(MessageType::MT940, T61_86), 6u);
  EXPECT_EQ(structure_position(MessageType::MT910, T56D), 7u);
  EXPECT_EQ(structure_position(MessageType::MT950, T86), std::nullopt);
  EXPECT_EQ(structure_position(MessageType::MT900, T61), std::nullopt);
  // Tags in the same entry are not less than each other in either direction, and a tag is never
  // less than itself. A tag with a position orders before one without.
  EXPECT_TRUE(tag_order_less(MessageType::MT940, T20, T86));
  EXPECT_FALSE(tag_order_less(MessageType::MT940, T60F, T60M));
  EXPECT_FALSE(tag_order_less(MessageType::MT900, T61, T61));
  EXPECT_TRUE(tag_order_less(MessageType::MT900, T72, T61));
  EXPECT_FALSE(tag_order_less(MessageType::MT900, T61, T72));
}

TEST(SortTags, StableStructureOrderWithForeignTagsLast) {
  struct Case {
    MessageType type;
    Tags input;
    Tags sorted;
  };
  // The sort is stable. 60M stays ahead of 60F because both sit in entry 4, and repeated 65s keep
  // together. In MT950, 86, 61+86 and 72 have no position, so they follow in their input order.
  const Case cases[] = {
      {MessageType::MT940, {T86, T62F, T61, T20, T60M, T25, T28C},
       {T20, T25, T28C, T60M, T61, T62F, T86}},
      {MessageType::MT900, {T72, T61, T20}, {T20, T72, T61}},
      {MessageType::MT940, {T62F, T60M, T60F}, {T60M, T60F, T62F}},
      {MessageType::MT940, {T65, T20, T65, T86, T65}, {T20, T65, T65, T65, T86}},
      // Tags without a position keep their relative order at the end.
      {MessageType::MT950, {T86, T20, T61_86, T72, T25}, {T20, T25, T86, T61_86, T72}},
      {MessageType::MT942, {}, {}},
  };
  for (const auto& c : cases) {
    Tags tags = c.input;
    sort_tags(c.type, tags);
    EXPECT_EQ(tags_to_value(tags), tags_to_value(c.sorted)) << message_type_name(c.type);
  }
}

TEST(StructureProblems, ReportsInFourPasses) {
  struct Case {
    MessageType type;
    Tags tags;
    std::vector<std::string> problems;
  };
  // Traced from the cases: foreign tags are reported once per occurrence, before clashes between
  // alternatives, which come before exceeded counts. Missing mandatory entries come before the
  // 86-needs-61 problem. Two 60F in a single-count entry are reported as a choice between 60F and
  // 60M, not as a count. A complete MT940 with a 61+86 and a final 86 gives nothing.
  const Case cases[] = {
      {MessageType::MT900,
       {},
       {"20 (Transaction Reference Number) is mandatory", "21 (Related Reference) is mandatory",
        "25 (Account Identification) is mandatory",
        "32A (Value Date, Currency Code, Amount) is mandatory"}},
      {MessageType::MT900,
       {T20, T21, T25, T32A, T52A, T52D, T72, T72, T61, T86},
       {"61 does not belong in an MT900", "86 does not belong in an MT900",
        "use one of 52A or 52D, not both", "72 may appear at most 1 times"}},
      {MessageType::MT910,
       {T20, T21, T25, T32A},
       {"an MT910 needs an ordering customer (50a) or an ordering institution (52a): network "
        "rule C1"}},
      {MessageType::MT910, {T20, T21, T25, T32A, T50K}, {}},
      {MessageType::MT910, {T20, T21, T25, T32A, T52D}, {}},
      {MessageType::MT940,
       {T61_86},
       {"20 (Transaction Reference Number) is mandatory",
        "25 (Account Identification) is mandatory",
        "28C (Statement Number/Sequence Number) is mandatory",
        "60F or 60M (Opening Balance) is mandatory",
        "62F or 62M (Closing Balance (Booked Funds)) is mandatory",
        "a field 86 per statement line needs statement lines (61)"}},
      {MessageType::MT942,
       {T20, T25, T28C, T34F, T34F, T34F, T13D},
       {"34F may appear at most 2 times"}},
      {MessageType::MT940,
       {T20, T25, T28C, T60F, T60F, T62F, T65, T65, T65, T65},
       {"use one of 60F or 60M, not both", "65 may appear at most 3 times"}},
      {MessageType::MT950,
       {T20, T25, T28C, T60F, T61, T62M, T86, T86},
       {"86 does not belong in an MT950", "86 does not belong in an MT950"}},
      {MessageType::MT940, {T20, T25, T28C, T60F, T61, T61_86, T62F, T64, T65, T86}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(structure_problems(c.type, c.tags), c.problems)
        << message_type_name(c.type) << " " << tags_to_value(c.tags).dump();
  }
}

}  // namespace
}  // namespace quorvane::standard
