// Field and component specifications: for every block-4 tag its wire form, title, SWIFT format and
// named components, and for the message header its fields. The editor lays out its inputs from
// these records, validation checks component values against their patterns, and drafting lists
// a draft's field keys from them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "standard/charset.hpp"  // PatternText
#include "standard/types.hpp"

namespace quorvane::standard {

// Where a component's value comes from when a history entry is rendered: `History` components are
// computed from the account history (the editor shows them locked), `Data` ones come from the
// template, the draft or the default values.
enum class Source : std::uint8_t { History, Data };

// What a component means, whatever its key or label: the engine finds the component it needs
// by tag and role ("the amount of 60F"), never by a key it spells out.
enum class Role : std::uint8_t {
  Reference,          // 20 and 21; the account owner's reference of a statement line
  ServicerReference,  // the servicing institution's reference of a statement line
  Account,            // 25; the account of an ordering customer
  StatementNumber,    // 28C
  SequenceNumber,     // 28C
  Mark,               // debit/credit mark (C, D, RC, RD)
  Date,               // YYMMDD, a calendar date
  MonthDay,           // MMDD of a leap year (the entry date of a statement line)
  Time,               // HHMM
  UtcSign,            // 13D
  UtcOffset,          // 13D
  Currency,           // ISO 4217 code
  Amount,             // 15d
  EntryCount,         // the number of entries of 90D and 90C
  Bic,                // a BIC in an ISO 3166 country
  PartyCode,          // the /1!a code of a party
  Clearing,           // national clearing-system code of a party identifier
  PartyIdentifier,    // the account or clearing number of a party
  NameAddress,        // a line of a name and address
  FundsCode,          // statement line
  TransactionType,    // statement line
  Details,            // supplementary details of a statement line
  Narrative,          // a line of 72, 86 or 61+86
  // Header fields.
  Choice,    // one of the field's choices
  Digits,    // exactly as many digits as the field is wide in its block
  Terminal,  // a logical terminal address
  Address,   // the receiver address of an input message
};

// One entry of an editor choice list: the value stored in the component and the text shown.
struct Choice {
  std::string value;
  std::string label;

  bool operator==(const Choice&) const = default;
};

// One component of a field, or one header field.
struct ComponentSpec {
  std::string key;      // FieldValues key (the header key for header fields)
  std::string label;    // label shown in the editor
  std::string format;   // SWIFT format notation; may be empty
  std::string pattern;  // anchored regex a non-empty value must fully match; empty: no check
  std::vector<Choice> choices;  // offered values in order; empty for free input
  bool required = false;        // an empty value is an error
  Source source = Source::Data;
  bool break_before = false;  // starts a new row of inputs in the editor
  std::uint8_t width = 0;     // input width in characters
  Role role = Role::Narrative;

  bool operator==(const ComponentSpec&) const = default;
};

// What the standard defines for one block-4 tag.
struct TagSpec {
  Tag tag = Tag::T20;
  std::string wire;    // the tag as written in block 4 ("86" for Tag::T61_86)
  std::string name;    // title of the field
  std::string format;  // SWIFT format notation of the whole field
  bool per_row = false;  // one group of inputs per occurrence (34F, 61, 61+86, 65)
  std::vector<ComponentSpec> components;  // in field order

