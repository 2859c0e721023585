// Validation of one message against the rules of its type: reader problems, header values,
// the character set and lines of block 4, the tags, formats and components of every field, the
// block-4 structure and the network rules, returned as one sorted list of findings. It never
// stops at the first problem and never fails.
#pragma once

#include <span>
#include <vector>

#include "standard/fin.hpp"
#include "standard/issues.hpp"
#include "standard/network_rules.hpp"
#include "standard/types.hpp"

namespace quorvane::standard {

// The tag and occurrence of every field, in field order; none for a field whose tag the type's
// structure does not hold. An 86 directly after a 61 is the 61+86 of that statement line, in
// the types whose structure has one (MT940, MT942); in the others it is a field the type does
// not know.
FieldTags field_tag_occurrences(std::span<const FinField> fields, MessageType type);

// The pairs of `field_tag_occurrences` without the fields the type does not know, so the list
// may be shorter than the field list.
std::vector<TagOccurrence> tag_occurrences(std::span<const FinField> fields, MessageType type);

// The findings about `message`, sorted: errors before warnings, then findings without a field
// position, then by position; equal findings in the order the checks ran.
std::vector<Issue> validate_message(const FinMessage& message);

}  // namespace quorvane::standard
