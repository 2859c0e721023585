// Validation runs as a fixed sequence of steps that all push into one list, which is sorted
// stably at the end: the push order is what orders findings of equal severity and position, so
// the steps and the checks inside each step keep one fixed order. Everything that does not
// depend on the message (the component checks of each tag with their compiled patterns) is
// built once per process and shared read-only; a message costs time linear in its length.
#include "standard/validate.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <forward_list>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <re2/re2.h>

#include "standard/amount.hpp"
#include "standard/charset.hpp"
#include "standard/component_pattern.hpp"
#include "standard/components.hpp"
#include "standard/datefmt.hpp"
#include "standard/identifiers.hpp"
#include "standard/message_types.hpp"
#include "standard/spec.hpp"
#include "support/text.hpp"

namespace quorvane::standard {

namespace {

using Date = std::chrono::year_month_day;

// ---- Tables built once ---------------------------------------------------------------------------

// The three-letter codes accepted after N or F in the transaction type of a statement line.
constexpr std::array<std::string_view, 58> kIdentificationCodes = {
    "BNK", "BOE", "BRF", "CAR", "CAS", "CHG", "CHK", "CLR", "CMI", "CMN", "CMP", "CMS",
    "CMT", "CMZ", "COL", "COM", "COR", "CPN", "DCR", "DDT", "DIS", "DIV", "EQA", "EXT",
    "FEX", "INT", "LBX", "LDP", "MAR", "MAT", "MGT", "MSC", "NWI", "ODC", "OPT", "PCH",
    "POP", "PRN", "REC", "RED", "RIG", "RTI", "SAL", "SEC", "SLE", "STO", "STP", "SUB",
    "SWP", "TAX", "TCK", "TCM", "TRA", "TRF", "TRN", "UWC", "VDA", "WAR"};
static_assert(std::ranges::is_sorted(kIdentificationCodes));

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// What the component checks read of one component, taken once from its specification.
struct ComponentCheck {
  std::string key;
  // Where a split of the tag leaves this component (see component_keys); none: never stored.
  std::optional<std::size_t> slot;
  std::string label;  // lower case, as the messages quote it
  std::string format;
  const CompiledPattern* pattern = nullptr;  // none: the component is not checked
  bool required = false;
  bool is_date = false;        // a calendar date
  bool is_entry_date = false;  // MMDD of a leap year
  bool is_currency = false;    // an ISO 4217 code
  bool is_amount = false;      // at most 15 characters
  bool is_bic = false;         // a well-formed BIC in an ISO 3166 country
};

struct TagChecks {
  std::string wire;
  std::string format;
  std::vector<ComponentCheck> components;
  // The first currency and the first amount component, whose decimal places are checked
  // against the currency.
  std::optional<std::size_t> currency;
  std::optional<std::size_t> amount;
};

std::optional<std::size_t> component_slot(Tag tag, std::string_view key) {
  const std::span<const std::string> keys = component_keys(tag);
  const auto found = std::ranges::find(keys, key);
  if (found == keys.end()) return std::nullopt;
  return static_cast<std::size_t>(found - keys.begin());
}

std::size_t tag_index(Tag tag) { return static_cast<std::size_t>(tag); }

// The component checks of every tag and the matchers of the patterns they use, keyed by pattern
// text so that a pattern shared by many components is compiled once. Immutable after
// construction.
class CheckTables {
 public:
  CheckTables() {
    for (std::size_t i = 0; i < kTagCount; ++i) {
      const Tag tag = static_cast<Tag>(i);
      const TagSpec& spec = tag_catalogue(tag);
      TagChecks& checks = tags_[i];
      checks.wire = spec.wire;
      checks.format = spec.format;
      for (const ComponentSpec& component : spec.components) {
        ComponentCheck check;
        check.key = component.key;
        check.slot = component_slot(tag, component.key);
        check.label = ascii_lower(component.label);
        check.format = component.format;
        check.pattern = component.pattern.empty() ? nullptr : compile_pattern(component.pattern);
        check.required = component.required;
        check.is_date = component.role == Role::Date;
        check.is_entry_date = component.role == Role::MonthDay;
        check.is_currency = component.role == Role::Currency;
        check.is_amount = component.role == Role::Amount;
        check.is_bic = component.role == Role::Bic;
        if (check.is_currency && !checks.currency) checks.currency = checks.components.size();
        if (check.is_amount && !checks.amount) checks.amount = checks.components.size();
        checks.components.push_back(std::move(check));
      }
    }
    RE2::Options options;
    options.set_log_errors(false);
    code_72_ = std::make_unique<RE2>("^/[A-Za-z0-9]{1,8}/", options);
  }

