// Default field values, kept as one constant table of groups: each group names the message types
// it applies to and holds its rows. The groups follow the kind of message rather than its
// structure, so every type gets the 21 and 13D defaults and MT942 the balance dates; only the
// closing narrative goes by the structure, to the types that have one.
#include "standard/defaults.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "standard/message_types.hpp"
#include "standard/spec.hpp"

namespace quorvane::standard {
namespace {

enum class Kind : std::uint8_t {
  Text,        // the value is typed text
  Expr,        // the value is an expression
  Empty,       // the key is present with no value
  TypeNumber,  // typed text: the message type's number
};

// One block-4 default: the component is named by its tag and what it means, never by its key;
// `line` tells apart the lines of a tag, which share their role.
struct DefaultRow {
  Tag tag;
  Role role;
  Kind kind;
  std::string_view value;
  std::uint8_t line = 0;
};

constexpr std::string_view kTime = header_catalogue::kTime;
constexpr std::string_view kBic = "<!RegEx>[A-Z]{4}GB2[A-Z0-9](XXX)?";
constexpr std::string_view kNameLine = "<!RegEx>[A-Z]{3,8}( [A-Z]{2,8}){2,3}";
constexpr std::string_view kNarrativeLine = "<!RegEx>[A-Z]{3,8}( [A-Z0-9]{2,10}){2,4}";

constexpr DefaultRow kEveryType[] = {
    {Tag::T20, Role::Reference, Kind::Expr, "MF<!RegEx>[A-Za-z0-9]{12}"},
    {Tag::T21, Role::Reference, Kind::Expr, "<!RegEx>[0-9]{16}"},
    {Tag::T13D, Role::Date, Kind::Expr, "<!Param:Date>"},
    {Tag::T13D, Role::Time, Kind::Expr, kTime},
    {Tag::T13D, Role::UtcSign, Kind::Text, "+"},
    {Tag::T13D, Role::UtcOffset, Kind::Text, "0100"},
};

constexpr DefaultRow kDebitCredit[] = {
    {Tag::T32A, Role::Date, Kind::Expr, "<!Param:Date>"},
    {Tag::T52A, Role::PartyCode, Kind::Empty, ""},
    {Tag::T52A, Role::Clearing, Kind::Text, "SC"},
    {Tag::T52A, Role::PartyIdentifier, Kind::Expr, "<!RegEx>[0-9]{6}"},
    {Tag::T52A, Role::Bic, Kind::Expr, kBic},
    {Tag::T52D, Role::PartyCode, Kind::Empty, ""},
    {Tag::T52D, Role::Clearing, Kind::Text, "SC"},
    {Tag::T52D, Role::PartyIdentifier, Kind::Expr, "<!RegEx>[0-9]{6}"},
    {Tag::T52D, Role::NameAddress, Kind::Expr, kNameLine},
    {Tag::T52D, Role::NameAddress, Kind::Expr, kNameLine, 1},
    {Tag::T72, Role::Narrative, Kind::Expr, "/BNF/<!RegEx>[A-Z]{3,8}( [A-Z]{2,8}){2}"},
    {Tag::T72, Role::Narrative, Kind::Expr, "//<!RegEx>[A-Z]{3,8}( [A-Z]{2,8}){2}", 1},
};

constexpr DefaultRow kCreditOnly[] = {
    {Tag::T50A, Role::Account, Kind::Expr, "<!RegEx>[0-9]{8}"},
    {Tag::T50A, Role::Bic, Kind::Expr, kBic},
    {Tag::T50K, Role::Account, Kind::Expr, "<!RegEx>[0-9]{8}"},
    {Tag::T50K, Role::NameAddress, Kind::Expr, kNameLine},
    {Tag::T50K, Role::NameAddress, Kind::Expr, kNameLine, 1},
    {Tag::T56A, Role::PartyCode, Kind::Empty, ""},
    {Tag::T56A, Role::PartyIdentifier, Kind::Expr, "<!RegEx>[0-9]{18}"},
    {Tag::T56A, Role::Bic, Kind::Expr, kBic},
    {Tag::T56D, Role::PartyCode, Kind::Empty, ""},
    {Tag::T56D, Role::PartyIdentifier, Kind::Expr, "<!RegEx>[0-9]{18}"},
    {Tag::T56D, Role::NameAddress, Kind::Expr, kNameLine},
    {Tag::T56D, Role::NameAddress, Kind::Expr, kNameLine, 1},
};

constexpr DefaultRow kStatements[] = {
    {Tag::T60F, Role::Date, Kind::Expr, "<!Param:OpeningDate>"},
    {Tag::T60M, Role::Date, Kind::Expr, "<!Param:OpeningDate>"},
    {Tag::T62F, Role::Date, Kind::Expr, "<!Param:Date>"},
    {Tag::T62M, Role::Date, Kind::Expr, "<!Param:Date>"},
    {Tag::T64, Role::Date, Kind::Expr, "<!Param:Date>"},
    {Tag::T61, Role::MonthDay, Kind::Expr, "<!Param:EntryDate>"},
    {Tag::T61, Role::FundsCode, Kind::Empty, ""},
    {Tag::T61, Role::TransactionType, Kind::Text, "NMSC"},
    // The first word may have at most 7 letters: with three further words of up to 8 letters the
    // longest draw is then 34 characters, the most the component holds.
    {Tag::T61, Role::Details, Kind::Expr, "<!RegEx>[A-Z]{3,7}( [A-Z]{2,8}){2,3}"},
    {Tag::T61_86, Role::Narrative, Kind::Expr, kNarrativeLine},
};

constexpr DefaultRow kClosingNarrative[] = {
    {Tag::T86, Role::Narrative, Kind::Expr, kNarrativeLine},
};

// Which types a group applies to, by what kind of message each is (its row in types.hpp) or
// what its structure holds, never by a list of types written again.
constexpr bool every_type(MessageType) { return true; }
constexpr bool is_confirmation(MessageType type) { return !is_statement(type); }
// The confirmation of a credit names who sent the money and through whom.
constexpr bool is_credit_confirmation(MessageType type) {
  return is_confirmation(type) && type == MessageType::MT910;
}
bool has_closing_narrative(MessageType type) {
  return structure_position(type, Tag::T86).has_value();
}

struct DefaultGroup {
  bool (*applies)(MessageType);
  std::span<const DefaultRow> rows;
};

constexpr DefaultGroup kGroups[] = {
    {every_type, kEveryType},
    {is_confirmation, kDebitCredit},
    {is_credit_confirmation, kCreditOnly},
    {is_statement, kStatements},
    {has_closing_narrative, kClosingNarrative},
};

DataField data_field(Kind kind, std::string_view value, MessageType type) {
  switch (kind) {
    case Kind::Text:
      return DataField{std::string(value), {}};
    case Kind::Expr:
      return DataField{{}, std::string(value)};
    case Kind::TypeNumber:
      return DataField{std::string(message_type_number(type)), {}};
    case Kind::Empty:
      break;
  }
  return DataField{};
}

// How a new message fills a header field, from the field's own row.
void header_defaults(FieldMap& out, MessageType type) {
  for (const HeaderRow& row : kHeaderRows) {
    Kind kind = Kind::Empty;
    switch (row.default_kind) {
      case HeaderDefault::None:
        continue;
      case HeaderDefault::Text:
        kind = Kind::Text;
        break;
      case HeaderDefault::Expr:
        kind = Kind::Expr;
        break;
      case HeaderDefault::TypeNumber:
        kind = Kind::TypeNumber;
        break;
    }
    out.insert_or_assign(std::string(row.key), data_field(kind, row.default_value, type));
  }
}

}  // namespace

FieldMap default_fields(MessageType type) {
  FieldMap out;
  header_defaults(out, type);
  for (const DefaultGroup& group : kGroups) {
    if (!group.applies(type)) continue;
    for (const DefaultRow& row : group.rows) {
      out.insert_or_assign(std::string(component_line_key(row.tag, row.role, row.line)),
                           data_field(row.kind, row.value, type));
    }
  }
  return out;
}

}  // namespace quorvane::standard
