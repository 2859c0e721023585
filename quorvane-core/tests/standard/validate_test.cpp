// Validation of whole messages: clean messages of every type, then tables of damaged messages
// with their exact sorted findings for the header, the block-4 text, the structure, the formats
// and components, and the order in which findings of every kind come out.
#include "standard/validate.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "standard/fin.hpp"
#include "validate_fixtures.hpp"

namespace quorvane::standard {
namespace {

using fixtures::err;
using fixtures::output_message;
using fixtures::warn;

// ---- Clean messages ----------------------------------------------------------------------------

TEST(ValidateMessage, CleanMessagesOfEveryTypeHaveNoFinding) {
  // Each data file goes through the same path a caller would use: read the text, parse it with
  // read_fin, then validate. Streaming the file name into every check tags any failure with the
  // file that caused it.
  for (const char* name : {"mt900_clean.fin", "mt910_clean.fin", "mt940_clean.fin",
                           "mt942_clean.fin", "mt950_clean.fin"}) {
    const std::string text = fixtures::read_data_file(std::string("messages/") + name);
    // A missing or empty file gives an empty string from read_data_file. Parsing "" would bury
    // that cause under the header errors of the EmptyText case, so the test stops here instead.
    // The ASSERT leaves the whole test, not just this iteration.
    ASSERT_FALSE(text.empty()) << name;
    const FinMessage message = read_fin(text);
    // Reader problems are checked first and on their own. validate_message turns each of them into
    // an error, so without this line the next check would fail without saying why.
    EXPECT_TRUE(message.problems.empty()) << name;
    EXPECT_EQ(validate_message(message), std::vector<Issue>{}) << name;
  }
  // The same five types are built in memory from the fixture lists and the fixed output header.
  // The tables below edit exactly these messages, so proving them clean here means every expected
  // finding in a table comes from that case's edit alone.
  EXPECT_EQ(validate_message(output_message("900", fixtures::mt900_fields())), std::vector<Issue>{});
  EXPECT_EQ(validate_message(output_message("910", fixtures::mt910_fields())), std::vector<Issue>{});
  EXPECT_EQ(validate_message(output_message("940", fixtures::mt940_fields())), std::vector<Issue>{});
  EXPECT_EQ(validate_message(output_message("942", fixtures::mt942_fields())), std::vector<Issue>{});
  EXPECT_EQ(validate_message(output_message("950", fixtures::mt950_fields())), std::vector<Issue>{});
}

// ---- Tables of damaged messages ----------------------------------------------------------------

struct Case {
  // This is the suffix gtest shows for the case. It must be unique within its instantiation and
  // use only letters, digits and underscores.
  std::string name;
  // This is a factory rather than a built message. Each run gets a fresh message, so one case's
  // edits never leak into another.
  std::function<FinMessage()> message;
  // This is the whole expected list, in the order validate_message returns it. An empty list means
  // the message must pass.
  std::vector<Issue> expected;
};

// std::function has no printer, so without this overload gtest would dump the parameter as raw
// bytes. The name is enough to find the case in the tables.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ValidateCase : public ::testing::TestWithParam<Case> {};

// The full vectors are compared, so a missing, extra, doubled or reordered finding fails, not only
// a wrong text.
TEST_P(ValidateCase, GivesExactlyTheseSortedFindings) {
  EXPECT_EQ(validate_message(GetParam().message()), GetParam().expected);
}

// This is the name generator for each INSTANTIATE_TEST_SUITE_P below. Failures then read as
// Header/ValidateCase.GivesExactlyTheseSortedFindings/PriorityX instead of a numeric index.
std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// The clean MT940 with one header value replaced (or removed when `value` is null).
std::function<FinMessage()> mt940_header(std::string key, const char* value) {
  // The key and the pointer are captured by copy. Every caller passes a string literal or nullptr,
  // so the pointer stays valid as long as the factory lives.
  return [key, value] {
    FinMessage message = output_message("940", fixtures::mt940_fields());
    // "" and nullptr differ: "" keeps the key with an empty value, while nullptr removes it. Both
    // must pass for the priority, yet an absent MIR sequence number is reported with the value "".
    if (value) {
      // Every key the cases pass is in the header that output_message builds, so this replaces a
      // value rather than adding one.
      message.header[key] = value;
    } else {
      message.header.erase(key);
    }
    return message;
  };
}

// A message of `type` whose clean fields are changed by `edit`.
std::function<FinMessage()> edited(std::string type,
                                   std::function<std::vector<FinField>()> fields,
                                   std::function<void(std::vector<FinField>&)> edit) {
  // Capturing by copy keeps the type, the list source and the edit alive after this helper
  // returns. The list is rebuilt on every call, so each edit starts from the clean fields.
  return [=] {
    std::vector<FinField> list = fields();
    // The edit runs on the bare list before the header is attached, so its positions are indices
    // into the clean fields. For example, in the MT940 list index 4 is the first 61 and index 5 is
    // its 86.
    edit(list);
    return output_message(type, std::move(list));
  };
}

// These are shorthands for the two types the tables edit most often.
std::function<FinMessage()> mt940_with(std::function<void(std::vector<FinField>&)> edit) {
  return edited("940", fixtures::mt940_fields, std::move(edit));
}
std::function<FinMessage()> mt900_with(std::function<void(std::vector<FinField>&)> edit) {
  return edited("900", fixtures::mt900_fields, std::move(edit));
}

// Sets the value of the field at `position`.
std::function<void(std::vector<FinField>&)> set(std::size_t position, std::string value) {
  // at() throws std::out_of_range when position is past the end, so a case written against the
  // wrong list fails loudly. Position and value are copied into the lambda.
  return [=](std::vector<FinField>& fields) { fields.at(position).value = value; };
}

// Each header case changes one entry of the clean MT940 unless it builds its own message. Header
// findings carry no field position (-1). A bad value gets a single finding: service id "1" gives
// only the length error, and "02" gives only the warning.
INSTANTIATE_TEST_SUITE_P(
    Header, ValidateCase,
    ::testing::Values(
        Case{"InputMessageChecksBlock1AndTypeOnly",
             [] {
               FinMessage message = output_message("940", fixtures::mt940_fields());
               // The message is marked as input and given an input-style header. Priority X and
               // MIR date 991399 would be errors on an output message (see PriorityX), yet the
               // expected list is empty.
               message.direction = "I";
               message.header = {{"ApplicationId", "F"},       {"ServiceId", "01"},
                                 {"LogicalTerminal", "BANKBEBBAXXX"},
                                 {"SessionNumber", "0000"},    {"SequenceNumber", "000000"},
                                 {"MessageType", "940"},       {"ReceiverAddress", "BANKDEFFXXXX"},
                                 {"MessagePriority", "X"},     {"MIRDate", "991399"}};
               return message;
             },
             {}},
        Case{"EmptyPriorityPasses", mt940_header("MessagePriority", ""), {}},
        Case{"AbsentPriorityPasses", mt940_header("MessagePriority", nullptr), {}},
        Case{"PriorityX",
             mt940_header("MessagePriority", "X"),
             {err(-1, "MessagePriority", "", "", "message priority must be N, U or S, not \"X\"")}},
        Case{"ApplicationId",
             mt940_header("ApplicationId", "FF"),
             {err(-1, "ApplicationId", "", "",
                  "block 1 application id must be F, A or L, not \"FF\"")}},
        Case{"ServiceId02IsOnlyAWarning",
             mt940_header("ServiceId", "02"),
             {warn(-1, "ServiceId", "", "", "service id 02: user-to-user FIN messages use 01")}},
        Case{"ServiceIdOfOneDigitIsOnlyAnError",
             mt940_header("ServiceId", "1"),
             {err(-1, "ServiceId", "", "", "block 1 service id must be 2 digits, not \"1\"")}},
        Case{"TerminalOf11Characters",
             mt940_header("LogicalTerminal", "ABCDGB2LXXX"),
             {err(-1, "LogicalTerminal", "", "",
                  "block 1 logical terminal \"ABCDGB2LXXX\": a logical terminal address has 12 "
                  "characters, \"ABCDGB2LXXX\" has 11")}},
        Case{"TerminalInUK",
             mt940_header("LogicalTerminal", "ABCDUK2LAXXX"),
             {err(-1, "LogicalTerminal", "", "",
                  "block 1 logical terminal \"ABCDUK2LAXXX\": country code UK is not ISO 3166; "
                  "the United Kingdom is GB")}},
        Case{"TerminalCodeDigit",
             mt940_header("LogicalTerminal", "ABCDGB2L1XXX"),
             {err(-1, "LogicalTerminal", "", "",
                  "block 1 logical terminal \"ABCDGB2L1XXX\": the terminal code (character 9) "
                  "must be a letter A-Z")}},
        Case{"MirTerminalLowerCase",
             mt940_header("MIRLogicalTerminal", "abcdGB2LAXXX"),
             {err(-1, "MIRLogicalTerminal", "", "",
                  "MIR logical terminal \"abcdGB2LAXXX\": the party prefix (characters 1-4) must "
                  "be letters A-Z")}},
        Case{"TerminalWithNonAsciiCharacter",
             mt940_header("LogicalTerminal", "BANKB\xC3\xA9" "AXXX" "A"),
             {err(-1, "LogicalTerminal", "", "",
                  "block 1 logical terminal \"BANKB\xC3\xA9" "AXXXA\": the country code "
                  "(characters 5-6) must be letters A-Z")}},
        Case{"SessionNumber",
             mt940_header("SessionNumber", "12"),
             {err(-1, "SessionNumber", "", "", "block 1 session number must be 4 digits, not \"12\"")}},
        Case{"SequenceNumber",
             mt940_header("SequenceNumber", "12345a"),
             {err(-1, "SequenceNumber", "", "",
                  "block 1 sequence number must be 6 digits, not \"12345a\"")}},
        Case{"SenderInputTime",
             mt940_header("SenderInputTime", "2400"),
             {err(-1, "SenderInputTime", "", "T38",
                  "sender input time \"2400\" is not a time (HHMM, 0000-2359)")}},
        Case{"ReceiverOutputTime",
             mt940_header("ReceiverOutputTime", "1260"),
             {err(-1, "ReceiverOutputTime", "", "T38",
                  "receiver output time \"1260\" is not a time (HHMM, 0000-2359)")}},
        Case{"MirSessionNumber",
             mt940_header("MIRSessionNumber", "12a4"),
             {err(-1, "MIRSessionNumber", "", "", "MIR session number must be 4 digits, not \"12a4\"")}},
        Case{"MirSequenceNumberAbsent",
             mt940_header("MIRSequenceNumber", nullptr),
             {err(-1, "MIRSequenceNumber", "", "", "MIR sequence number must be 6 digits, not \"\"")}},
        Case{"DeliveredBeforeSent",
             [] {
               FinMessage message = output_message("940", fixtures::mt940_fields());
               // Both values are valid dates, and the output date lies a year before the MIR date.
               // That gives only a warning, not an error.
               message.header["MIRDate"] = "251231";
               message.header["ReceiverOutputDate"] = "250101";
               return message;
             },
             {warn(-1, "ReceiverOutputDate", "", "",
                   "the message is delivered before it was sent (output date before MIR date)")}},
        Case{"InvalidOutputDateGivesNoDeliveryWarning",
             [] {
               FinMessage message = output_message("940", fixtures::mt940_fields());
               message.header["MIRDate"] = "251231";
               // 250230 is 30 February, so it is not a date. The expected list holds just the T50
               // error, so the delivery comparison is skipped when the output date does not parse.
               message.header["ReceiverOutputDate"] = "250230";
               return message;
             },
             {err(-1, "ReceiverOutputDate", "", "T50",
                  "receiver output date \"250230\" is not a date (YYMMDD)")}},
        // An empty text reads as a message without header and fields: every header row fails
        // in its order, and the missing type stops the checks.
        Case{"EmptyText",
             [] { return read_fin(""); },
             {err(-1, "ApplicationId", "", "", "block 1 application id must be F, A or L, not \"\""),
              err(-1, "ServiceId", "", "", "block 1 service id must be 2 digits, not \"\""),
              err(-1, "LogicalTerminal", "", "",
                  "block 1 logical terminal \"\": a logical terminal address has 12 characters, "
                  "\"\" has 0"),
              err(-1, "MIRLogicalTerminal", "", "",
                  "MIR logical terminal \"\": a logical terminal address has 12 characters, "
                  "\"\" has 0"),
              err(-1, "SessionNumber", "", "", "block 1 session number must be 4 digits, not \"\""),
              err(-1, "SequenceNumber", "", "", "block 1 sequence number must be 6 digits, not \"\""),
              err(-1, "MessageType", "", "", "block 2 message type must be 3 digits, not \"\""),
              err(-1, "SenderInputTime", "", "T38",
                  "sender input time \"\" is not a time (HHMM, 0000-2359)"),
              err(-1, "ReceiverOutputTime", "", "T38",
                  "receiver output time \"\" is not a time (HHMM, 0000-2359)"),
              err(-1, "MIRDate", "", "T50", "MIR date \"\" is not a date (YYMMDD)"),
              err(-1, "ReceiverOutputDate", "", "T50",
                  "receiver output date \"\" is not a date (YYMMDD)"),
              err(-1, "MIRSessionNumber", "", "", "MIR session number must be 4 digits, not \"\""),
              err(-1, "MIRSequenceNumber", "", "", "MIR sequence number must be 6 digits, not \"\""),
              warn(-1, "MessageType", "", "",
                   "MT is not one of the types Quorvane checks in detail (900, 910, 940, 942, "
                   "950)")}}),
    case_name);

// These cases check block-4 text in single fields. Index 5 of the MT940 list is the 86 after the
// first 61, so its line findings name 61_86 components; index 1 is field 25. Each field reports
// the first character outside the set once, and broken UTF-8 is quoted as the replacement
// character while the line finding quotes the raw value.
INSTANTIATE_TEST_SUITE_P(
    Block4Text, ValidateCase,
    ::testing::Values(
        Case{"FirstCharacterOutsideTheSetOnly",
             mt940_with(set(5, "PAYMENT \xC3\xA9_X")),
             {err(5, "86", "", "", "\"\xC3\xA9\" is not in the SWIFT x character set"),
              err(5, "86", "61_86_Line1", "",
                  "narrative 1: \"PAYMENT \xC3\xA9_X\" does not match 65x")}},
        Case{"UnderscoreBeforeAccent",
             mt940_with(set(5, "PAYMENT _\xC3\xA9")),
             {err(5, "86", "", "", "\"_\" is not in the SWIFT x character set"),
              err(5, "86", "61_86_Line1", "",
                  "narrative 1: \"PAYMENT _\xC3\xA9\" does not match 65x")}},
        Case{"BrokenUtf8IsQuotedAsReplacementCharacter",
             mt940_with(set(5, "PAYMENT \xFF")),
             {err(5, "86", "", "", "\"\xEF\xBF\xBD\" is not in the SWIFT x character set"),
              err(5, "86", "61_86_Line1", "", "narrative 1: \"PAYMENT \xFF\" does not match 65x")}},
        Case{"LineStartingWithDash",
             mt940_with(set(5, "PAYMENT\r\n-}")),
             {err(5, "86", "", "", "\"}\" is not in the SWIFT x character set"),
              err(5, "86", "61_86_Line2", "", "line 2: \"-}\" does not match 65x"),
              warn(5, "86", "", "",
                   "line \"-}\" starts with \"-\", which receivers can read as the end of block 4")}},
        Case{"LineStartingWithColon",
             mt940_with(set(5, "PAYMENT\r\n:20:X")),
             {err(5, "86", "", "", "line \":20:X\" starts with \":\" and reads as a new field")}},
        Case{"FirstLineIsNeverChecked",
             mt940_with(set(5, "-PAYMENT")),
             {}},
        Case{"EmptySecondLineGetsNoLineFinding",
             mt940_with(set(5, "PAYMENT\r\n\r\nMORE")),
             {err(5, "86", "", "", "field 86 does not follow its format 6*65x")}},
        Case{"EmptyValue",
             mt940_with(set(1, "")),
             {err(1, "25", "", "", "field 25 is empty"),
              err(1, "25", "25_Component1", "", "account: is missing")}},
        Case{"UnsupportedTypeKeepsTextFindings",
             [] {
               // Type 103 carries the MT940 fields. The expected list has no structure or
               // component findings: only the character-set finding, the empty-field finding and
               // the unsupported-type warning remain.
               FinMessage message = output_message("103", fixtures::mt940_fields());
               message.fields[5].value = "PAYMENT_ONE";
               // This field is appended after the ten MT940 fields (indices 0-9), so its finding
               // is at position 10.
               message.fields.push_back({"99", ""});
               return message;
             },
             {err(5, "86", "", "", "\"_\" is not in the SWIFT x character set"),
              err(10, "99", "", "", "field 99 is empty"),
              warn(-1, "MessageType", "", "",
                   "MT103 is not one of the types Quorvane checks in detail (900, 910, 940, 942, "
                   "950)")}}),
    case_name);

// Structure checks cover order, presence, counts, and whether a field belongs to the type. All of
// them count over the fields as written.
INSTANTIATE_TEST_SUITE_P(
    Structure, ValidateCase,
    ::testing::Values(
        Case{"StatementLinesAndTheir86Alternate",
             mt940_with([](auto& f) { f.erase(f.begin() + 9); }),
             {}},
        Case{"FieldOutOfOrder",
             mt940_with([](auto& f) { std::swap(f[1], f[2]); }),
             {err(2, "25", "", "", "field 25 is out of order: it comes before field 28C")}},
        Case{"BothOpeningBalances",
             mt940_with([](auto& f) { f.insert(f.begin() + 4, {"60M", "C250313EUR1000,00"}); }),
             {err(-1, "60F", "", "", "only one of 60F or 60M (Opening Balance) may be present")}},
        Case{"FourForwardBalancesHaveNoMaximum",
             mt940_with([](auto& f) {
               // Four field 65 entries appended after 64 give no count finding, unlike the second
               // 64 and the third 34F below.
               for (int i = 0; i < 4; ++i) f.push_back({"65", "C250315EUR800,00"});
             }),
             {}},
        Case{"TwoAvailableBalances",
             mt940_with([](auto& f) { f.push_back({"64", "C250314EUR800,00"}); }),
             {err(-1, "64", "", "", "field 64 may appear at most 1 time(s), found 2")}},
        Case{"ThreeFloorLimits",
             edited("942", fixtures::mt942_fields,
                    [](auto& f) { f.insert(f.begin() + 6, {"34F", "EURD100,00"}); }),
             {err(-1, "34F", "", "", "field 34F may appear at most 2 time(s), found 3")}},
        Case{"MissingMandatoryFieldSortsBeforePositionedErrors",
             mt940_with([](auto& f) {
               // This sets up two independent faults: a T26 reference at position 0 and a missing
               // 28C. The missing field has no position and is expected first.
               f[0].value = "/ABC";
               // Index 2 of the clean MT940 list is 28C.
               f.erase(f.begin() + 2);
             }),
             {err(-1, "28C", "", "",
                  "mandatory field 28C (Statement Number/Sequence Number) is missing"),
              err(0, "20", "", "T26",
                  "reference \"/ABC\" must not start or end with \"/\" or contain \"//\"")}},
        Case{"UnknownFieldsCountForPositions",
             mt940_with([](auto& f) {
               // The unknown 99 shifts 25 from index 1 to index 2, so the next line empties 25.
               // Both the 99 and the 25 are reported at their shifted positions.
               f.insert(f.begin() + 1, {"99", "X"});
               f[2].value = "";
             }),
             {err(1, "99", "", "", "field 99 is not part of an MT940"),
              err(2, "25", "", "", "field 25 is empty"),
              err(2, "25", "25_Component1", "", "account: is missing")}},
        Case{"FieldThatFailsItsFormatStillCountsInTheStructure",
             mt940_with([](auto& f) {
               // 28C at index 2 first gets a value that breaks its format, then the swap moves it
               // ahead of 25. The expected out-of-order error on 25 shows that a malformed field
               // still takes its place in the order check.
               f[2].value = "123/";
               std::swap(f[1], f[2]);
             }),
             {err(1, "28C", "", "", "field 28C does not follow its format 5n[/5n]"),
              err(2, "25", "", "", "field 25 is out of order: it comes before field 28C")}},
        Case{"NoFieldsInMT900",
             [] { return output_message("900", {}); },
             {err(-1, "20", "", "", "mandatory field 20 (Transaction Reference Number) is missing"),
              err(-1, "21", "", "", "mandatory field 21 (Related Reference) is missing"),
              err(-1, "25", "", "", "mandatory field 25 (Account Identification) is missing"),
              err(-1, "32A", "", "",
                  "mandatory field 32A (Value Date, Currency Code, Amount) is missing")}},
        Case{"NoFieldsInMT940",
             [] { return output_message("940", {}); },
             {err(-1, "20", "", "", "mandatory field 20 (Transaction Reference Number) is missing"),
              err(-1, "25", "", "", "mandatory field 25 (Account Identification) is missing"),
              err(-1, "28C", "", "",
                  "mandatory field 28C (Statement Number/Sequence Number) is missing"),
              err(-1, "60F", "", "", "mandatory field 60F or 60M (Opening Balance) is missing"),
              err(-1, "62F", "", "",
                  "mandatory field 62F or 62M (Closing Balance (Booked Funds)) is missing")}},
        // An 86 after a 61 is a per-line 86 only where the structure has one.
        Case{"InformationAfterStatementLineInMT950",
             edited("950", fixtures::mt950_fields,
                    [](auto& f) { f.insert(f.begin() + 5, {"86", "PAYMENT"}); }),
             {err(5, "86", "", "", "field 86 is not part of an MT950")}},
        Case{"StatementLineAndInformationInMT900",
             mt900_with([](auto& f) {
               // The clean MT900 list has seven fields, so these two land at positions 7 and 8.
               f.push_back({"61", "2503140314D250,00NTRFREF1"});
               f.push_back({"86", "PAYMENT"});
             }),
             {err(7, "61", "", "", "field 61 is not part of an MT900"),
              err(8, "86", "", "", "field 86 is not part of an MT900")}},
        Case{"StatementLineAndInformationInMT910",
             edited("910", fixtures::mt910_fields,
                    [](auto& f) {
                      // These go in after 32A at index 3, which puts the 61 at position 4 and the
                      // 86 at 5, ahead of 50K and 56A.
                      f.insert(f.begin() + 4, {"61", "2503140314D250,00NTRFREF1"});
                      f.insert(f.begin() + 5, {"86", "PAYMENT"});
                    }),
             {err(4, "61", "", "", "field 61 is not part of an MT910"),
              err(5, "86", "", "", "field 86 is not part of an MT910")}}),
    case_name);

// These cases check components inside a field. In MT900 index 3 is 13D, 4 is 32A, 5 is 52A and 6
// is 72; in MT940 index 3 is 60F, and 4 and 6 are the 61 lines. The value date 250229 fails in a
// non-leap year, yet entry date 0229 passes. "1,0000000000000000" has 18 characters, so it gets
// both T43 and C03.
INSTANTIATE_TEST_SUITE_P(
    Components, ValidateCase,
    ::testing::Values(
        Case{"NoDecimalsInYen",
             mt900_with(set(4, "250101JPY100,5")),
             {err(4, "32A", "32A_Component3", "C03", "100,5 has 1 decimals; JPY allows 0")}},
        Case{"ThreeDecimalsInEuro",
             mt900_with(set(4, "250101EUR1,234")),
             {err(4, "32A", "32A_Component3", "C03", "1,234 has 3 decimals; EUR allows 2")}},
        Case{"UnknownCurrencyHasNoDecimalsCheck",
             mt900_with(set(4, "250101ABC1,234")),
             {err(4, "32A", "32A_Component2", "T52", "\"ABC\" is not an ISO 4217 currency code")}},
        Case{"AmountLongerThan15Characters",
             mt900_with(set(4, "250101EUR1,0000000000000000")),
             {err(4, "32A", "32A_Component3", "T43",
                  "amount \"1,0000000000000000\" is longer than 15 characters"),
              err(4, "32A", "32A_Component3", "C03",
                  "1,0000000000000000 has 16 decimals; EUR allows 2")}},
        Case{"AmountWithTooManyIntegerDigits",
             mt900_with(set(4, "250101EUR123456789012345,00")),
             {err(4, "32A", "32A_Component3", "",
                  "amount: \"123456789012345,00\" does not match 15d")}},
        Case{"ValueDateNotInTheCalendar",
             mt900_with(set(4, "250229EUR1,00")),
             {err(4, "32A", "32A_Component1", "T50",
                  "value date \"250229\" is not a calendar date")}},
        Case{"OffsetOf13HoursPasses", mt900_with(set(3, "2503141200+1300")), {}},
        Case{"OffsetAbove13Hours",
             mt900_with(set(3, "2503141200-1301")),
             {err(3, "13D", "13D_Component4", "T16", "UTC offset 1301 is more than 13 hours")}},
        Case{"OffsetThatFailsItsPatternStillGetsT16",
             mt900_with(set(3, "2503141200+1400")),
             {err(3, "13D", "13D_Component4", "", "offset: \"1400\" does not match 4!n"),
              err(3, "13D", "13D_Component4", "T16", "UTC offset 1400 is more than 13 hours")}},
        // Each 13D is judged by its own offset, not by the first one's.
        Case{"SecondDateTimeIndicationUsesItsOwnOffset",
             edited("942", fixtures::mt942_fields,
                    [](auto& f) { f.insert(f.begin() + 7, {"13D", "2503141200+1400"}); }),
             {err(-1, "13D", "", "", "field 13D may appear at most 1 time(s), found 2"),
              err(7, "13D", "13D_Component4", "", "offset: \"1400\" does not match 4!n"),
              err(7, "13D", "13D_Component4", "T16", "UTC offset 1400 is more than 13 hours")}},
        Case{"EntryDate0229Passes", mt940_with(set(4, "2503140229D250,00NTRFREF1")), {}},
        Case{"EntryDate0230",
             mt940_with(set(4, "2503140230D250,00NTRFREF1")),
             {err(4, "61", "61_EntryDate", "T50",
                  "entry date \"0230\" is not a calendar date (MMDD)")}},
        Case{"ReferenceStartingWithSlash",
             mt900_with(set(0, "/ABC")),
             {err(0, "20", "", "T26",
                  "reference \"/ABC\" must not start or end with \"/\" or contain \"//\"")}},
        Case{"ReferenceEndingWithSlash",
             mt900_with(set(1, "ABC/")),
             {err(1, "21", "", "T26",
                  "reference \"ABC/\" must not start or end with \"/\" or contain \"//\"")}},
        Case{"ReferenceWithDoubleSlash",
             mt900_with(set(0, "A//B")),
             {err(0, "20", "", "T26",
                  "reference \"A//B\" must not start or end with \"/\" or contain \"//\"")}},
        Case{"ReferenceWithInnerSlashPasses", mt900_with(set(0, "A/B")), {}},
        Case{"TransactionTypeAfterS",
             mt940_with(set(4, "2503140314D250,00S12AREF1//BANKREF1")),
             {warn(4, "61", "61_TransactionType", "",
                   "\"S12A\": 12A is not a message type number after S")}},
        Case{"MessageTypeNumberAfterSPasses",
             mt940_with(set(4, "2503140314D250,00S103REF1//BANKREF1")),
             {}},
        Case{"UnknownIdentificationCode",
             mt940_with(set(6, "2503140314RD50,00NXYZREF2")),
             {warn(6, "61", "61_TransactionType", "",
                   "\"NXYZ\": XYZ is not an identification code after N")}},
        Case{"Field72ContinuationAndStrayLine",
             mt900_with(set(6, "/ACC/ABC\r\n//DEF\r\nGHI")),
             {warn(6, "72", "", "",
                   "line 3 \"GHI\" should start with // (continuation) or a new /8c/ code")}},
        Case{"Field72WithoutCode",
             mt900_with(set(6, "ABC")),
             {warn(6, "72", "", "", "line 1 \"ABC\" should start with a code: /8c/")}},
        Case{"BicInUK",
             mt900_with(set(5, "/D/12345678\r\nBANKUK2L")),
             {err(5, "52A", "52A_Component3", "",
                  "BIC \"BANKUK2L\": country code UK is not ISO 3166; the United Kingdom is GB")}},
        Case{"BicOfWrongLength",
             mt900_with(set(5, "BANKDEFF1")),
             {err(5, "52A", "52A_Component3", "",
                  "bic: \"BANKDEFF1\" does not match 4!a2!a2!c[3!c]")}},
        Case{"ValueThatDoesNotSplit",
             mt900_with(set(4, "250314EUR")),
             {err(4, "32A", "", "", "field 32A does not follow its format 6!n3!a15d")}},
        Case{"BalanceDateNotInTheCalendar",
             mt940_with(set(3, "C250230EUR1000,00")),
             {err(3, "60F", "60F_Component2", "T50", "date \"250230\" is not a calendar date")}},
        Case{"FindingOfA61Plus86UsesTheWireName",
             mt940_with([](auto& f) { f[5].tag = "61+86"; f[5].value = "PAYMENT_ONE"; }),
             {err(5, "61+86", "", "", "\"_\" is not in the SWIFT x character set"),
              err(5, "86", "61_86_Line1", "", "narrative 1: \"PAYMENT_ONE\" does not match 65x")}}),
    case_name);

// Every kind of finding at once: reader problems and header findings without a position,
// structure and network findings without a position, and field findings of both severities.
TEST(ValidateMessage, StableOrderOfMixedFindings) {
  // There are only five fields. Field 20 has a bad reference and 28C is missing. The opening
  // 1000.00 minus the 250.00 debit gives 750.00 against a closing 700.00, so a balance warning
  // appears next to the XYZ warning on the 61 at position 3.
  FinMessage message = output_message("940", {{"20", "/ABC"},
                                              {"25", "12345678"},
                                              {"60F", "C250313EUR1000,00"},
                                              {"61", "2503140314D250,00NXYZREF1"},
                                              {"62F", "C250314EUR700,00"}});
  // This adds a header warning and two reader problems, so every kind of finding is present.
  // Expected: all errors before all warnings; within each severity, findings without a position
  // come before positioned ones, with reader problems first.
  message.header["ServiceId"] = "02";
  message.problems = {"unexpected text outside a block at character 99", "unknown block 7"};
  EXPECT_EQ(validate_message(message),
            (std::vector<Issue>{
                err(-1, "", "", "", "unexpected text outside a block at character 99"),
                err(-1, "", "", "", "unknown block 7"),
                err(-1, "28C", "", "",
                    "mandatory field 28C (Statement Number/Sequence Number) is missing"),
                err(0, "20", "", "T26",
                    "reference \"/ABC\" must not start or end with \"/\" or contain \"//\""),
                warn(-1, "ServiceId", "", "", "service id 02: user-to-user FIN messages use 01"),
                warn(-1, "62F", "", "",
                     "opening balance 1000.00 plus the statement lines (-250.00) is 750.00, but "
                     "the closing balance is 700.00"),
                warn(3, "61", "61_TransactionType", "",
                     "\"NXYZ\": XYZ is not an identification code after N")}));
}

TEST(ValidateMessage, ReaderProblemsOfAFinTextAreErrors) {
  // Text appended after the last block of a clean file gives exactly one reader problem.
  const FinMessage message = read_fin(fixtures::read_data_file("messages/mt900_clean.fin") + "xyz");
  ASSERT_EQ(message.problems.size(), 1u);
  // The expected error copies the reader's own text, with no tag, no position and no code.
  EXPECT_EQ(validate_message(message),
            (std::vector<Issue>{err(-1, "", "", "", message.problems[0])}));
}

// A pasted field of a megabyte is checked in one pass: one finding per stray line, nothing lost.
TEST(ValidateMessage, HugeFieldValue) {
  // This builds a 72 of 20,002 lines: one code line, 20,000 continuation lines starting with //,
  // and a last line starting with ":" that must still be found.
  std::string value = "/ACC/START";
  for (int i = 0; i < 20000; ++i) value += "\r\n//CONTINUATION LINE OF THIRTY FIVE C";
  value += "\r\n:ZZ:LAST";
  std::vector<FinField> fields = fixtures::mt900_fields();
  fields[6].value = value;
  // 1 << 20 is 1,048,576 characters, far beyond the 16x a reference allows. The finding must quote
  // the whole value.
  fields[0].value = std::string(1 << 20, 'A');
  const std::vector<Issue> issues = validate_message(output_message("900", fields));
  // Exactly three findings are expected: the reference pattern, the colon line, and the 6*35x
  // format, which 20,002 lines exceed. No continuation line adds a finding of its own.
  ASSERT_EQ(issues.size(), 3u);
  EXPECT_EQ(issues[0].message,
            "reference: \"" + fields[0].value + "\" does not match 16x");
  EXPECT_EQ(issues[1], err(6, "72", "", "", "line \":ZZ:LAST\" starts with \":\" and reads as a new field"));
  EXPECT_EQ(issues[2], err(6, "72", "", "", "field 72 does not follow its format 6*35x"));
}

// The shared tables are built once and only read afterwards: threads that validate at the same
// time, from the first call on, see the same findings as one thread does.
TEST(ValidateMessage, ConcurrentCallsAgree) {
  // Of the three messages, two get faults below. The MT940's first 61 gets entry date 0230 and
  // code XYZ, and the MT942's 13D at index 6 gets offset +1400.
  std::vector<FinMessage> messages = {output_message("940", fixtures::mt940_fields()),
                                      output_message("942", fixtures::mt942_fields()),
                                      output_message("900", fixtures::mt900_fields())};
  messages[0].fields[4].value = "2503140230D250,00NXYZREF1";
  messages[1].fields[6].value = "2503141200+1400";
  // Each thread has one result list, sized before the threads start so the references the lambdas
  // capture stay valid. Threads only read messages and only write their own list.
  std::vector<std::vector<std::vector<Issue>>> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&messages, &result] {
      for (int round = 0; round < 20; ++round) {
        // Each round validates the three messages in order, so entry i belongs to messages[i % 3];
        // for example, entry 59 belongs to messages[2].
        for (const FinMessage& message : messages) result.push_back(validate_message(message));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& result : results) {
    ASSERT_EQ(result.size(), 60u);
    for (std::size_t i = 0; i < result.size(); ++i) {
      // The single-threaded call after join is the reference. Any finding lost, doubled or
      // reordered under concurrency fails here.
      EXPECT_EQ(result[i], validate_message(messages[i % 3]));
    }
  }
  // The MT940 must give two findings, the T50 entry date and the XYZ warning. This keeps the
  // agreement above from passing merely because every list is empty.
  EXPECT_EQ(validate_message(messages[0]).size(), 2u);
}

// ---- Tags of the fields ------------------------------------------------------------------------

TEST(TagOccurrences, StatementLineInformationFollowsItsLine) {
  // The list mixes paired and unpaired 86s, an unknown 99, the written tag 61_86 and a padded "
  // TAG_28C ", so each kind of mapping shows up.
  const std::vector<FinField> fields = {{"20", "A"}, {"61", "X"}, {"86", "A"}, {"61", "X"},
                                        {"86", "B"}, {"86", "C"}, {"99", "D"}, {"61_86", "E"},
                                        {" TAG_28C ", "F"}};
  // For MT940, an 86 right after a 61 becomes T61_86 numbered like that 61, and a second 86 in a
  // row stays plain T86. The 99 is dropped, and the written 61_86 gets occurrence 1 like the pair
  // before it. " TAG_28C " maps to T28C, and written order is kept, so T28C ends the list.
  EXPECT_EQ(tag_occurrences(fields, MessageType::MT940),
            (std::vector<TagOccurrence>{{Tag::T20, 0},
                                        {Tag::T61, 0},
                                        {Tag::T61_86, 0},
                                        {Tag::T61, 1},
                                        {Tag::T61_86, 1},
                                        {Tag::T86, 0},
                                        {Tag::T61_86, 1},
                                        {Tag::T28C, 0}}));
  // Without a per-line 86 in the structure, every 86 is a field the type does not know.
  EXPECT_EQ(tag_occurrences(fields, MessageType::MT950),
            (std::vector<TagOccurrence>{{Tag::T20, 0}, {Tag::T61, 0}, {Tag::T61, 1}, {Tag::T28C, 0}}));
  // MT900 keeps only field 20; 61, 86 and 28C are all dropped.
  EXPECT_EQ(tag_occurrences(fields, MessageType::MT900),
            (std::vector<TagOccurrence>{{Tag::T20, 0}}));

  // Unlike tag_occurrences, this keeps one entry per field at its own index, with an empty
  // optional where the type does not know the tag.
  const FieldTags tags = field_tag_occurrences(fields, MessageType::MT900);
  ASSERT_EQ(tags.size(), fields.size());
  EXPECT_EQ(tags[0], (TagOccurrence{Tag::T20, 0}));
  // Index 2 is the 86 after the first 61, which MT900 has no place for.
  EXPECT_FALSE(tags[2].has_value());
}

TEST(TagOccurrences, An86AfterAnUnknown61IsStillPerLine) {
  // The flag follows the tag as written, even when the 61 itself has no pair.
  const std::vector<FinField> fields = {{"61", "X"}, {"86", "A"}};
  // MT942 yields T61 0 and then T61_86 0 for this pair.
  EXPECT_EQ(tag_occurrences(fields, MessageType::MT942),
            (std::vector<TagOccurrence>{{Tag::T61, 0}, {Tag::T61_86, 0}}));
}

}  // namespace
}  // namespace quorvane::standard