  const TagChecks& tag(Tag tag) const { return tags_[tag_index(tag)]; }
  const RE2& code_72() const { return *code_72_; }

 private:
  const CompiledPattern* compile_pattern(const std::string& pattern) {
    auto found = patterns_.find(pattern);
    if (found == patterns_.end()) {
      // A pattern that does not compile would reject every value; leave such a component
      // unchecked rather than report findings the user cannot act on.
      std::unique_ptr<CompiledPattern> compiled;
      if (auto matcher = compile_component_pattern(pattern)) {
        compiled = std::make_unique<CompiledPattern>(std::move(*matcher));
      }
      found = patterns_.emplace(pattern, std::move(compiled)).first;
    }
    return found->second.get();
  }

  std::map<std::string, std::unique_ptr<CompiledPattern>, std::less<>> patterns_;
  std::array<TagChecks, kTagCount> tags_;
  std::unique_ptr<RE2> code_72_;
};

const CheckTables& check_tables() {
  static const CheckTables tables;
  return tables;
}

bool matches(const RE2* re, std::string_view text) {
  return re != nullptr && re->Match(text, 0, text.size(), RE2::UNANCHORED, nullptr, 0);
}

// ---- Small readers -------------------------------------------------------------------------------

using support::is_ascii_digit;
using support::is_ascii_upper;

bool is_digits(std::string_view text, std::size_t count) {
  return text.size() == count && std::ranges::all_of(text, is_ascii_digit);
}

int two_digits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// HHMM from 0000 to 2359.
bool is_time(std::string_view text) {
  return is_digits(text, 4) && two_digits(text, 0) <= 23 && two_digits(text, 2) <= 59;
}

// MMDD naming a day of a leap year, so "0229" passes.
bool is_month_day(std::string_view text) {
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!is_digits(text, 4)) return false;
  const int month = two_digits(text, 0);
  const int day = two_digits(text, 2);
  return month >= 1 && month <= 12 && day >= 1 && day <= kDays[month - 1];
}

// Calls `visit(number, line)` for the lines of `text` cut at CR LF, numbered from 1, without
// building a list: a pasted value of any size is walked once.
template <typename Visit>
void for_each_crlf_line(std::string_view text, Visit visit) {
  std::size_t start = 0;
  std::size_t number = 1;
  while (true) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      visit(number, text.substr(start));
      return;
    }
    visit(number, text.substr(start, end - start));
    start = end + 2;
    ++number;
  }
}

// Reads the components of one split field. The field's own checks read only its own
// components, so they are read from the split's views, not from a map under occurrence keys;
// a component the split does not store reads as the empty text, as a missing key would.
class ComponentReader {
 public:
  explicit ComponentReader(const ComponentSplit& split) : split_(split) {}

  std::string_view get(const ComponentCheck& check) const {
    return check.slot ? split_.components[*check.slot] : std::string_view();
  }
  std::string_view get(std::optional<std::size_t> slot) const {
    return slot ? split_.components[*slot] : std::string_view();
  }

 private:
  const ComponentSplit& split_;
};

// ---- Header ------------------------------------------------------------------------------------

// The reason a logical terminal address is not valid; none when it is.
std::optional<std::string> terminal_problem(std::string_view value) {
  if (value.size() != 12) {
    return fmt::format("a logical terminal address has 12 characters, \"{}\" has {}", value,
                       value.size());
  }
  std::string bic(value.substr(0, 8));
  bic += value.substr(9, 3);
  if (auto problem = check_bic(bic)) return problem;
  if (!is_ascii_upper(value[8])) return std::string("the terminal code (character 9) must be a letter A-Z");
  return check_country_code(value.substr(0, 8));
}