  bool operator==(const TagSpec&) const = default;
};

// The definition of `tag`, built anew on each call. Never fails.
TagSpec tag_spec(Tag tag);

// The definition of `tag`, built once and shared read-only.
const TagSpec& tag_catalogue(Tag tag);

// The key of the first component of `tag` with `role` ("60F_Component4" for the amount of 60F);
// empty when the tag has none.
std::string_view component_key(Tag tag, Role role);

// The key of line `line` (from 0) among the components of `tag` with `role`, the one role a
// tag's lines share ("50K_Component3" for name and address line 1 of 50K); empty when the tag
// has fewer.
std::string_view component_line_key(Tag tag, Role role, std::size_t line);

// Where a header field sits in FIN text: in block 1, in block 2 of an output message, or in
// block 2 of an input message only.
enum class HeaderBlock : std::uint8_t { Block1, Block2, Block2Input };

// A slice of a block's content: byte offset and width (0: the rest of the content).
struct BlockSlice {
  std::uint8_t offset = 0;
  std::uint8_t width = 0;
  bool present = false;  // false: the field has no place in this form of the block
};

// How a new message fills a header field.
enum class HeaderDefault : std::uint8_t {
  None,        // not filled
  Text,        // the typed text `default_value`
  Expr,        // the expression `default_value`
  TypeNumber,  // the message type's number
};

// One entry of a constant choice list.
struct ChoiceRow {
  std::string_view value;
  std::string_view label;
};

// When validation checks a header field: its place among the header checks, which orders their
// findings (from 1; 0: never checked), and whether an input message, whose block 2 has no output
// header, is checked for it too.
struct HeaderCheck {
  std::uint8_t order = 0;
  bool input_too = false;
};

// One header field, everything the engine knows of it: where it sits in FIN and XML text, how a
// new message fills it, what the editor shows, the pattern a value must match and the name
// findings give it.
struct HeaderRow {
  std::string_view key;
  std::string_view xml_element;
  HeaderBlock block;
  BlockSlice output;  // block 1, or block 2 of an output message
  BlockSlice input;   // block 2 of an input message
  HeaderDefault default_kind;
  std::string_view default_value;
  std::string_view label;
  std::string_view format;
  std::string_view pattern;
  bool required;
  bool break_before;
  std::uint8_t width;  // input width in characters
  Role role;
  HeaderCheck check;
  std::string_view finding_name;  // "block 1 session number", "MIR date"
  std::span<const ChoiceRow> choices = {};
  // The warning for a well-formed value other than the typed default, with the value and the
  // default for its two "{}"; empty: any well-formed value passes.
  std::string_view other_than_default = {};
};

// The pattern texts of dates, times and a BIC, which the header and component tables share and
// which the component matcher recognises by their exact text (component_pattern.hpp).
namespace fixed_patterns {

inline constexpr std::string_view kYymmdd =
    "^[0-9]{2}(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])$";
inline constexpr std::string_view kMmddOrEmpty = "^((0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01]))?$";
inline constexpr std::string_view kHhmm = "^([01][0-9]|2[0-3])[0-5][0-9]$";
inline constexpr std::string_view kUtcOffset = "^(0[0-9]|1[0-3])[0-5][0-9]$";
inline constexpr std::string_view kBic = "^[A-Z]{4}[A-Z]{2}[A-Z0-9]{2}([A-Z0-9]{3})?$";

}  // namespace fixed_patterns

namespace header_catalogue {

using fixed_patterns::kHhmm;
using fixed_patterns::kYymmdd;

// The message type numbers of the type table as one pattern, their shared first digit written
// once: "^9(00|10|40|42|50)$".
constexpr detail::PatternText message_type_pattern() {
  detail::PatternText text;
  text.append("^");
  text.append(kMessageTypeRows.front().number.substr(0, 1));
  text.append("(");
  for (const MessageTypeRow& row : kMessageTypeRows) {
    if (&row != &kMessageTypeRows.front()) text.append("|");
    text.append(row.number.substr(1));
  }
  text.append(")$");
  return text;
}
constexpr bool numbers_share_first_digit() {
  for (const MessageTypeRow& row : kMessageTypeRows) {
    if (row.number.size() != 3 || row.number[0] != kMessageTypeRows.front().number[0]) {
      return false;
    }
  }
  return true;
}
static_assert(numbers_share_first_digit());
inline constexpr detail::PatternText kMessageTypePattern = message_type_pattern();
inline constexpr std::string_view kLogicalTerminal = "^[A-Z]{6}[A-Z0-9]{2}[A-Z][A-Z0-9]{3}$";
inline constexpr std::string_view kTime = "<!RegEx>([01][0-9]|2[0-3])[0-5][0-9]";

inline constexpr ChoiceRow kApplicationIds[] = {
    {"F", "F - FIN"}, {"A", "A - GPA"}, {"L", "L - logins"}};
inline constexpr ChoiceRow kServiceIds[] = {{"01", "01 - FIN/GPA"}, {"21", "21 - ACK/NAK"}};
inline constexpr ChoiceRow kPriorities[] = {
    {"N", "N - normal"}, {"U", "U - urgent"}, {"S", "S - system"}, {"", "(none)"}};

constexpr BlockSlice at(std::uint8_t offset, std::uint8_t width) { return {offset, width, true}; }
inline constexpr BlockSlice kNowhere{};
constexpr HeaderCheck checked(std::uint8_t order, bool input_too = false) {
  return {order, input_too};
}
inline constexpr bool kInputToo = true;
inline constexpr HeaderCheck kNotChecked{};
inline constexpr bool kRequired = true;
inline constexpr bool kOptional = false;
inline constexpr bool kBreak = true;
inline constexpr bool kSameRow = false;
using enum HeaderBlock;
using enum HeaderDefault;

// clang-format off
inline constexpr std::array<HeaderRow, 15> kRows = {{
    {"ApplicationId", "applicationId", Block1, at(0, 1), kNowhere, Text, "F", "Application Id", "1!a", "^[FAL]$", kRequired, kSameRow, 3, Role::Choice, checked(1, kInputToo), "block 1 application id", kApplicationIds},
    {"ServiceId", "serviceId", Block1, at(1, 2), kNowhere, Text, "01", "Service Id", "2!n", "^[0-9]{2}$", kRequired, kSameRow, 3, Role::Digits, checked(2, kInputToo), "block 1 service id", kServiceIds, "service id {}: user-to-user FIN messages use {}"},
    {"LogicalTerminal", "logicalTerminal", Block1, at(3, 12), kNowhere, Expr, "<!Param:ReceiverLT>", "Logical Terminal", "12!c", kLogicalTerminal, kRequired, kSameRow, 13, Role::Terminal, checked(3, kInputToo), "block 1 logical terminal"},
    {"SessionNumber", "sessionNumber", Block1, at(15, 4), kNowhere, Expr, "<!RegEx>[0-9]{4}", "Session Number", "4!n", "^[0-9]{4}$", kRequired, kSameRow, 5, Role::Digits, checked(5, kInputToo), "block 1 session number"},
    {"SequenceNumber", "sequenceNumber", Block1, at(19, 6), kNowhere, Expr, "<!RegEx>[0-9]{6}", "Sequence Number", "6!n", "^[0-9]{6}$", kRequired, kSameRow, 7, Role::Digits, checked(6, kInputToo), "block 1 sequence number"},
    {"MessageType", "messageType", Block2, at(1, 3), at(1, 3), TypeNumber, "", "Message type", "3!n", kMessageTypePattern.view(), kRequired, kBreak, 5, Role::Digits, checked(7, kInputToo), "block 2 message type"},
    {"SenderInputTime", "senderInputTime", Block2, at(4, 4), kNowhere, Expr, kTime, "Sender Input Time", "4!n", kHhmm, kRequired, kSameRow, 5, Role::Time, checked(8), "sender input time"},
    {"MIRDate", "MIRDate", Block2, at(8, 6), kNowhere, Expr, "<!Param:Date>", "MIR Date", "6!n", kYymmdd, kRequired, kSameRow, 7, Role::Date, checked(10), "MIR date"},
    {"MIRLogicalTerminal", "MIRLogicalTerminal", Block2, at(14, 12), kNowhere, Expr, "<!Param:SenderLT>", "MIR Logical Terminal", "12!c", kLogicalTerminal, kRequired, kSameRow, 13, Role::Terminal, checked(4), "MIR logical terminal"},
    {"MIRSessionNumber", "MIRSessionNumber", Block2, at(26, 4), kNowhere, Expr, "<!RegEx>[0-9]{4}", "MIR Session Number", "4!n", "^[0-9]{4}$", kRequired, kSameRow, 5, Role::Digits, checked(12), "MIR session number"},
    {"MIRSequenceNumber", "MIRSequenceNumber", Block2, at(30, 6), kNowhere, Expr, "<!RegEx>[0-9]{6}", "MIR Sequence Number", "6!n", "^[0-9]{6}$", kRequired, kSameRow, 7, Role::Digits, checked(13), "MIR sequence number"},
    {"ReceiverOutputDate", "receiverOutputDate", Block2, at(36, 6), kNowhere, Expr, "<!Param:Date>", "Receiver Output Date", "6!n", kYymmdd, kRequired, kSameRow, 7, Role::Date, checked(11), "receiver output date"},
    {"ReceiverOutputTime", "receiverOutputTime", Block2, at(42, 4), kNowhere, Expr, kTime, "Receiver Output Time", "4!n", kHhmm, kRequired, kSameRow, 5, Role::Time, checked(9), "receiver output time"},
    {"MessagePriority", "messagePriority", Block2, at(46, 1), at(16, 0), Text, "N", "Message Priority", "[1!a]", "^[NUS]?$", kOptional, kSameRow, 3, Role::Choice, checked(14), "message priority", kPriorities},
    {"ReceiverAddress", "receiverAddress", Block2Input, kNowhere, at(4, 12), None, "", "Receiver Address", "12!c", "", kOptional, kSameRow, 13, Role::Address, kNotChecked, "receiver address"},
}};
// clang-format on

}  // namespace header_catalogue

// Every header field: the 14 of header_field_specs in their order, then ReceiverAddress, which
// only input messages carry.
inline constexpr std::span<const HeaderRow> kHeaderRows = header_catalogue::kRows;

// The row of `key`; none for a key that is no header field.
const HeaderRow* header_row(std::string_view key);

// The 14 header fields: block 1, then block 2 of an output message (ReceiverAddress has none).
std::vector<ComponentSpec> header_field_specs();

// The keys of header_field_specs in the same order; built once.
const std::vector<std::string>& header_field_keys();

// True for a national clearing-system code of a party identifier ("SC", "FW", ...).
bool is_clearing_code(std::string_view code);

// "history" or "data".
std::string_view source_name(Source source);

// The role as the interface reads it: the enumerator's name in camelCase ("servicerReference").
std::string_view role_name(Role role);

}  // namespace quorvane::standard
