/*
 * Tests assemble_message_fields, which turns a message type, a list of tags, a map of named field
 * values, a statement line count and a trailer flag into a FinMessage, and write_fin, which prints
 * that message as FIN text. The header keeps a fixed set of fourteen keys. Body fields come out in
 * the structure's order whatever order the tags are listed in. Each 61 statement line is followed
 * by its 86 companion, repeated tags read numbered keys, and blank fields are dropped. The trailer
 * flag adds a checksum block that changes with the text.
 */
#include "drafting/assemble.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standard/fin.hpp"

namespace quorvane::drafting {
namespace {

using standard::FieldValues;
using standard::FinMessage;
using standard::MessageType;
using standard::Tag;

// Flattens each field to "tag=value" so a whole message compares as one vector and a failure shows
// every field at once.
std::vector<std::string> field_texts(const FinMessage& message) {
  std::vector<std::string> out;
  for (const auto& field : message.fields) out.push_back(field.tag + "=" + field.value);
  return out;
}

// All fourteen header keys the assembler keeps, filled in so that blocks 1 and 2 print in full;
// confirmation copies them and adds a body.
const FieldValues kHeader = {
    {"ApplicationId", "F"},           {"ServiceId", "01"},
    {"LogicalTerminal", "KAVRGB20AXXX"}, {"SessionNumber", "0000"},
    {"SequenceNumber", "000000"},     {"MessageType", "900"},
    {"SenderInputTime", "1200"},      {"MIRDate", "250301"},
    {"MIRLogicalTerminal", "CRPTGB20AXXX"}, {"MIRSessionNumber", "0000"},
    {"MIRSequenceNumber", "000000"},  {"ReceiverOutputDate", "250301"},
    {"ReceiverOutputTime", "1200"},   {"MessagePriority", "N"},
};

// A confirmation whose FIN text (blocks 1, 2 and 4) is known byte for byte.
FieldValues confirmation(std::string_view reference) {
  // The Raw values are given whole, so the body text is exactly what confirmation_fin spells out.
  FieldValues values = kHeader;
  values["20_Raw"] = std::string(reference);
  values["21_Raw"] = "REL1";
  values["25_Raw"] = "12345678";
  values["32A_Raw"] = "250301GBP100,00";
  return values;
}

// Listed out of text order; the assembler still writes 20, 21, 25, 32A, which is the order
// confirmation_fin expects.
const std::vector<Tag> kConfirmationTags = {Tag::T32A, Tag::T20, Tag::T25, Tag::T21};

// Only the reference in field 20 varies, so the TrailerChecksum cases differ from each other in
// that field alone.
std::string confirmation_fin(std::string_view reference) {
  return "{1:F01KAVRGB20AXXX0000000000}{2:O9001200250301CRPTGB20AXXX00000000002503011200N}"
         "{4:\r\n:20:" +
         std::string(reference) + "\r\n:21:REL1\r\n:25:12345678\r\n:32A:250301GBP100,00\r\n-}";
}

// The values hold only one header key, MessageType, plus ReceiverAddress, which is not among the
// fourteen. The header still gets all fourteen keys, missing ones as empty strings, and the extra
// key is dropped. With an empty tag list no field is written, even though 20_Raw has a value.
TEST(AssembleMessage, HeaderHoldsTheFourteenKeys) {
  const FieldValues values = {{"MessageType", "940"}, {"ReceiverAddress", "XXXXGB20AXXX"},
                              {"20_Raw", "X"}};
  const FinMessage message = assemble_message_fields(MessageType::MT940, {}, values, 0, false);
  EXPECT_EQ(message.direction, "O");
  EXPECT_EQ(message.header.size(), 14u);
  EXPECT_EQ(message.header.at("MessageType"), "940");
  EXPECT_EQ(message.header.at("MIRDate"), "");
  EXPECT_FALSE(message.header.contains("ReceiverAddress"));
  EXPECT_FALSE(message.block3);
  EXPECT_FALSE(message.block5);
  EXPECT_TRUE(message.fields.empty());
  EXPECT_TRUE(message.problems.empty());
}

TEST(AssembleMessage, FieldsInStructureOrderWithStatementLines) {
  const FieldValues values = {
      {"20_Raw", "REF"},        {"25_Raw", "ACC"},         {"28C_Raw", "1/1"},
      {"60F_Raw", "OPEN"},      {"61_Raw", "LINE0"},       {"61_Raw#1", "LINE1"},
      {"61+86_Raw", "INFO0"},   {"61+86_Raw#1", "INFO1"},  {"62F_Raw", "CLOSE"},
      {"65_Raw", "FWD0"},       {"65_Raw#1", "FWD1"},
  };
  const std::vector<Tag> tags = {Tag::T62F, Tag::T20,  Tag::T61_86, Tag::T60F, Tag::T61,
                                 Tag::T25,  Tag::T28C, Tag::T65,    Tag::T65};
  const FinMessage message = assemble_message_fields(MessageType::MT940, tags, values, 2, false);
  EXPECT_EQ(field_texts(message),
            (std::vector<std::string>{"20=REF", "25=ACC", "28C=1/1", "60F=OPEN", "61=LINE0",
                                      "86=INFO0", "61=LINE1", "86=INFO1", "62F=CLOSE",
                                      "65=FWD0", "65=FWD1"}));
}

TEST(AssembleMessage, StatementLineEdgeCases) {
  const FieldValues values = {{"20_Raw", "REF"}, {"61_Raw", "LINE0"}, {"61_Raw#1", "LINE1"},
                              {"61+86_Raw", "INFO0"}};
  // The information field of line 1 has nothing to write; the line itself stays.
  EXPECT_EQ(field_texts(assemble_message_fields(MessageType::MT940,
                                                std::vector<Tag>{Tag::T20, Tag::T61, Tag::T61_86},
                                                values, 2, false)),
            (std::vector<std::string>{"20=REF", "61=LINE0", "86=INFO0", "61=LINE1"}));
  // 61+86 without 61 writes nothing; 61 with no lines writes no 61.
  EXPECT_EQ(field_texts(assemble_message_fields(
                MessageType::MT940, std::vector<Tag>{Tag::T61_86, Tag::T20}, values, 2, false)),
            (std::vector<std::string>{"20=REF"}));
  // The line count of 0 decides this case, even though two 61 values are present.
  EXPECT_EQ(field_texts(assemble_message_fields(
                MessageType::MT940, std::vector<Tag>{Tag::T20, Tag::T61, Tag::T61_86}, values, 0,
                false)),
            (std::vector<std::string>{"20=REF"}));
}

TEST(AssembleMessage, RepeatedTagsCountEveryAppearance) {
  // The second 34F has no value of its own: it composes to an empty text, which is still a field,
  // and the third takes the values of occurrence 2.
  const FieldValues values = {{"34F_Raw", "GBPD5,"}, {"34F_Raw#2", "GBPC7,"}};
  EXPECT_EQ(field_texts(assemble_message_fields(
                MessageType::MT942, std::vector<Tag>{Tag::T34F, Tag::T34F, Tag::T34F}, values, 0,
                false)),
            (std::vector<std::string>{"34F=GBPD5,", "34F=", "34F=GBPC7,"}));
}

// A component holding only spaces counts as nothing to write, so 72 is dropped. This differs from
// the valueless second 34F above, which stays as an empty field.
TEST(AssembleMessage, FieldWithNothingToWriteIsLeftOut) {
  const FieldValues values = {{"20_Raw", "REF"}, {"72_Component1", "  "}};
  EXPECT_EQ(field_texts(assemble_message_fields(
                MessageType::MT900, std::vector<Tag>{Tag::T72, Tag::T20}, values, 0, false)),
            (std::vector<std::string>{"20=REF"}));
}

// The plain text is checked first with ASSERT, so a mismatch in the body stops the test before the
// checksum cases, whose expected text builds on confirmation_fin.
TEST(AssembleMessage, TrailerChecksum) {
  const FinMessage plain =
      assemble_message_fields(MessageType::MT900, kConfirmationTags, confirmation("REF1"), 0, false);
  ASSERT_EQ(standard::write_fin(plain), confirmation_fin("REF1"));

  // Expected digits from an independent SipHash-1-3 (zero key) over the FIN text and 0xFF.
  struct Case {
    std::string reference;
    std::string block5;
  };
  // Each case changes only field 20, yet every one gives a different set of twelve uppercase hex
  // digits inside "{CHK:...}".
  const Case cases[] = {
      {"REF1", "{CHK:F6EFC0E9C38A}"},
      {"REF2", "{CHK:DE7E463A459D}"},
      {"REF63", "{CHK:000B48E851A3}"},  // leading zero bits keep their digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    const FinMessage message = assemble_message_fields(MessageType::MT900, kConfirmationTags,
                                                       confirmation(c.reference), 0, true);
    EXPECT_EQ(message.block5, c.block5);
    EXPECT_EQ(standard::write_fin(message),
              confirmation_fin(c.reference) + "{5:" + c.block5 + "}");
  }

  // With no tags and no values, blocks 1 and 2 print empty and block 4 is just "\r\n-". The first
  // 16 characters pin that text down before its checksum is compared, and a trailer is produced
  // even for an empty message.
  const FinMessage empty = assemble_message_fields(MessageType::MT900, {}, {}, 0, true);
  ASSERT_EQ(standard::write_fin(empty).substr(0, 16), "{1:}{2:O}{4:\r\n-}");
  EXPECT_EQ(empty.block5, "{CHK:7D18884E88E4}");
}

}  // namespace
}  // namespace quorvane::drafting