// "F, A or L": the non-empty choices of a header field.
std::string choice_list(const HeaderRow& row) {
  std::vector<std::string_view> values;
  for (const ChoiceRow& choice : row.choices) {
    if (!choice.value.empty()) values.push_back(choice.value);
  }
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += i + 1 == values.size() ? " or " : ", ";
    out += values[i];
  }
  return out;
}

// Checks one header field by its role; a date that reads is handed back for the date order.
std::optional<Date> check_header_field(const FinMessage& message, const HeaderRow& row,
                                       std::vector<Issue>& issues) {
  const std::string_view value = message.header.value(row.key);
  const auto error = [&](std::string_view code, std::string text) {
    push_issue(issues, Severity::Error, std::nullopt, row.key, "", code, std::move(text));
  };
  switch (row.role) {
    case Role::Choice:
      if (std::ranges::find(row.choices, value, &ChoiceRow::value) == row.choices.end()) {
        error("", fmt::format("{} must be {}, not \"{}\"", row.finding_name, choice_list(row),
                              value));
      }
      break;
    case Role::Digits:
      if (!is_digits(value, row.output.width)) {
        error("", fmt::format("{} must be {} digits, not \"{}\"", row.finding_name,
                              row.output.width, value));
      } else if (!row.other_than_default.empty() && value != row.default_value) {
        push_issue(issues, Severity::Warning, std::nullopt, row.key, "", "",
                   fmt::format(fmt::runtime(row.other_than_default), value, row.default_value));
      }
      break;
    case Role::Terminal:
      if (auto problem = terminal_problem(value)) {
        error("", fmt::format("{} \"{}\": {}", row.finding_name, value, *problem));
      }
      break;
    case Role::Time:
      if (!is_time(value)) {
        error("T38", fmt::format("{} \"{}\" is not a time (HHMM, 0000-2359)", row.finding_name,
                                 value));
      }
      break;
    case Role::Date: {
      const auto date = parse_yymmdd(value);
      if (!date) {
        error("T50", fmt::format("{} \"{}\" is not a date (YYMMDD)", row.finding_name, value));
      }
      return date;
    }
    default:
      break;
  }
  return std::nullopt;
}

// The header fields that are checked, and below them in the order they are checked
// (HeaderRow::check), which orders their findings.
constexpr std::size_t kCheckedHeaderFields = [] {
  std::size_t count = 0;
  for (const HeaderRow& row : kHeaderRows) count += row.check.order != 0 ? 1 : 0;
  return count;
}();

// Every order from 1 to the count is taken once, so the order below has no gap.
constexpr bool header_check_orders_are_distinct() {
  std::array<bool, kCheckedHeaderFields> taken{};
  for (const HeaderRow& row : kHeaderRows) {
    if (row.check.order == 0) continue;
    if (row.check.order > taken.size() || taken[row.check.order - 1]) return false;
    taken[row.check.order - 1] = true;
  }
  return true;
}
static_assert(header_check_orders_are_distinct());

constexpr std::array<const HeaderRow*, kCheckedHeaderFields> kHeaderCheckOrder = [] {
  std::array<const HeaderRow*, kCheckedHeaderFields> order{};
  for (const HeaderRow& row : kHeaderRows) {
    if (row.check.order != 0) order[row.check.order - 1] = &row;
  }
  return order;
}();

void check_header(const FinMessage& message, std::vector<Issue>& issues) {
  const bool output = message.direction != "I";
  std::optional<Date> mir_date;
  std::optional<Date> output_date;
  for (const HeaderRow* checked : kHeaderCheckOrder) {
    const HeaderRow& row = *checked;
    if (!row.check.input_too && !output) continue;
    const std::optional<Date> date = check_header_field(message, row, issues);
    if (row.key == "MIRDate") mir_date = date;
    if (row.key == "ReceiverOutputDate") output_date = date;
  }
  if (mir_date && output_date && *output_date < *mir_date) {
    push_issue(issues, Severity::Warning, std::nullopt, "ReceiverOutputDate", "", "",
               "the message is delivered before it was sent (output date before MIR date)");
  }
}

