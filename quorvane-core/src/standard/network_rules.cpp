// Each rule reads the components it needs through small readers over the components validation
// gathered, and stays silent when one is absent or unreadable; a statement checks nothing it
// cannot read. Sums are exact and checked: a sum out of range silences its rule instead of
// reporting a wrong figure.
#include "standard/network_rules.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "standard/amount.hpp"
#include "standard/components.hpp"
#include "standard/datefmt.hpp"
#include "standard/message_types.hpp"
#include "standard/spec.hpp"
#include "support/decimal.hpp"
#include "support/text.hpp"

namespace quorvane::standard {

namespace {

using support::Decimal;
using Date = std::chrono::year_month_day;
using Tags = std::span<const std::optional<TagOccurrence>>;

// ---- Component readers -----------------------------------------------------------------------
// The rules read a component by tag, role and occurrence from the views that validation gathered
// while splitting.

// The slots of a tag's components that the rules read, in slot order, with their roles.
struct RuleSlotTable {
  // slots[t] holds, in ascending order, the indices into component_keys for tag t of the
  // components some rule reads; it is empty when no rule reads the tag.
  std::array<std::vector<std::size_t>, kTagCount> slots;
  // This runs parallel to slots: roles[t][k] is the role of slot slots[t][k].
  std::array<std::vector<Role>, kTagCount> roles;
};

const RuleSlotTable& rule_slot_table();
bool is_rule_read(Tag tag, Role role);

// The gathered views, found by tag and occurrence through an index built once per message.
class ComponentSource {
 public:
  // Only a reference to components is kept, so the source must not outlive them; tags is read here
  // and not kept.
  ComponentSource(Tags tags, const RuleComponents& components) : components_(components) {
    // Occurrence n of a tag sits at offsets_[tag] + n; a later stored field of the same tag and
    // occurrence replaces an earlier one, as writing its keys into a map would.
    // Only tags with components the rules read are indexed.
    const RuleSlotTable& table = rule_slot_table();
    // ends[t] is one past the highest occurrence of tag t. Occurrences 0 and 2 reserve three
    // entries, and occurrence 1 stays kNone.
    std::array<std::uint32_t, kTagCount> ends{};
    for (const auto& pair : tags) {
      if (!pair) continue;
      const auto t = static_cast<std::size_t>(pair->tag);
      if (!table.slots[t].empty()) ends[t] = std::max(ends[t], pair->occurrence + 1);
    }
    std::uint32_t total = 0;
    // offsets_ are running sums of ends: ends of 2 for one tag and 3 for the next give offsets 0
    // and 2 and a total of 5.
    for (std::size_t t = 0; t < kTagCount; ++t) {
      offsets_[t] = total;
      total += ends[t];
    }
    counts_ = ends;
    index_.assign(total, RuleComponents::kNone);
    // The loop is bounded by both sizes, so fields past the end of components.first stay
    // unindexed.
    for (std::size_t i = 0; i < tags.size() && i < components.first.size(); ++i) {
      if (!tags[i] || components.first[i] == RuleComponents::kNone ||
          table.slots[static_cast<std::size_t>(tags[i]->tag)].empty()) {
        continue;
      }
      index_[offsets_[static_cast<std::size_t>(tags[i]->tag)] + tags[i]->occurrence] =
          static_cast<std::uint32_t>(i);
    }
  }

  std::optional<std::string_view> find(Tag tag, Role role, unsigned occurrence) const {
    const auto t = static_cast<std::size_t>(tag);
    const std::vector<Role>& roles = rule_slot_table().roles[t];
    // A rule that reads a component missing from kRuleReads would fall silent here.
    assert(is_rule_read(tag, role));
    // A tag that is not indexed has a count of 0, so every occurrence of it reads as absent.
    if (occurrence >= counts_[t]) return std::nullopt;
    const std::uint32_t field = index_[offsets_[t] + occurrence];
    if (field == RuleComponents::kNone) return std::nullopt;
    // The k-th slice after first[field] belongs to the k-th read slot, so roles are matched by
    // position k. The first slot with the asked role answers.
    for (std::size_t k = 0; k < roles.size(); ++k) {
      if (roles[k] != role) continue;
      const RuleComponents::Slice slice = components_.slices[components_.first[field] + k];
      // kWide in the length marks a component kept in wide, with offset as its index there.
      // Otherwise offset and length select a substring of the field's value.
      if ((slice.length & RuleComponents::kWide) != 0) return components_.wide[slice.offset];
      return std::string_view(components_.fields[field].value).substr(slice.offset, slice.length);
    }
    return std::nullopt;
  }

