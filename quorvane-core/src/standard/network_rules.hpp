// The network rules that relate one field of a message to another (currency consistency, the
// placement of field 86, the D/C marks of 34F, the ordering party of an MT910) and the
// plausibility checks of a statement's arithmetic (balance equation, balance dates, entry
// totals, floor limits, zero amounts). They read only the split components of a message.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "standard/field_values.hpp"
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

// True for a component key (without its "#n" suffix) that the rules read. Validation keeps only
// these keys of the fields it has checked, so its map stays small on long statements.
bool is_network_rule_key(std::string_view key);

// Appends the findings of the network rules and statement checks for `type` to `issues`, in
// rule order. A component that is absent or unreadable, or a sum that leaves the range of the
// decimal type, silences the rule that needs it; nothing here fails.
void network_rule_issues(MessageType type, std::span<const std::optional<TagOccurrence>> tags,
                         const FieldValues& values, std::vector<Issue>& issues);

}  // namespace quorvane::standard