// ---- Block-4 text ------------------------------------------------------------------------------

void check_field_text(const FinField& field, std::size_t position, std::vector<Issue>& issues) {
  // One walk over the value finds the first character outside the set and whether any line
  // after the first opens with "-" or ":"; only such a value has its lines walked again to
  // report them.
  const std::string_view value = field.value;
  std::size_t outside = std::string_view::npos;
  bool marked_line = false;
  for (std::size_t i = skip_swift_x_run(value, 0); i < value.size();
       i = skip_swift_x_run(value, i + 1)) {
    if (value[i] == '\r') {
      if (i + 2 < value.size() && value[i + 1] == '\n' &&
          (value[i + 2] == '-' || value[i + 2] == ':')) {
        marked_line = true;
      }
    } else if (outside == std::string_view::npos) {
      outside = i;
    }
  }
  if (outside != std::string_view::npos) {
    // Everything before `outside` is in the set, so the scan from there finds the same character.
    if (auto character = first_outside_swift_x(value.substr(outside))) {
      push_issue(issues, Severity::Error, position, field.tag, "", "",
                 fmt::format("\"{}\" is not in the SWIFT x character set", *character));
    }
  }
  // The first line follows the tag on the same line of FIN text and cannot be misread.
  if (marked_line) {
    for_each_crlf_line(value, [&](std::size_t number, std::string_view line) {
      if (number == 1 || line.empty()) return;
      if (line.front() == '-') {
        push_issue(issues, Severity::Warning, position, field.tag, "", "",
                   fmt::format("line \"{}\" starts with \"-\", which receivers can read as the "
                               "end of block 4",
                               line));
      } else if (line.front() == ':') {
        push_issue(issues, Severity::Error, position, field.tag, "", "",
                   fmt::format("line \"{}\" starts with \":\" and reads as a new field", line));
      }
    });
  }
  if (field.value.empty()) {
    push_issue(issues, Severity::Error, position, field.tag, "", "",
               fmt::format("field {} is empty", field.tag));
  }
}

// ---- Field checks ------------------------------------------------------------------------------

void check_components(const TagChecks& checks, const ComponentReader& reader, std::size_t position,
                      std::vector<Issue>& issues) {
  for (const ComponentCheck& check : checks.components) {
    if (check.pattern == nullptr) continue;
    const std::string_view value = reader.get(check);
    if (value.empty() && !check.required) continue;
    const auto error = [&](std::string_view code, std::string text) {
      push_issue(issues, Severity::Error, position, checks.wire, check.key, code, std::move(text));
    };
    if (!pattern_matches(*check.pattern, value)) {
      error("", value.empty() ? fmt::format("{}: is missing", check.label)
                              : fmt::format("{}: \"{}\" does not match {}", check.label, value,
                                            check.format));
      continue;
    }
    if (check.is_date && !parse_yymmdd(value)) {
      error("T50", fmt::format("{} \"{}\" is not a calendar date", check.label, value));
    }
    if (check.is_entry_date && !value.empty() && !is_month_day(value)) {
      error("T50", fmt::format("entry date \"{}\" is not a calendar date (MMDD)", value));
    }
    if (check.is_currency && !is_currency_code(value)) {
      error("T52", fmt::format("\"{}\" is not an ISO 4217 currency code", value));
    }
    if (check.is_amount && value.size() > 15) {
      error("T43", fmt::format("amount \"{}\" is longer than 15 characters", value));
    }
    if (check.is_bic && !value.empty()) {
      std::optional<std::string> problem = check_bic(value);
      if (!problem) problem = check_country_code(value);
      if (problem) error("", fmt::format("BIC \"{}\": {}", value, *problem));
    }
  }
}

