// Default field values, kept as one constant table of groups: each group names the message types
// it applies to and holds its rows. The groups follow the message type rather than its structure,
// so every type gets the 21 and 13D defaults and MT942 the balance dates.
#include "standard/defaults.hpp"

#include <cstdint>
#include <initializer_list>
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

struct DefaultRow {
  std::string_view key;
  Kind kind;
  std::string_view value;
};

using TypeSet = std::uint8_t;

constexpr TypeSet types(std::initializer_list<MessageType> list) {
  TypeSet set = 0;
  for (MessageType type : list) set |= static_cast<TypeSet>(1U << static_cast<unsigned>(type));
  return set;
}

constexpr bool holds(TypeSet set, MessageType type) {
  return (set >> static_cast<unsigned>(type)) & 1U;
}

constexpr TypeSet kAllTypes = types({MessageType::MT900, MessageType::MT910, MessageType::MT940,
                                     MessageType::MT942, MessageType::MT950});

constexpr std::string_view kTime = header_catalogue::kTime;
constexpr std::string_view kBic = "<!RegEx>[A-Z]{4}GB2[A-Z0-9](XXX)?";
constexpr std::string_view kNameLine = "<!RegEx>[A-Z]{3,8}( [A-Z]{2,8}){2,3}";
constexpr std::string_view kNarrativeLine = "<!RegEx>[A-Z]{3,8}( [A-Z0-9]{2,10}){2,4}";

constexpr DefaultRow kEveryType[] = {
    {"20_Component1", Kind::Expr, "MF<!RegEx>[A-Za-z0-9]{12}"},
    {"21_Component1", Kind::Expr, "<!RegEx>[0-9]{16}"},
    {"13D_Component1", Kind::Expr, "<!Param:Date>"},
    {"13D_Component2", Kind::Expr, kTime},
    {"13D_Component3", Kind::Text, "+"},
    {"13D_Component4", Kind::Text, "0100"},
};

constexpr DefaultRow kDebitCredit[] = {
    {"32A_Component1", Kind::Expr, "<!Param:Date>"},
    {"52A_Component1", Kind::Empty, ""},
    {"52A_Component2P", Kind::Text, "SC"},
    {"52A_Component2S", Kind::Expr, "<!RegEx>[0-9]{6}"},
    {"52A_Component3", Kind::Expr, kBic},
    {"52D_Component1", Kind::Empty, ""},
    {"52D_Component2P", Kind::Text, "SC"},
    {"52D_Component2S", Kind::Expr, "<!RegEx>[0-9]{6}"},
    {"52D_Component3", Kind::Expr, kNameLine},
    {"52D_Component4", Kind::Expr, kNameLine},
    {"72_Component1", Kind::Expr, "/BNF/<!RegEx>[A-Z]{3,8}( [A-Z]{2,8}){2}"},
    {"72_Component2", Kind::Expr, "//<!RegEx>[A-Z]{3,8}( [A-Z]{2,8}){2}"},
};

constexpr DefaultRow kCreditOnly[] = {
    {"50A_Component1", Kind::Expr, "<!RegEx>[0-9]{8}"},
    {"50A_Component2", Kind::Expr, kBic},
    {"50K_Component1", Kind::Expr, "<!RegEx>[0-9]{8}"},
    {"50K_Component2", Kind::Expr, kNameLine},
    {"50K_Component3", Kind::Expr, kNameLine},
    {"56A_Component1", Kind::Empty, ""},
    {"56A_Component2", Kind::Expr, "<!RegEx>[0-9]{18}"},
    {"56A_Component3", Kind::Expr, kBic},
    {"56D_Component1", Kind::Empty, ""},
    {"56D_Component2", Kind::Expr, "<!RegEx>[0-9]{18}"},
    {"56D_Component3", Kind::Expr, kNameLine},
    {"56D_Component4", Kind::Expr, kNameLine},
};

constexpr DefaultRow kStatements[] = {
    {"60F_Component2", Kind::Expr, "<!Param:OpeningDate>"},
    {"60M_Component2", Kind::Expr, "<!Param:OpeningDate>"},
    {"62F_Component2", Kind::Expr, "<!Param:Date>"},
    {"62M_Component2", Kind::Expr, "<!Param:Date>"},
    {"64_Component2", Kind::Expr, "<!Param:Date>"},
    {"61_EntryDate", Kind::Expr, "<!Param:EntryDate>"},
    {"61_FundsCode", Kind::Empty, ""},
    {"61_TransactionType", Kind::Text, "NMSC"},
    // The first word may have at most 7 letters: with three further words of up to 8 letters the
    // longest draw is then 34 characters, the most the component holds.
    {"61_SupplementaryDetails", Kind::Expr, "<!RegEx>[A-Z]{3,7}( [A-Z]{2,8}){2,3}"},
    {"61_86_Line1", Kind::Expr, kNarrativeLine},
};

constexpr DefaultRow kClosingNarrative[] = {
    {"86_Component1", Kind::Expr, kNarrativeLine},
};

struct DefaultGroup {
  TypeSet types;
  std::span<const DefaultRow> rows;
};

constexpr DefaultGroup kGroups[] = {
    {kAllTypes, kEveryType},
    {types({MessageType::MT900, MessageType::MT910}), kDebitCredit},
    {types({MessageType::MT910}), kCreditOnly},
    {types({MessageType::MT940, MessageType::MT942, MessageType::MT950}), kStatements},
    {types({MessageType::MT940, MessageType::MT942}), kClosingNarrative},
};

DataField data_field(const DefaultRow& row, MessageType type) {
  switch (row.kind) {
    case Kind::Text:
      return DataField{std::string(row.value), {}};
    case Kind::Expr:
      return DataField{{}, std::string(row.value)};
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
    switch (row.default_kind) {
      case HeaderDefault::None:
        continue;
      case HeaderDefault::Text:
        out.insert_or_assign(std::string(row.key), data_field({row.key, Kind::Text, row.default_value}, type));
        break;
      case HeaderDefault::Expr:
        out.insert_or_assign(std::string(row.key), data_field({row.key, Kind::Expr, row.default_value}, type));
        break;
      case HeaderDefault::TypeNumber:
        out.insert_or_assign(std::string(row.key), data_field({row.key, Kind::TypeNumber, {}}, type));
        break;
    }
  }
}

}  // namespace

FieldMap default_fields(MessageType type) {
  FieldMap out;
  header_defaults(out, type);
  for (const DefaultGroup& group : kGroups) {
    if (!holds(group.types, type)) continue;
    for (const DefaultRow& row : group.rows) {
      out.insert_or_assign(std::string(row.key), data_field(row, type));
    }
  }
  return out;
}

}  // namespace quorvane::standard
