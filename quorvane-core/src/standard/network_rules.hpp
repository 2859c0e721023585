// The network rules that relate one field of a message to another (currency consistency, the
// placement of field 86, the D/C marks of 34F, the ordering party of an MT910) and the
// plausibility checks of a statement's arithmetic (balance equation, balance dates, entry
// totals, floor limits, zero amounts). They read only the split components of a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "standard/field_values.hpp"
#include "standard/fin.hpp"
#include "standard/issues.hpp"
#include "standard/types.hpp"

namespace quorvane::standard {

// A block-4 field's tag in its message type and its 0-based occurrence, which selects the
// "#n" form of its component keys. A 61+86 has the occurrence of the statement line it follows.
struct TagOccurrence {
  Tag tag = Tag::T20;
  unsigned occurrence = 0;

  bool operator==(const TagOccurrence&) const = default;
};

// One entry per block-4 field, in field order; none for a field the message type does not know.
using FieldTags = std::vector<std::optional<TagOccurrence>>;

// The slots (positions in component_keys(tag)) of the components the rules read, in slot order.
std::span<const std::size_t> network_rule_slots(Tag tag);

// The components the rules read, gathered by validation while it splits each field, so that
// they need not be written into a map of keys and read back. Entry i of `first` belongs to
// field i of `fields` (and of the tag list): the index in `slices` of its
// network_rule_slots(tag), in that order, or kNone when the field's split stored no components.
// A component is kept as a slice of its field's value, eight bytes instead of a view's sixteen
// since a long statement keeps two per line; one that is not part of the value is a view in
// `wide`. The views must stay valid while the rules run.
struct RuleComponents {
  static constexpr std::uint32_t kNone = UINT32_MAX;
  static constexpr std::uint32_t kWide = 0x80000000u;  // in `length`: `offset` indexes `wide`

  struct Slice {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };

  std::span<const FinField> fields;
  std::vector<std::uint32_t> first;
  std::vector<Slice> slices;
  std::vector<std::string_view> wide;
};

// Appends `component`, a view into `value` or into other text, to `components.slices`.
void keep_rule_component(RuleComponents& components, std::string_view value,
                         std::string_view component);

// Appends the findings of the network rules and statement checks for `type` to `issues`, in
// rule order. A component that is absent or unreadable, or a sum that leaves the range of the
// decimal type, silences the rule that needs it; nothing here fails.
void network_rule_issues(MessageType type, std::span<const std::optional<TagOccurrence>> tags,
                         const RuleComponents& components, std::vector<Issue>& issues);

}  // namespace quorvane::standard