void check_decimals(const TagChecks& checks, const ComponentReader& reader, std::size_t position,
                    std::vector<Issue>& issues) {
  if (!checks.currency || !checks.amount) return;
  const std::string_view currency = reader.get(checks.components[*checks.currency]);
  const ComponentCheck& amount_check = checks.components[*checks.amount];
  const std::string_view amount = reader.get(amount_check);
  const std::size_t comma = amount.find(',');
  if (!is_currency_code(currency) || comma == std::string_view::npos) return;
  const std::size_t decimals = amount.size() - comma - 1;
  const unsigned allowed = minor_units(currency);
  if (decimals > allowed) {
    push_issue(issues, Severity::Error, position, checks.wire, amount_check.key, "C03",
               fmt::format("{} has {} decimals; {} allows {}", amount, decimals, currency, allowed));
  }
}

// The reason a 4-character transaction type of a statement line is wrong; none when it passes.
std::optional<std::string> transaction_type_problem(std::string_view type) {
  const std::string_view code = type.substr(1);
  if (type.front() == 'S') {
    if (std::ranges::all_of(code, is_ascii_digit)) return std::nullopt;
    return std::string("a message type number after S");
  }
  if (std::ranges::binary_search(kIdentificationCodes, code)) return std::nullopt;
  return fmt::format("an identification code after {}", type.front());
}

void check_tag_rules(const FinField& field, TagOccurrence pair, const ComponentReader& reader,
                     std::size_t position, std::vector<Issue>& issues) {
  switch (pair.tag) {
    case Tag::T20:
    case Tag::T21: {
      const std::string_view value = field.value;
      if (!value.empty() && (value.starts_with('/') || value.ends_with('/') ||
                             value.find("//") != std::string_view::npos)) {
        push_issue(issues, Severity::Error, position, field.tag, "", "T26",
                   fmt::format("reference \"{}\" must not start or end with \"/\" or contain "
                               "\"//\"",
                               value));
      }
      break;
    }
    case Tag::T13D: {
      // Each 13D is judged by its own offset.
      static const std::string_view offset_key = component_key(Tag::T13D, Role::UtcOffset);
      static const std::optional<std::size_t> offset_slot = component_slot(Tag::T13D, offset_key);
      const std::string_view offset = reader.get(offset_slot);
      if (offset.size() == 4 && offset >= "1301") {
        push_issue(issues, Severity::Error, position, "13D", offset_key, "T16",
                   fmt::format("UTC offset {} is more than 13 hours", offset));
      }
      break;
    }
    case Tag::T72: {
      const RE2& code = check_tables().code_72();
      for_each_crlf_line(field.value, [&](std::size_t number, std::string_view line) {
        if (number == 1) {
          if (!matches(&code, line)) {
            push_issue(issues, Severity::Warning, position, "72", "", "",
                       fmt::format("line {} \"{}\" should {}", number, line,
                                   "start with a code: /8c/"));
          }
        } else if (!line.starts_with("//") && !matches(&code, line)) {
          push_issue(issues, Severity::Warning, position, "72", "", "",
                     fmt::format("line {} \"{}\" should {}", number, line,
                                 "start with // (continuation) or a new /8c/ code"));
        }
      });
      break;
    }
    case Tag::T61: {
      static const std::string_view type_key = component_key(Tag::T61, Role::TransactionType);
      static const std::optional<std::size_t> type_slot = component_slot(Tag::T61, type_key);
      const std::string_view type = reader.get(type_slot);
      if (type.size() != 4) break;
      if (auto problem = transaction_type_problem(type)) {
        push_issue(issues, Severity::Warning, position, "61", type_key, "",
                   fmt::format("\"{}\": {} is not {}", type, type.substr(1), *problem));
      }
      break;
    }
    default:
      break;
  }
}

// Keeps the components that the network rules read. A view into the splitting buffer (which the
// next field reuses) is moved onto the same bytes of the field's own value when it lies before
// the value's first CR, where the two are equal, and copied into `owned` otherwise.
void keep_rule_components(const FinField& field, Tag tag, const ComponentSplit& split,
                          const std::string& split_buffer, std::forward_list<std::string>& owned,
                          RuleComponents& components) {
  if (!split.stored) {
    components.first.push_back(RuleComponents::kNone);
    return;
  }
  components.first.push_back(static_cast<std::uint32_t>(components.slices.size()));
  const bool buffered = split.text.data() == split_buffer.data() && !split_buffer.empty();
  const std::size_t first_cr = buffered ? field.value.find('\r') : std::string::npos;
  for (const std::size_t slot : network_rule_slots(tag)) {
    std::string_view view = split.components[slot];
    const std::less<const char*> before;
    if (buffered && !view.empty() && !before(view.data(), split_buffer.data()) &&
        !before(split_buffer.data() + split_buffer.size(), view.data())) {
      const auto offset = static_cast<std::size_t>(view.data() - split_buffer.data());
      if (offset + view.size() <= first_cr) {
        view = std::string_view(field.value).substr(offset, view.size());
      } else {
        view = owned.emplace_front(view);
      }
    }
    keep_rule_component(components, field.value, view);
  }
}

