// Field and component specifications, kept as constant tables: one row per tag, one row per
// component (with the set of tags that carry it) and one row per header field. tag_spec turns the
// rows of one tag into owned records; "{}" in a key stands for the tag name.
#include "standard/spec.hpp"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include <fmt/format.h>

#include "standard/charset.hpp"
#include "standard/message_types.hpp"

namespace quorvane::standard {
namespace {

// ---------------------------------------------------------------------------------------------
// Patterns (each the exact pattern text of the component).

constexpr auto kX1_16Text = swift_x_line_pattern(1, 16);
constexpr auto kX0_16Text = swift_x_line_pattern(0, 16);
constexpr auto kX1_35Text = swift_x_line_pattern(1, 35);
constexpr auto kX0_35Text = swift_x_line_pattern(0, 35);
constexpr auto kX0_34Text = swift_x_line_pattern(0, 34);
constexpr auto kX0_65Text = swift_x_line_pattern(0, 65);
// The 1 forms back required single-line components and the 0 forms back optional ones, going by
// the rows below, so a 0 form also admits an empty value.
constexpr std::string_view kX1_16 = kX1_16Text.view();
constexpr std::string_view kX0_16 = kX0_16Text.view();
constexpr std::string_view kX1_35 = kX1_35Text.view();
constexpr std::string_view kX0_35 = kX0_35Text.view();
constexpr std::string_view kX0_34 = kX0_34Text.view();
constexpr std::string_view kX0_65 = kX0_65Text.view();
// kDigits0_5 admits the empty string, so an absent 28C sequence number passes, while kDigits1_5
// needs at least one digit: "7" and "00012" match, "123456" does not.
constexpr std::string_view kDigits1_5 = "^[0-9]{1,5}$";
constexpr std::string_view kDigits0_5 = "^[0-9]{0,5}$";
constexpr std::string_view kCcy3 = "^[A-Z]{3}$";
// At most 14 digits before the comma, which must be present, and any number of digits after it:
// "1234,56" and "0," match, while "1234" and ",5" do not.
constexpr std::string_view kAmount15d = "^[0-9]{1,14},[0-9]*$";
constexpr std::string_view kYymmdd = fixed_patterns::kYymmdd;
constexpr std::string_view kMmddOrEmpty = fixed_patterns::kMmddOrEmpty;
constexpr std::string_view kHhmm = fixed_patterns::kHhmm;
constexpr std::string_view kUtcOffset = fixed_patterns::kUtcOffset;
// The single-character sets match one exact character: "+" or "-" for the UTC sign, "C" or "D" for
// a balance mark, and an optional "C"/"D" where the mark may be absent.
constexpr std::string_view kUtcSign = "^[+-]$";
constexpr std::string_view kCdMark = "^[CD]$";
constexpr std::string_view kCdMarkOrEmpty = "^[CD]?$";
// The whole value must be one of the four marks: "RC" matches, while "R", "CR" and "rc" do not.
constexpr std::string_view kMark61 = "^(C|D|RC|RD)$";
// A first letter S, N or F, then three uppercase letters or digits: "NTRF" and "S103" match,
// "XTRF" does not.
constexpr std::string_view kType61 = "^[SNF][A-Z0-9]{3}$";
constexpr std::string_view kLetterOrEmpty = "^[A-Z]?$";
constexpr std::string_view kBic11 = fixed_patterns::kBic;

// ---------------------------------------------------------------------------------------------
// Choice lists (value, label).

constexpr ChoiceRow kCreditDebit[] = {{"C", "C - credit"}, {"D", "D - debit"}};
// The empty first value stands for "no mark" and agrees with the "?" patterns it is paired with;
// the party code rows reuse this list.
constexpr ChoiceRow kNoneDebitCredit[] = {
    {"", "(none)"}, {"D", "D - debit"}, {"C", "C - credit"}};
constexpr ChoiceRow kPlusMinus[] = {{"+", "+"}, {"-", "-"}};
constexpr ChoiceRow kMarks61[] = {{"C", "C - credit"},
                                  {"D", "D - debit"},
                                  {"RC", "RC - reversal of credit"},
                                  {"RD", "RD - reversal of debit"}};
// National clearing-system codes of a party identifier.
constexpr ChoiceRow kClearingCodes[] = {
    {"-", "(account, no code)"},
    {"AT", "AT 5!n Austrian Bankleitzahl"},
    {"AU", "AU 6!n Australian BSB code"},
    {"BL", "BL 8!n German Bankleitzahl"},
    {"CC", "CC 9!n Canadian payments routing number"},
    {"CH", "CH 6!n CHIPS universal identifier"},
    {"CP", "CP 4!n CHIPS participant identifier"},
    {"ES", "ES 8..9n Spanish interbanking code"},
    {"FW", "FW 9!n Fedwire routing number"},
    {"GR", "GR 7!n HEBIC (Hellenic bank code)"},
    {"HK", "HK 3!n Hong Kong bank code"},
    {"IE", "IE 6!n Irish national clearing code"},
    {"IN", "IN 11!c Indian IFSC"},
    {"IT", "IT 10!n Italian domestic code"},
    {"PL", "PL 8!n Polish clearing code (KNR)"},
    {"PT", "PT 8!n Portuguese clearing code"},
    {"RU", "RU 9!n Russian central bank code"},
    {"SC", "SC 6!n UK domestic sort code"},
    {"SW", "SW 3..6n Swiss clearing code"},
};

// ---------------------------------------------------------------------------------------------
// Tag sets: which tags carry a component row.

using TagSet = std::uint32_t;

// Sets bit n for a tag whose enumerator value is n, so {T90D, T90C} yields a mask with two bits;
// kTagRows pins kTagCount at 25 values, which all fit in the 32-bit set.
constexpr TagSet tags(std::initializer_list<Tag> list) {
  TagSet set = 0;
  for (Tag tag : list) set |= TagSet{1} << static_cast<unsigned>(tag);
  return set;
}

// Shifts the tag's bit down to position 0 and tests it; a tag not in the list yields false.
constexpr bool holds(TagSet set, Tag tag) {
  return (set >> static_cast<unsigned>(tag)) & 1U;
}

// Named booleans and sources, so that the positional arguments of the rows below read as words
// instead of bare true/false.
constexpr bool kRequired = true;
constexpr bool kOptional = false;
constexpr bool kBreak = true;
constexpr bool kSameRow = false;
constexpr Source kHistory = Source::History;
constexpr Source kData = Source::Data;

// A compile-time row whose views point into literals and constant pattern texts;
// component_from_row copies each one into an owned ComponentSpec, with an empty choice span
// meaning free input.
struct ComponentRow {
  TagSet tags;           // the tags that carry the component (unused for header rows)
  std::string_view key;  // "{}" stands for the tag name
  std::string_view label;
  std::string_view format;
  std::string_view pattern;
  bool required;
  Source source;
  bool break_before;
  std::uint8_t width;
  Role role;
  std::span<const ChoiceRow> choices = {};
};

// ---------------------------------------------------------------------------------------------
// Tags.

struct TagRow {
  Tag tag;
  std::string_view wire;
  std::string_view name;
  std::string_view format;
  // Set for the tags the editor shows as one group of inputs per occurrence.
  bool per_row;
};

// tag_spec indexes this table by the Tag value, so row i must describe enumerator i; the
// static_assert below enforces this. T61_86 and T86 share the wire tag "86".
constexpr std::array<TagRow, kTagCount> kTagRows = {{
    {Tag::T20, "20", "Transaction Reference Number", "16x", false},
    {Tag::T21, "21", "Related Reference", "16x", false},
    {Tag::T25, "25", "Account Identification", "35x", false},
    {Tag::T28C, "28C", "Statement Number/Sequence Number", "5n[/5n]", false},
    {Tag::T34F, "34F", "Floor Limit Indicator", "3!a[1!a]15d", true},
    {Tag::T13D, "13D", "Date/Time Indication", "6!n4!n1!x4!n", false},
    {Tag::T32A, "32A", "Value Date, Currency Code, Amount", "6!n3!a15d", false},
    {Tag::T50A, "50A", "Ordering Customer", "[/34x] 4!a2!a2!c[3!c]", false},
    {Tag::T50K, "50K", "Ordering Customer", "[/34x] 4*35x", false},
    {Tag::T52A, "52A", "Ordering Institution", "[/1!a][/34x] 4!a2!a2!c[3!c]", false},
    {Tag::T52D, "52D", "Ordering Institution", "[/1!a][/34x] 4*35x", false},
    {Tag::T56A, "56A", "Intermediary", "[/1!a][/34x] 4!a2!a2!c[3!c]", false},
    {Tag::T56D, "56D", "Intermediary", "[/1!a][/34x] 4*35x", false},
    {Tag::T60F, "60F", "Opening Balance (first)", "1!a6!n3!a15d", false},
    {Tag::T60M, "60M", "Opening Balance (intermediate)", "1!a6!n3!a15d", false},
    {Tag::T61, "61", "Statement Line", "6!n[4!n]2a[1!a]15d1!a3!c16x[//16x][34x]", true},
    {Tag::T61_86, "86", "Information to Account Owner (statement line)", "6*65x", true},
    {Tag::T62F, "62F", "Closing Balance (Booked Funds)", "1!a6!n3!a15d", false},
    {Tag::T62M, "62M", "Closing Balance (intermediate)", "1!a6!n3!a15d", false},
    {Tag::T64, "64", "Closing Available Balance", "1!a6!n3!a15d", false},
    {Tag::T65, "65", "Forward Available Balance", "1!a6!n3!a15d", true},
    {Tag::T72, "72", "Sender to Receiver Information", "6*35x", false},
    {Tag::T90D, "90D", "Number and Sum of Entries (Debit)", "5n3!a15d", false},
    {Tag::T90C, "90C", "Number and Sum of Entries (Credit)", "5n3!a15d", false},
    {Tag::T86, "86", "Information to Account Owner", "6*65x", false},
}};

// Runs at compile time, so a reordered enumeration or table, or a kTagCount larger than the rows
// (whose zero-filled extra rows would fail the check), stops the build instead of mislabelling
// tags.
constexpr bool tag_rows_in_enum_order() {
  for (std::size_t i = 0; i < kTagRows.size(); ++i) {
    if (static_cast<std::size_t>(kTagRows[i].tag) != i) return false;
  }
  return true;
}
static_assert(tag_rows_in_enum_order(), "kTagRows must follow the Tag enumeration");

// ---------------------------------------------------------------------------------------------
// Components of every tag but the narrative ones. A tag's components are the rows that name it,
// in table order.

constexpr TagSet kParties = tags({Tag::T52A, Tag::T52D, Tag::T56A, Tag::T56D});
// 52a parties split their identifier into a clearing code (Component2P) and a number
// (Component2S); 56a parties carry one Component2 identifier.
constexpr TagSet kWithClearing = tags({Tag::T52A, Tag::T52D});
constexpr TagSet kWithoutClearing = tags({Tag::T56A, Tag::T56D});
constexpr TagSet kPartyBic = tags({Tag::T52A, Tag::T56A});
constexpr TagSet kPartyNameAddress = tags({Tag::T52D, Tag::T56D});
constexpr TagSet kBalances =
    tags({Tag::T60F, Tag::T60M, Tag::T62F, Tag::T62M, Tag::T64, Tag::T65});
// T65 is left out here because its date row below has source History; each balance tag must sit in
// exactly one of the two date sets, or it would get two or no "{}_Component2" rows.
constexpr TagSet kBalancesDataDate = tags({Tag::T60F, Tag::T60M, Tag::T62F, Tag::T62M, Tag::T64});
constexpr TagSet kEntrySums = tags({Tag::T90D, Tag::T90C});

// A tag's components are every row whose set holds it, in this order; moving a row reorders the
// editor inputs and the lines component_line_key counts. Rows sharing a key pattern must have
// disjoint tag sets to keep keys unique within a tag.
constexpr ComponentRow kComponentRows[] = {
    // 20, 21, 25, 28C, 34F, 13D, 32A, 90D and 90C.
    {tags({Tag::T20}), "20_Component1", "Reference", "16x", kX1_16, kRequired, kData, kSameRow, 18, Role::Reference},
    {tags({Tag::T21}), "21_Component1", "Reference", "16x", kX1_16, kRequired, kData, kSameRow, 18, Role::Reference},
    {tags({Tag::T25}), "25_Component1", "Account", "35x", kX1_35, kRequired, kHistory, kSameRow, 36, Role::Account},
    {tags({Tag::T28C}), "28C_Component1", "Statement number", "5n", kDigits1_5, kRequired, kHistory, kSameRow, 6, Role::StatementNumber},
    {tags({Tag::T28C}), "28C_Component2", "Sequence number", "[/5n]", kDigits0_5, kOptional, kHistory, kSameRow, 6, Role::SequenceNumber},
    {tags({Tag::T34F}), "34F_Component1", "Currency", "3!a", kCcy3, kRequired, kHistory, kSameRow, 4, Role::Currency},
    {tags({Tag::T34F}), "34F_Component2", "D/C mark", "[1!a]", kCdMarkOrEmpty, kOptional, kHistory, kSameRow, 3, Role::Mark, kNoneDebitCredit},
    {tags({Tag::T34F}), "34F_Component3", "Amount", "15d", kAmount15d, kRequired, kHistory, kSameRow, 16, Role::Amount},
    {tags({Tag::T13D}), "13D_Component1", "Date", "6!n", kYymmdd, kRequired, kData, kSameRow, 7, Role::Date},
    {tags({Tag::T13D}), "13D_Component2", "Time", "4!n", kHhmm, kRequired, kData, kSameRow, 5, Role::Time},
    {tags({Tag::T13D}), "13D_Component3", "UTC sign", "1!x", kUtcSign, kRequired, kData, kSameRow, 3, Role::UtcSign, kPlusMinus},
    {tags({Tag::T13D}), "13D_Component4", "Offset", "4!n", kUtcOffset, kRequired, kData, kSameRow, 5, Role::UtcOffset},
    {tags({Tag::T32A}), "32A_Component1", "Value date", "6!n", kYymmdd, kRequired, kData, kSameRow, 7, Role::Date},
    {tags({Tag::T32A}), "32A_Component2", "Currency", "3!a", kCcy3, kRequired, kHistory, kSameRow, 4, Role::Currency},
    {tags({Tag::T32A}), "32A_Component3", "Amount", "15d", kAmount15d, kRequired, kHistory, kSameRow, 16, Role::Amount},
    {kEntrySums, "{}_Component1", "Number", "5n", kDigits1_5, kRequired, kHistory, kSameRow, 6, Role::EntryCount},
    {kEntrySums, "{}_Component2", "Currency", "3!a", kCcy3, kRequired, kHistory, kSameRow, 4, Role::Currency},
    {kEntrySums, "{}_Component3", "Amount", "15d", kAmount15d, kRequired, kHistory, kSameRow, 16, Role::Amount},

    // 50A and 50K.
    {tags({Tag::T50A}), "50A_Component1", "Account", "[/34x]", kX0_34, kOptional, kData, kSameRow, 30, Role::Account},
    {tags({Tag::T50A}), "50A_Component2", "BIC", "4!a2!a2!c[3!c]", kBic11, kRequired, kData, kBreak, 12, Role::Bic},
    {tags({Tag::T50K}), "50K_Component1", "Account", "[/34x]", kX0_34, kOptional, kData, kSameRow, 30, Role::Account},
    {tags({Tag::T50K}), "50K_Component2", "Name and address", "35x", kX1_35, kRequired, kData, kBreak, 35, Role::NameAddress},
    {tags({Tag::T50K}), "50K_Component3", "Line 2", "35x", kX0_35, kOptional, kData, kBreak, 35, Role::NameAddress},
    {tags({Tag::T50K}), "50K_Component4", "Line 3", "35x", kX0_35, kOptional, kData, kBreak, 35, Role::NameAddress},
    {tags({Tag::T50K}), "50K_Component5", "Line 4", "35x", kX0_35, kOptional, kData, kBreak, 35, Role::NameAddress},

    // 52A, 52D, 56A and 56D: code, then a clearing code and number (52a) or one party
    // identifier (56a), then a BIC (A options) or name and address lines (D options).
    {kParties, "{}_Component1", "Code", "[/1!a]", kLetterOrEmpty, kOptional, kData, kSameRow, 3, Role::PartyCode, kNoneDebitCredit},
    {kWithClearing, "{}_Component2P", "Clearing", "", "", kOptional, kData, kSameRow, 6, Role::Clearing, kClearingCodes},
    {kWithClearing, "{}_Component2S", "Party identifier", "[/34x]", kX0_34, kOptional, kData, kSameRow, 22, Role::PartyIdentifier},
    {kWithoutClearing, "{}_Component2", "Party identifier", "[/34x]", kX0_34, kOptional, kData, kSameRow, 22, Role::PartyIdentifier},
    {kPartyBic, "{}_Component3", "BIC", "4!a2!a2!c[3!c]", kBic11, kRequired, kData, kBreak, 12, Role::Bic},
    {kPartyNameAddress, "{}_Component3", "Name and address", "35x", kX1_35, kRequired, kData, kBreak, 35, Role::NameAddress},
    {kPartyNameAddress, "{}_Component4", "Line 2", "35x", kX0_35, kOptional, kData, kBreak, 35, Role::NameAddress},
    {kPartyNameAddress, "{}_Component5", "Line 3", "35x", kX0_35, kOptional, kData, kBreak, 35, Role::NameAddress},
    {kPartyNameAddress, "{}_Component6", "Line 4", "35x", kX0_35, kOptional, kData, kBreak, 35, Role::NameAddress},

    // 60F, 60M, 62F, 62M, 64 and 65; only the forward balance takes its date from the history.
    {kBalances, "{}_Component1", "D/C mark", "1!a", kCdMark, kRequired, kHistory, kSameRow, 3, Role::Mark, kCreditDebit},
    {kBalancesDataDate, "{}_Component2", "Date", "6!n", kYymmdd, kRequired, kData, kSameRow, 7, Role::Date},
    {tags({Tag::T65}), "{}_Component2", "Date", "6!n", kYymmdd, kRequired, kHistory, kSameRow, 7, Role::Date},
    {kBalances, "{}_Component3", "Currency", "3!a", kCcy3, kRequired, kHistory, kSameRow, 4, Role::Currency},
    {kBalances, "{}_Component4", "Amount", "15d", kAmount15d, kRequired, kHistory, kSameRow, 16, Role::Amount},

    // 61.
    {tags({Tag::T61}), "61_ValueDate", "Value date", "6!n", kYymmdd, kRequired, kHistory, kSameRow, 7, Role::Date},
    {tags({Tag::T61}), "61_EntryDate", "Entry date", "[4!n]", kMmddOrEmpty, kOptional, kData, kSameRow, 5, Role::MonthDay},
    {tags({Tag::T61}), "61_CreditIndicator", "D/C mark", "2a", kMark61, kRequired, kHistory, kSameRow, 4, Role::Mark, kMarks61},
    {tags({Tag::T61}), "61_FundsCode", "Funds code", "[1!a]", kLetterOrEmpty, kOptional, kData, kSameRow, 3, Role::FundsCode},
    {tags({Tag::T61}), "61_Amount", "Amount", "15d", kAmount15d, kRequired, kHistory, kSameRow, 16, Role::Amount},
    {tags({Tag::T61}), "61_TransactionType", "Type", "1!a3!c", kType61, kRequired, kData, kBreak, 5, Role::TransactionType},
    {tags({Tag::T61}), "61_OwnersRef", "Account owner ref", "16x", kX1_16, kRequired, kHistory, kSameRow, 18, Role::Reference},
    {tags({Tag::T61}), "61_BanksRef", "Servicing institution ref", "[//16x]", kX0_16, kOptional, kHistory, kSameRow, 18, Role::ServicerReference},
    {tags({Tag::T61}), "61_SupplementaryDetails", "Supplementary details", "[34x]", kX0_34, kOptional, kData, kBreak, 34, Role::Details},
};

// Narrative fields: six lines each.
struct NarrativeRow {
  Tag tag;
  std::string_view key_prefix;
  std::string_view format;
  std::string_view pattern;
  std::uint8_t width;
};

// Narrative tags take no rows from kComponentRows; each becomes six generated lines keyed prefix
// plus 1 to 6, e.g. "72_Component1" to "72_Component6".
constexpr NarrativeRow kNarrativeRows[] = {
    {Tag::T61_86, "61_86_Line", "65x", kX0_65, 65},
    {Tag::T72, "72_Component", "35x", kX0_35, 35},
    {Tag::T86, "86_Component", "65x", kX0_65, 65},
};

constexpr int kNarrativeLines = 6;
constexpr std::string_view kNarrativeLabel = "Narrative";

// ---------------------------------------------------------------------------------------------
// Builders.

std::string expand_key(std::string_view key, std::string_view tag_name) {
  // Replaces only the first "{}" with the tag name: "{}_Component3" with "60F" gives
  // "60F_Component3"; a key without "{}" is copied unchanged, and header rows pass an empty name.
  std::string out;
  // The reserve is an upper bound; the result is two characters shorter when "{}" is replaced.
  out.reserve(key.size() + tag_name.size());
  const std::size_t at = key.find("{}");
  if (at == std::string_view::npos) {
    out.append(key);
  } else {
    out.append(key.substr(0, at)).append(tag_name).append(key.substr(at + 2));
  }
  return out;
}

// Copies every view into owned strings and converts the choice list entry by entry, in order, so
// the spec depends on nothing in the table at run time.
ComponentSpec component_from_row(const ComponentRow& row, std::string_view tag_name) {
  ComponentSpec spec;
  spec.key = expand_key(row.key, tag_name);
  spec.label = std::string(row.label);
  spec.format = std::string(row.format);
  spec.pattern = std::string(row.pattern);
  spec.choices.reserve(row.choices.size());
  for (const ChoiceRow& choice : row.choices) {
    spec.choices.push_back(Choice{std::string(choice.value), std::string(choice.label)});
  }
  spec.required = row.required;
  spec.source = row.source;
  spec.break_before = row.break_before;
  spec.width = row.width;
  spec.role = row.role;
  return spec;
}

// One line of a narrative field: the first line carries the field's label and its number, the
// later ones read "Line n".
void line_components(std::vector<ComponentSpec>& out, std::string_view key_prefix, int n,
                     std::string_view label, std::string_view format, std::string_view pattern,
                     std::uint8_t width) {
  ComponentSpec spec;
  spec.key = fmt::format("{}{}", key_prefix, n);
  spec.label = n == 1 ? fmt::format("{} {}", label, n) : fmt::format("Line {}", n);
  spec.format = std::string(format);
  spec.pattern = std::string(pattern);
  spec.required = false;
  spec.source = Source::Data;
  spec.break_before = true;
  spec.width = width;
  spec.role = Role::Narrative;
  out.push_back(std::move(spec));
}

void narrative_components(std::vector<ComponentSpec>& out, const NarrativeRow& row) {
  // Inclusive bound: n runs 1 to 6, giving exactly kNarrativeLines components per narrative tag.
  for (int n = 1; n <= kNarrativeLines; ++n) {
    line_components(out, row.key_prefix, n, kNarrativeLabel, row.format, row.pattern, row.width);
  }
}

std::vector<ComponentSpec> components_of(Tag tag) {
  std::vector<ComponentSpec> out;
  // Narrative tags are answered here and return early, so the component table is never scanned for
  // them.
  for (const NarrativeRow& row : kNarrativeRows) {
    if (row.tag == tag) {
      narrative_components(out, row);
      return out;
    }
  }
  // Every row whose tag set holds the tag is expanded with that tag's name; a tag named by no row
  // gets an empty list.
  const std::string_view name = tag_name(tag);
  for (const ComponentRow& row : kComponentRows) {
    if (holds(row.tags, tag)) out.push_back(component_from_row(row, name));
  }
  return out;
}

}  // namespace

TagSpec tag_spec(Tag tag) {
  // Relies on the enum-order check above: the Tag value is the row index.
  const TagRow& row = kTagRows[static_cast<std::size_t>(tag)];
  TagSpec spec;
  spec.tag = row.tag;
  spec.wire = std::string(row.wire);
  spec.name = std::string(row.name);
  spec.format = std::string(row.format);
  spec.per_row = row.per_row;
  // Built anew on each call; tag_catalogue holds the shared copy.
  spec.components = components_of(tag);
  return spec;
}

// Header rows reuse component_from_row through a temporary row with no tag set and no tag name;
// Block2Input rows are skipped, so only ReceiverAddress is dropped and 14 specs remain, in table
// order.
std::vector<ComponentSpec> header_field_specs() {
  std::vector<ComponentSpec> out;
  out.reserve(kHeaderRows.size());
  for (const HeaderRow& row : kHeaderRows) {
    // Input-only fields have no place in the output form of block 2, which is the form these specs
    // describe.
    if (row.block == HeaderBlock::Block2Input) continue;
    out.push_back(component_from_row(
        ComponentRow{0, row.key, row.label, row.format, row.pattern, row.required, Source::Data,
                     row.break_before, row.width, row.role, row.choices},
        {}));
  }
  return out;
}

// Linear search returning the first row with an exact, case-sensitive key match; unknown keys
// yield nullptr.
const HeaderRow* header_row(std::string_view key) {
  for (const HeaderRow& row : kHeaderRows) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

const TagSpec& tag_catalogue(Tag tag) {
  // Built on the first call by the lambda; C++ makes this static initialisation thread-safe, and
  // the array lives until program exit, so returned references and views into its strings stay
  // valid.
  static const std::array<TagSpec, kTagCount> specs = [] {
    std::array<TagSpec, kTagCount> built;
    for (std::size_t i = 0; i < kTagCount; ++i) built[i] = tag_spec(static_cast<Tag>(i));
    return built;
  }();
  return specs[static_cast<std::size_t>(tag)];
}

std::string_view component_key(Tag tag, Role role) { return component_line_key(tag, role, 0); }

std::string_view component_line_key(Tag tag, Role role, std::size_t line) {
  for (const ComponentSpec& component : tag_catalogue(tag).components) {
    if (component.role != role) continue;
    if (line == 0) return component.key;
    --line;
  }
  return {};
}

const std::vector<std::string>& header_field_keys() {
  // Computed once from a fresh header_field_specs, so the keys keep its order and its omission of
  // ReceiverAddress.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    for (const ComponentSpec& spec : header_field_specs()) out.push_back(spec.key);
    return out;
  }();
  return keys;
}

bool is_clearing_code(std::string_view code) {
  // The first choice, "-", stands for an account without a code.
  for (const ChoiceRow& row : std::span(kClearingCodes).subspan(1)) {
    if (row.value == code) return true;
  }
  return false;
}

std::string_view source_name(Source source) {
  // Any value other than History reads as "data".
  return source == Source::History ? "history" : "data";
}

std::string_view role_name(Role role) {
  // Every Role enumerator has a case; the return after the switch is reached only by a value
  // outside the enumeration.
  switch (role) {
    case Role::Reference: return "reference";
    case Role::ServicerReference: return "servicerReference";
    case Role::Account: return "account";
    case Role::StatementNumber: return "statementNumber";
    case Role::SequenceNumber: return "sequenceNumber";
    case Role::Mark: return "mark";
    case Role::Date: return "date";
    case Role::MonthDay: return "monthDay";
    case Role::Time: return "time";
    case Role::UtcSign: return "utcSign";
    case Role::UtcOffset: return "utcOffset";
    case Role::Currency: return "currency";
    case Role::Amount: return "amount";
    case Role::EntryCount: return "entryCount";
    case Role::Bic: return "bic";
    case Role::PartyCode: return "partyCode";
    case Role::Clearing: return "clearing";
    case Role::PartyIdentifier: return "partyIdentifier";
    case Role::NameAddress: return "nameAddress";
    case Role::FundsCode: return "fundsCode";
    case Role::TransactionType: return "transactionType";
    case Role::Details: return "details";
    case Role::Narrative: return "narrative";
    case Role::Choice: return "choice";
    case Role::Digits: return "digits";
    case Role::Terminal: return "terminal";
    case Role::Address: return "address";
  }
  return "narrative";
}

}  // namespace quorvane::standard
