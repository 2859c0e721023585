// Drafts. A new draft's defaults lean on the built-in values and random patterns so that it
// renders a plausible message at once; an opened message keeps its values as typed text, except
// where a value itself looks like an expression (a draft saved from the editor and opened again).
#include "drafting/draft.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "drafting/expr.hpp"
#include "standard/components.hpp"
#include "standard/defaults.hpp"
#include "standard/fin.hpp"
#include "standard/message_types.hpp"
#include "standard/spec.hpp"
#include "standard/validate.hpp"
#include "standard/xml.hpp"
#include "support/text.hpp"

namespace quorvane::drafting {

namespace {

using standard::DataField;
using standard::FieldMap;
using standard::MessageType;
using standard::Role;
using standard::Tag;

constexpr std::string_view kCurrency = "<!Param:Currency>";

DataField text_field(std::string_view text) { return DataField{std::string(text), {}}; }
DataField expr_field(std::string_view expr) { return DataField{{}, std::string(expr)}; }

// The editor's own defaults, laid over the standard's defaults of the type. Every key is set
// whatever the tags are: a key of a tag the draft does not carry plays no part in a render, and
// it is there when the user adds the tag.
void set_editor_defaults(FieldMap& fields, std::span<const Tag> tags) {
  auto set = [&](Tag tag, Role role, unsigned occurrence, DataField field) {
    fields.insert_or_assign(standard::component_key(tag, role, occurrence), std::move(field));
  };
  set(Tag::T25, Role::Account, 0, expr_field("<!Param:AccountNumber>"));
  set(Tag::T28C, Role::StatementNumber, 0, expr_field("<!RegEx>[1-9][0-9]{0,2}"));
  set(Tag::T28C, Role::SequenceNumber, 0, text_field("1"));
  set(Tag::T32A, Role::Currency, 0, expr_field(kCurrency));
  set(Tag::T32A, Role::Amount, 0, expr_field(kRandomAmount));
  for (const Tag tag : {Tag::T60F, Tag::T60M, Tag::T62F, Tag::T62M, Tag::T64, Tag::T65}) {
    set(tag, Role::Mark, 0, text_field("C"));
    set(tag, Role::Currency, 0, expr_field(kCurrency));
    set(tag, Role::Amount, 0, expr_field(kRandomAmount));
  }
  set(Tag::T65, Role::Date, 0, expr_field("<!Param:NextDate>"));

  // Two floor limits are the debit and the credit limit; one limit serves both and has no mark.
  const bool two_limits = std::ranges::count(tags, Tag::T34F) == 2;
  for (unsigned occurrence = 0; occurrence < 2; ++occurrence) {
    set(Tag::T34F, Role::Currency, occurrence, expr_field(kCurrency));
    set(Tag::T34F, Role::Mark, occurrence,
        text_field(two_limits ? (occurrence == 0 ? "D" : "C") : ""));
    set(Tag::T34F, Role::Amount, occurrence, text_field("0,00"));
  }

  for (const Tag tag : {Tag::T90D, Tag::T90C}) {
    set(tag, Role::EntryCount, 0, text_field("1"));
    set(tag, Role::Currency, 0, expr_field(kCurrency));
    set(tag, Role::Amount, 0, expr_field(kRandomAmount));
  }

  // Only the first statement line has keys: later lines fall back to them at render time and so
  // draw their own random values from the same expressions.
  set(Tag::T61, Role::Date, 0, expr_field("<!Param:Date>"));
  set(Tag::T61, Role::Mark, 0, text_field("C"));
  set(Tag::T61, Role::Amount, 0, expr_field(kRandomAmount));
  set(Tag::T61, Role::Reference, 0, expr_field("<!RegEx>[0-9]{16}"));
  set(Tag::T61, Role::ServicerReference, 0, expr_field("MF<!RegEx>[A-Za-z0-9]{12}"));
}

// A value that holds a placeholder is taken as the expression it was written as.
DataField opened_field(std::string value) {
  if (value.empty()) return DataField{};
  for (const Segment& segment : parse_expression(value)) {
    if (!std::holds_alternative<TextSegment>(segment)) return DataField{{}, std::move(value)};
  }
  return DataField{std::move(value), {}};
}

}  // namespace

Draft new_draft(MessageType mt, std::span<const Tag> tags, std::string_view template_name) {
  Draft draft;
  draft.mt = mt;
  draft.tags.assign(tags.begin(), tags.end());
  standard::sort_tags(mt, draft.tags);
  draft.lines = std::ranges::find(draft.tags, Tag::T61) != draft.tags.end() ? 2 : 0;
  draft.fields = standard::default_fields(mt);
  set_editor_defaults(draft.fields, draft.tags);
  draft.template_name = template_name;
  draft.auto_balance = true;
  return draft;
}

std::expected<Draft, std::string> open_message(std::string_view text) {
  standard::FinMessage message;
  if (support::trim_start(text).starts_with('<')) {
    auto read = standard::read_xml(text);
    if (!read) return std::unexpected(std::move(read.error()));
    message = std::move(*read);
  } else {
    // What the reader could not understand is the validator's to report, not the editor's.
    message = standard::read_fin(text);
  }

  const std::string_view type_number = message.header.value("MessageType");
  const std::optional<MessageType> mt = standard::message_type_code(type_number);
  if (!mt) {
    return std::unexpected(fmt::format(
        "MT{} is not a message type Quorvane edits (900, 910, 940, 942, 950)", type_number));
  }

  standard::FieldValues values;
  for (const auto& [key, value] : message.header) values.emplace_hint(values.end(), key, value);
  Draft draft;
  draft.mt = *mt;

  // The pairs name only the fields the type knows; the walk passes over the others, so a
  // foreign field between two known ones is dropped without shifting the fields after it.
  std::size_t position = 0;
  bool has_lines_tag = false;
  bool has_information_tag = false;
  std::vector<bool> line_has_information;  // per statement line read
  for (const standard::TagOccurrence& pair : standard::tag_occurrences(message.fields, *mt)) {
    const std::string_view wire = standard::tag_wire_name(pair.tag);
    while (position < message.fields.size() && message.fields[position].tag != wire) ++position;
    if (position == message.fields.size()) break;
    standard::split_components(pair.tag, message.fields[position].value, pair.occurrence, values);
    if (pair.tag == Tag::T61) {
      ++draft.lines;
      line_has_information.push_back(false);
      if (!std::exchange(has_lines_tag, true)) draft.tags.push_back(Tag::T61);
    } else if (pair.tag == Tag::T61_86) {
      if (pair.occurrence < line_has_information.size()) {
        line_has_information[pair.occurrence] = true;
      }
      if (!std::exchange(has_information_tag, true)) draft.tags.push_back(Tag::T61_86);
    } else {
      draft.tags.push_back(pair.tag);
    }
    ++position;
  }
  standard::sort_tags(*mt, draft.tags);

  // A later statement line without keys of its own would take line 1's narrative when
  // rendered; empty keys keep a line that had no 86 without one.
  if (has_information_tag) {
    for (std::size_t line = 1; line < line_has_information.size(); ++line) {
      if (line_has_information[line]) continue;
      for (const std::string& key : standard::component_keys(Tag::T61_86)) {
        standard::set_component(values, key, static_cast<unsigned>(line), std::string());
      }
    }
  }

  for (auto& [key, value] : values) draft.fields.emplace(key, opened_field(std::move(value)));
  draft.auto_balance = false;
  return draft;
}

}  // namespace quorvane::drafting