// The splitting buffer is shared by the fields of one message, so that a value with CR LF
// line ends costs an allocation only when it is longer than every one before it.
void check_field(const FinField& field, const std::optional<TagOccurrence>& pair,
                 std::size_t position, MessageType type, std::string& split_buffer,
                 std::forward_list<std::string>& owned, RuleComponents& components,
                 std::vector<Issue>& issues) {
  if (!pair) {
    components.first.push_back(RuleComponents::kNone);
    push_issue(issues, Severity::Error, position, field.tag, "", "",
               fmt::format("field {} is not part of an {}", field.tag, message_type_name(type)));
    return;
  }
  const TagChecks& checks = check_tables().tag(pair->tag);
  const ComponentSplit split = split_component_views(pair->tag, field.value, split_buffer);
  if (!split.composes_back) {
    push_issue(issues, Severity::Error, position, field.tag, "", "",
               fmt::format("field {} does not follow its format {}", field.tag, checks.format));
  } else {
    const ComponentReader reader(split);
    check_components(checks, reader, position, issues);
    check_decimals(checks, reader, position, issues);
    check_tag_rules(field, *pair, reader, position, issues);
  }
  keep_rule_components(field, pair->tag, split, split_buffer, owned, components);
}

// ---- Structure ---------------------------------------------------------------------------------

// The structure position of every tag in `type`, looked up once per message rather than once or
// twice per field.
using TagPositions = std::array<std::optional<std::size_t>, kTagCount>;

TagPositions tag_positions(MessageType type) {
  TagPositions positions;
  for (std::size_t i = 0; i < kTagCount; ++i) {
    positions[i] = structure_position(type, static_cast<Tag>(i));
  }
  return positions;
}



std::string option_names(const StructureEntry& entry) {
  std::string names;
  for (const Tag tag : entry.options) {
    if (!names.empty()) names += " or ";
    names += tag_wire_name(tag);
  }
  return names;
}

void check_structure(std::span<const FinField> fields, const FieldTags& tags, MessageType type,
                     std::vector<Issue>& issues) {
  const std::vector<StructureEntry>& structure = message_structure(type);
  const TagPositions positions = tag_positions(type);
  std::vector<std::size_t> counters(structure.size(), 0);
  std::optional<std::size_t> highest;
  std::size_t highest_field = 0;

  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!tags[i]) continue;
    const Tag tag = tags[i]->tag;
    // A statement line and its 86 share one position, so they may alternate.
    const auto position = positions[tag_index(tag == Tag::T61_86 ? Tag::T61 : tag)];
    const auto counted = positions[tag_index(tag)];
    if (!position || !counted) continue;  // the tag list only holds tags of the structure
    ++counters[*counted];
    if (highest && *position < *highest) {
      push_issue(issues, Severity::Error, i, fields[i].tag, "", "",
                 fmt::format("field {} is out of order: it comes before field {}", fields[i].tag,
                             fields[highest_field].tag));
    } else {
      highest = position;
      highest_field = i;
    }
  }

  for (std::size_t e = 0; e < structure.size(); ++e) {
    const StructureEntry& entry = structure[e];
    const std::string_view first = tag_wire_name(entry.options.front());
    if (counters[e] == 0 && !entry.optional) {
      push_issue(issues, Severity::Error, std::nullopt, first, "", "",
                 fmt::format("mandatory field {} ({}) is missing", option_names(entry), entry.name));
    }
    if (entry.unbounded || counters[e] <= entry.max) continue;
    if (entry.options.size() >= 2) {
      push_issue(issues, Severity::Error, std::nullopt, first, "", "",
                 fmt::format("only one of {} ({}) may be present", option_names(entry), entry.name));
    } else {
      push_issue(issues, Severity::Error, std::nullopt, first, "", "",
                 fmt::format("field {} may appear at most {} time(s), found {}",
                             option_names(entry), entry.max, counters[e]));
    }
  }
}