 private:
  const RuleComponents& components_;
  std::array<std::uint32_t, kTagCount> offsets_{};
  std::array<std::uint32_t, kTagCount> counts_{};
  std::vector<std::uint32_t> index_;
};

// Absent and empty components both give "", so callers cannot tell them apart; a 34F without a
// mark reads as "".
std::string component_or_empty(const ComponentSource& values, Tag tag, Role role,
                               unsigned occurrence) {
  return std::string(values.find(tag, role, occurrence).value_or(std::string_view()));
}

// The result is none when the amount component is missing or parse_amount gives none.
std::optional<Decimal> amount_component(const ComponentSource& values, Tag tag,
                                        unsigned occurrence) {
  const std::optional<std::string_view> text = values.find(tag, Role::Amount, occurrence);
  if (!text) return std::nullopt;
  return parse_amount(*text);
}

struct StatementLine {
  unsigned occurrence = 0;
  Decimal amount;  // signed by the line's D/C mark
};

// Calls `visit` with each readable statement line, in field order. Credits are "C" and "RD" (a
// reversed debit); every other mark counts as a debit.
template <typename Visit>
void for_each_statement_line(Tags tags, const ComponentSource& values, Visit visit) {
  // Lines without a readable mark or amount are skipped; visit returns false to stop the walk.
  for (const auto& pair : tags) {
    if (!pair || pair->tag != Tag::T61) continue;
    const std::optional<std::string_view> mark =
        values.find(Tag::T61, Role::Mark, pair->occurrence);
    if (!mark) continue;
    const std::optional<Decimal> amount = amount_component(values, Tag::T61, pair->occurrence);
    if (!amount) continue;
    // "D" with 30 gives −30, while "RD" with 30 gives +30.
    const bool credit = *mark == "C" || *mark == "RD";
    if (!visit(StatementLine{pair->occurrence, credit ? *amount : amount->negated()})) return;
  }
}

std::vector<StatementLine> signed_line_amounts(Tags tags, const ComponentSource& values) {
  std::vector<StatementLine> lines;
  // The number of 61 fields is an upper bound, since unreadable lines are dropped.
  lines.reserve(static_cast<std::size_t>(
      std::ranges::count_if(tags, [](const auto& pair) { return pair && pair->tag == Tag::T61; })));
  for_each_statement_line(tags, values, [&](const StatementLine& line) {
    lines.push_back(line);
    return true;
  });
  return lines;
}

// The sum of the signed statement lines, added in field order; none once a partial sum leaves
// the decimal range, which says nothing about the statement.
std::optional<Decimal> sum_of_lines(Tags tags, const ComponentSource& values) {
  // On overflow the lambda clears sum and returns false, which ends the walk before any later line
  // is added to an empty optional.
  std::optional<Decimal> sum = Decimal();
  for_each_statement_line(tags, values, [&](const StatementLine& line) {
    auto next = sum->add(line.amount);
    if (!next) {
      sum.reset();
      return false;
    }
    sum = *next;
    return true;
  });
  return sum;
}

struct BalanceReading {
  Decimal amount;  // negative when marked "D"
  std::optional<Date> date;
};

// Only occurrence 0 is read, and amount, mark and date must all be present. A date that
// parse_yymmdd rejects still yields a reading, with no date.
std::optional<BalanceReading> read_balance_field(const ComponentSource& values, Tag tag) {
  const std::optional<Decimal> amount = amount_component(values, tag, 0);
  if (!amount) return std::nullopt;
  const auto mark = values.find(tag, Role::Mark, 0);
  const auto date = values.find(tag, Role::Date, 0);
  if (!mark || !date) return std::nullopt;
  // "D" with 500 gives −500; any other mark keeps the sign.
  return BalanceReading{*mark == "D" ? amount->negated() : *amount, parse_yymmdd(*date)};
}

// ---- Helpers -----------------------------------------------------------------------------------

bool has_tag(Tags tags, Tag tag) {
  return std::ranges::any_of(tags, [tag](const auto& pair) { return pair && pair->tag == tag; });
}

// `first` when the message has a field with that tag, else `second` when it has one.
std::optional<Tag> first_present(Tags tags, Tag first, Tag second) {
  // When both are present the first one named wins, so 60F is read even if 60M is also there.
  if (has_tag(tags, first)) return first;
  if (has_tag(tags, second)) return second;
  return std::nullopt;
}

std::size_t count_tag(Tags tags, Tag tag) {
  return static_cast<std::size_t>(
      std::ranges::count_if(tags, [tag](const auto& pair) { return pair && pair->tag == tag; }));
}

// An optional "+" and one or more ASCII digits that fit in 64 bits.
std::optional<std::uint64_t> read_entry_count(std::string_view text) {
  // Only one leading "+" is removed: "+12" gives 12, while "+", "++12" and "-1" give none.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, support::is_ascii_digit)) {
    return std::nullopt;
  }
  std::uint64_t number = 0;
  // Every byte is already a digit, so from_chars fails here only on a number above the 64-bit
  // maximum, which gives none.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// ---- Currency consistency ----------------------------------------------------------------------

// The tags whose currencies must agree.
std::span<const Tag> currency_tags(MessageType type) {
  // MT940 compares balances and forward balances, and MT942 compares floor limits and entry
  // totals. MT900 and MT910 get an empty span, which turns the check off.
  static constexpr Tag kStatement940[] = {Tag::T60F, Tag::T60M, Tag::T62F,
                                          Tag::T62M, Tag::T64,  Tag::T65};
  static constexpr Tag kInterim942[] = {Tag::T34F, Tag::T90D, Tag::T90C};
  static constexpr Tag kStatement950[] = {Tag::T60F, Tag::T60M, Tag::T62F, Tag::T62M, Tag::T64};
  switch (type) {
    case MessageType::MT940:
      return kStatement940;
    case MessageType::MT942:
      return kInterim942;
    case MessageType::MT950:
      return kStatement950;
    case MessageType::MT900:
    case MessageType::MT910:
      break;
  }
  return {};
}

void check_currencies(MessageType type, Tags tags, const ComponentSource& values,
                      std::vector<Issue>& issues) {
  const std::span<const Tag> fields = currency_tags(type);
  if (fields.empty()) return;
  const std::string_view label = type == MessageType::MT940 ? "C2" : "C1";

  struct Entry {
    std::string_view tag;
    std::string currency;
  };
  std::optional<Entry> reference;
  // The first listed field with a three-letter currency becomes the reference, and every later one
  // is compared with it. 60F in EUR followed by 62F in USD reports 62F against 60F; a missing or
  // malformed currency is skipped.
  for (const auto& pair : tags) {
    if (!pair) continue;
    if (std::ranges::find(fields, pair->tag) == fields.end()) continue;
    std::string currency = component_or_empty(values, pair->tag, Role::Currency, pair->occurrence);
    if (currency.size() != 3) continue;
    const std::string_view tag = tag_wire_name(pair->tag);
    if (!reference) {
      reference = Entry{tag, std::move(currency)};
      continue;
    }
    // Currencies that agree in their country letters (EUR and EUX) are taken as one.
    if (currency.compare(0, 2, reference->currency, 0, 2) != 0) {
      push_issue(issues, Severity::Error, std::nullopt, tag, "", "C27",
                 fmt::format("network rule {}: currency {} in {} differs from {} in {}", label,
                             currency, tag, reference->currency, reference->tag));
    }
  }
}

// ---- Placement of field 86 ---------------------------------------------------------------------

void check_field_86_placement(MessageType type, Tags tags, std::vector<Issue>& issues) {
  // Only T86 fields before the last position are reported, each with its own index, and a T86 in
  // last position passes. The empty check keeps size() - 1 from wrapping round.
  if (type != MessageType::MT940 && type != MessageType::MT942) return;
  if (tags.empty()) return;
  const std::string_view label = type == MessageType::MT940 ? "C1" : "C3";
  const std::size_t last = tags.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    if (tags[i] && tags[i]->tag == Tag::T86) {
      push_issue(issues, Severity::Error, i, "86", "", "C24",
                 fmt::format("network rule {}: field 86 must follow a 61, or be the last field "
                             "of the message",
                             label));
    }
  }
}

// ---- D/C marks of 34F --------------------------------------------------------------------------

void check_floor_limit_marks(Tags tags, const ComponentSource& values, std::vector<Issue>& issues) {
  // Three or more 34F fields get no issue from this check.
  const std::size_t count = count_tag(tags, Tag::T34F);
  if (count == 1) {
    if (!component_or_empty(values, Tag::T34F, Role::Mark, 0).empty()) {
      push_issue(issues, Severity::Error, std::nullopt, "34F", "", "C23",
                 "network rule C2: with one field 34F the D/C mark must not be used");
    }
  } else if (count == 2) {
    // The first 34F by occurrence must be D and the second C; an absent mark reads as "" and
    // fails.
    if (component_or_empty(values, Tag::T34F, Role::Mark, 0) != "D" ||
        component_or_empty(values, Tag::T34F, Role::Mark, 1) != "C") {
      push_issue(issues, Severity::Error, std::nullopt, "34F", "", "C23",
                 "network rule C2: with two fields 34F the first must be D and the second C");
    }
  }
}

// ---- Balances ----------------------------------------------------------------------------------

void check_balances(Tags tags, const ComponentSource& values, std::vector<Issue>& issues) {
  // These checks run only when both balances can be read. Opening C 1000, lines C 200 and D 50,
  // and closing C 1150 pass, while a closing of C 1100 gets the warning.
  const std::optional<Tag> opening_tag = first_present(tags, Tag::T60F, Tag::T60M);
  const std::optional<Tag> closing_tag = first_present(tags, Tag::T62F, Tag::T62M);
  if (!opening_tag || !closing_tag) return;
  const std::optional<BalanceReading> opening = read_balance_field(values, *opening_tag);
  const std::optional<BalanceReading> closing = read_balance_field(values, *closing_tag);
  if (!opening || !closing) return;
  const std::string_view closing_name = tag_name(*closing_tag);

  // 5a
  const std::optional<Decimal> sum = sum_of_lines(tags, values);
  if (sum) {
    // If opening plus sum overflows, computed stays empty and no issue is reported.
    if (auto computed = opening->amount.add(*sum); computed && *computed != closing->amount) {
      push_issue(issues, Severity::Warning, std::nullopt, closing_name, "", "",
                 fmt::format("opening balance {} plus the statement lines ({}) is {}, but the "
                             "closing balance is {}",
                             opening->amount.to_string(), sum->to_string(), computed->to_string(),
                             closing->amount.to_string()));
    }
  }

  // 5b
  if (opening->date && closing->date && *closing->date < *opening->date) {
    push_issue(issues, Severity::Warning, std::nullopt, closing_name, "", "",
               "the closing balance is dated before the opening balance");
  }

  // 5c
  if (!closing->date) return;
  const std::size_t forward = count_tag(tags, Tag::T65);
  // Forward balances are read as occurrences 0 to count − 1. An unreadable date is skipped, and a
  // date equal to the closing date also warns.
  for (std::size_t k = 0; k < forward; ++k) {
    const auto text = values.find(Tag::T65, Role::Date, static_cast<unsigned>(k));
    if (!text) continue;
    const std::optional<Date> date = parse_yymmdd(*text);
    if (date && *date <= *closing->date) {
      push_issue(issues, Severity::Warning, std::nullopt, "65", "", "",
                 "a forward available balance should be dated after the closing balance");
    }
  }
}

// ---- Entry totals ------------------------------------------------------------------------------

void check_entry_totals(Tags tags, const ComponentSource& values,
                        const std::vector<StatementLine>& lines, Tag tag,
                        std::vector<Issue>& issues) {
  if (!has_tag(tags, tag)) return;
  // 90D takes lines with a negative signed amount and 90C takes all other lines; amounts are added
  // as magnitudes.
  const bool debit = tag == Tag::T90D;
  std::uint64_t count = 0;
  Decimal total;
  for (const StatementLine& line : lines) {
    if (line.amount.is_sign_negative() != debit) continue;
    auto next = total.add(line.amount.abs());
    if (!next) return;  // out of range: the totals cannot be compared
    total = *next;
    ++count;
  }
  const std::string_view name = tag_name(tag);
  const std::string number_text = component_or_empty(values, tag, Role::EntryCount, 0);
  const std::optional<std::uint64_t> number = read_entry_count(number_text);
  const std::optional<Decimal> sum = amount_component(values, tag, 0);
  // The count and the sum must both read and match: debit lines of 10, 20 and 30 pass only with a
  // 90D of 3 entries totalling 60. An unreadable count or sum always warns.
  if (number && *number == count && sum && *sum == total) return;
  push_issue(issues, Severity::Warning, std::nullopt, name, "", "",
             fmt::format("{} reports {} entries totalling {}, the statement lines have {} "
                         "totalling {}",
                         name, number_text, sum ? sum->to_string() : std::string(), count,
                         total.to_string()));
}

// ---- Floor limits ------------------------------------------------------------------------------

void check_floor_limits(Tags tags, const ComponentSource& values,
                        const std::vector<StatementLine>& lines, std::vector<Issue>& issues) {
  struct Limit {
    std::string mark;
    Decimal amount;
  };
  std::vector<Limit> limits;
  const std::size_t count = count_tag(tags, Tag::T34F);
  // 34F fields without a readable amount are dropped, so a limit's place in limits may differ from
  // its occurrence.
  for (std::size_t k = 0; k < count; ++k) {
    const auto occurrence = static_cast<unsigned>(k);
    if (auto amount = amount_component(values, Tag::T34F, occurrence)) {
      limits.push_back({component_or_empty(values, Tag::T34F, Role::Mark, occurrence), *amount});
    }
  }
  if (limits.empty()) return;
  for (const StatementLine& line : lines) {
    const bool debit = line.amount.is_sign_negative();
    // The first fitting limit in field order applies: debit lines take a D or unmarked limit, and
    // credit lines take any limit not marked D. With one unmarked 34F of 100, a line of 50 warns
    // and a line of exactly 100 does not.
    const auto limit = std::ranges::find_if(limits, [debit](const Limit& l) {
      return debit ? l.mark == "D" || l.mark.empty() : l.mark != "D";
    });
    if (limit == limits.end()) continue;
    const Decimal magnitude = line.amount.abs();
    if (magnitude < limit->amount) {
      // occurrence counts from 0, so the text numbers lines from 1.
      push_issue(issues, Severity::Warning, std::nullopt, "61", "", "",
                 fmt::format("statement line {} ({}) is below the floor limit {} in 34F",
                             static_cast<std::uint64_t>(line.occurrence) + 1, magnitude.to_string(),
                             limit->amount.to_string()));
    }
  }
}

// ---- Ordering party and zero amounts ------------------------------------------------------------

void check_ordering_party(Tags tags, std::vector<Issue>& issues) {
  if (has_tag(tags, Tag::T50A) || has_tag(tags, Tag::T50K) || has_tag(tags, Tag::T52A) ||
      has_tag(tags, Tag::T52D)) {
    return;
  }
  push_issue(issues, Severity::Error, std::nullopt, "50a", "", "C06",
             "network rule C1: an MT910 must have field 50a (ordering customer) or field 52a "
             "(ordering institution)");
}

void check_zero_amount(const ComponentSource& values, std::vector<Issue>& issues) {
  const std::optional<Decimal> amount = amount_component(values, Tag::T32A, 0);
  // Only the first 32A is read, and an unreadable amount gives no issue.
  if (amount && amount->is_zero()) {
    push_issue(issues, Severity::Warning, std::nullopt, "32A", "", "", "the amount is zero");
  }
}

// Every component the readers above are asked for: a group of tags and the roles read of each.
constexpr std::uint32_t tag_bits(std::initializer_list<Tag> tags) {
  // Each value sets bit 1 << value, so every Tag and Role used must be below 32; the 25 tags fit.
  std::uint32_t bits = 0;
  for (const Tag tag : tags) bits |= 1U << static_cast<unsigned>(tag);
  return bits;
}

constexpr std::uint32_t role_bits(std::initializer_list<Role> roles) {
  std::uint32_t bits = 0;
  for (const Role role : roles) bits |= 1U << static_cast<unsigned>(role);
  return bits;
}

struct RuleRead {
  std::uint32_t tags;
  std::uint32_t roles;
};

// Each row lets any of its tags be read with any of its roles. A pair that a rule asks for and
// that no row covers reads as absent in find.
constexpr RuleRead kRuleReads[] = {
    {tag_bits({Tag::T32A}), role_bits({Role::Amount})},
    {tag_bits({Tag::T34F}), role_bits({Role::Currency, Role::Mark, Role::Amount})},
    {tag_bits({Tag::T60F, Tag::T60M, Tag::T62F, Tag::T62M}),
     role_bits({Role::Mark, Role::Date, Role::Currency, Role::Amount})},
    {tag_bits({Tag::T61}), role_bits({Role::Mark, Role::Amount})},
    {tag_bits({Tag::T64}), role_bits({Role::Currency})},
    {tag_bits({Tag::T65}), role_bits({Role::Date, Role::Currency})},
    {tag_bits({Tag::T90D, Tag::T90C}), role_bits({Role::EntryCount, Role::Currency, Role::Amount})},
};

// Both bits must sit in the same row: 64 with Role::Date is not read, because the only row holding
// 64 lists just Currency.
bool is_rule_read(Tag tag, Role role) {
  return std::ranges::any_of(kRuleReads, [&](const RuleRead& read) {
    return (read.tags & tag_bits({tag})) != 0 && (read.roles & role_bits({role})) != 0;
  });
}

const RuleSlotTable& rule_slot_table() {
  // For each tag, each catalogue component whose role is read and whose key appears in
  // component_keys(tag) contributes that key's index as a slot; components with other keys are
  // dropped.
  static const RuleSlotTable table = [] {
    RuleSlotTable built;
    for (std::size_t t = 0; t < kTagCount; ++t) {
      const Tag tag = static_cast<Tag>(t);
      const std::span<const std::string> keys = component_keys(tag);
      for (const ComponentSpec& component : tag_catalogue(tag).components) {
        if (!is_rule_read(tag, component.role)) continue;
        const auto slot = std::ranges::find(keys, component.key);
        if (slot == keys.end()) continue;
        built.slots[t].push_back(static_cast<std::size_t>(slot - keys.begin()));
        built.roles[t].push_back(component.role);
      }
      // Slot order, as the gathered slices are kept.
      std::vector<std::size_t> order(built.slots[t].size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::ranges::sort(order, {}, [&](std::size_t i) { return built.slots[t][i]; });
      std::vector<std::size_t> slots;
      std::vector<Role> roles;
      for (const std::size_t i : order) {
        slots.push_back(built.slots[t][i]);
        roles.push_back(built.roles[t][i]);
      }
      built.slots[t] = std::move(slots);
      built.roles[t] = std::move(roles);
    }
    return built;
  }();
  return table;
}

void run_rules(MessageType type, Tags tags, const ComponentSource& values,
               std::vector<Issue>& issues) {
  // Issues appear in the order of these calls; the first two return early for types they do not
  // cover.
  check_currencies(type, tags, values, issues);
  check_field_86_placement(type, tags, issues);
  if (type == MessageType::MT942) check_floor_limit_marks(tags, values, issues);

  switch (type) {
    case MessageType::MT940:
    case MessageType::MT950:
      check_balances(tags, values, issues);
      break;
    case MessageType::MT942: {
      // The signed lines are computed once and shared by the three MT942 checks.
      const std::vector<StatementLine> lines = signed_line_amounts(tags, values);
      check_entry_totals(tags, values, lines, Tag::T90D, issues);
      check_entry_totals(tags, values, lines, Tag::T90C, issues);
      check_floor_limits(tags, values, lines, issues);
      break;
    }
    case MessageType::MT910:
      check_ordering_party(tags, issues);
      check_zero_amount(values, issues);
      break;
    case MessageType::MT900:
      check_zero_amount(values, issues);
      break;
  }
}

}  // namespace

// Each call appends one slice, so the calls for a field must follow network_rule_slots for find to
// pair slice k with read slot k. An empty component becomes {0, 0}, which find reads as an empty
// substring.
void keep_rule_component(RuleComponents& components, std::string_view value,
                         std::string_view component) {
  if (component.empty()) {
    components.slices.push_back({0, 0});
    return;
  }
  // std::less gives a total order over pointers, whereas the built-in < on pointers into unrelated
  // buffers has an unspecified result.
  const std::less<const char*> before;
  const bool inside = !before(component.data(), value.data()) &&
                      !before(value.data() + value.size(), component.data() + component.size());
  // A component inside value is kept as offset and length, so "EUR" starting 7 bytes in becomes
  // {7, 3}. A component outside value, or one whose length reaches kWide, goes to wide instead.
  if (inside) {
    const auto offset = static_cast<std::size_t>(component.data() - value.data());
    if (offset <= UINT32_MAX && component.size() < RuleComponents::kWide) {
      components.slices.push_back(
          {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(component.size())});
      return;
    }
  }
  components.slices.push_back(
      {static_cast<std::uint32_t>(components.wide.size()), RuleComponents::kWide});
  components.wide.push_back(component);
}

// These are the slots whose slices find expects, in ascending order, after first[field].
std::span<const std::size_t> network_rule_slots(Tag tag) {
  return rule_slot_table().slots[static_cast<std::size_t>(tag)];
}

void network_rule_issues(MessageType type, std::span<const std::optional<TagOccurrence>> tags,
                         const RuleComponents& components, std::vector<Issue>& issues) {
  // The ComponentSource is a temporary that lives until run_rules returns, so its index is built
  // once per message.
  run_rules(type, tags, ComponentSource(tags, components), issues);
}

}  // namespace quorvane::standard