// "900, 910, 940, 942, 950": the numbers of the type table.
const std::string& checked_type_numbers() {
  static const std::string numbers = [] {
    std::string out;
    for (const MessageTypeRow& row : kMessageTypeRows) {
      if (!out.empty()) out += ", ";
      out += row.number;
    }
    return out;
  }();
  return numbers;
}

}  // namespace

// ---- Tags of the fields ------------------------------------------------------------------------------

FieldTags field_tag_occurrences(std::span<const FinField> fields, MessageType type) {
  FieldTags tags;
  tags.reserve(fields.size());
  std::array<unsigned, kTagCount> counts{};
  // Only MT940 and MT942 carry an 86 per statement line; in the other types such an 86 is a
  // field they do not know, whatever precedes it.
  const TagPositions positions = tag_positions(type);
  const bool has_line_info = positions[tag_index(Tag::T61_86)].has_value();
  const auto latest_line = [&] {
    const unsigned lines = counts[tag_index(Tag::T61)];
    return lines == 0 ? 0u : lines - 1;
  };
  bool after_61 = false;
  for (const FinField& field : fields) {
    std::optional<TagOccurrence> pair;
    if (field.tag == "86" && after_61 && has_line_info) {
      pair = TagOccurrence{Tag::T61_86, latest_line()};
    } else if (const std::optional<Tag> tag = tag_from_name(field.tag);
               tag && positions[tag_index(*tag)]) {
      if (*tag == Tag::T61_86) {
        pair = TagOccurrence{*tag, latest_line()};
      } else {
        pair = TagOccurrence{*tag, counts[tag_index(*tag)]++};
      }
    }
    tags.push_back(pair);
    after_61 = field.tag == "61";
  }
  return tags;
}

std::vector<TagOccurrence> tag_occurrences(std::span<const FinField> fields, MessageType type) {
  std::vector<TagOccurrence> pairs;
  for (const auto& pair : field_tag_occurrences(fields, type)) {
    if (pair) pairs.push_back(*pair);
  }
  return pairs;
}

// ---- Validation --------------------------------------------------------------------------------------

std::vector<Issue> validate_message(const FinMessage& message) {
  std::vector<Issue> issues;

  for (const std::string& problem : message.problems) {
    push_issue(issues, Severity::Error, std::nullopt, "", "", "", problem);
  }

  check_header(message, issues);

  const std::string_view type_text = message.header.value("MessageType");
  const std::optional<MessageType> type = message_type_code(type_text);

  for (std::size_t i = 0; i < message.fields.size(); ++i) {
    check_field_text(message.fields[i], i, issues);
  }

  if (!type) {
    push_issue(issues, Severity::Warning, std::nullopt, "MessageType", "", "",
               fmt::format("MT{} is not one of the types Quorvane checks in detail ({})", type_text,
                           checked_type_numbers()));
    sort_issues(issues);
    return issues;
  }

  const FieldTags tags = field_tag_occurrences(message.fields, *type);
  // Sized up front: growing these lists would briefly hold two copies.
  RuleComponents components;
  components.fields = message.fields;
  components.first.reserve(message.fields.size());
  std::size_t rule_slices = 0;
  for (const auto& pair : tags) {
    if (pair) rule_slices += network_rule_slots(pair->tag).size();
  }
  components.slices.reserve(rule_slices);
  std::forward_list<std::string> owned;
  std::string split_buffer;
  for (std::size_t i = 0; i < message.fields.size(); ++i) {
    check_field(message.fields[i], tags[i], i, *type, split_buffer, owned, components, issues);
  }

  check_structure(message.fields, tags, *type, issues);
  network_rule_issues(*type, tags, components, issues);
  sort_issues(issues);
  return issues;
}

}  // namespace quorvane::standard
