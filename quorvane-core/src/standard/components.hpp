// Field components: cuts a block-4 field value into the named parts that the editor, the checks
// and the generator work on, and joins such parts back into a field value. A value that cannot
// be cut faithfully is kept whole under its tag's "_Raw" key, which wins over the parts.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "standard/field_values.hpp"
#include "standard/spec.hpp"  // is_clearing_code
#include "standard/types.hpp"

namespace quorvane::standard {

// ---- Field keys ------------------------------------------------------------------------------
// A component key belongs to occurrence 0 of its tag; occurrence n >= 1 appends "#" and n
// ("61_Amount#1" is the amount of the second statement line). Occurrence 0 never has a suffix.

// `key` for occurrence 0, else `key` "#" occurrence.
std::string occurrence_key(std::string_view key, unsigned occurrence);

// The key of the component of `tag` that plays `role` (spec.hpp) for the occurrence
// ("61_Amount#1"); every key the engine names by role is formed here.
std::string component_key(Tag tag, Role role, unsigned occurrence);

// A key cut into its base and its occurrence. `base` views into the key that was cut.
struct FieldKeyParts {
  std::string_view base;
  unsigned occurrence = 0;

  bool operator==(const FieldKeyParts&) const = default;
};

// Reads the occurrence suffix of a key as `occurrence_key` writes it: "#" and a decimal number
// from 1 on without leading zeros. A key without such a suffix is all base, occurrence 0.
FieldKeyParts split_occurrence_key(std::string_view key);

// The verbatim key of a tag: its name and "_Raw" ("61+86_Raw"), without occurrence suffix.
std::string raw_key(Tag tag);

// ---- Reading and writing components ----------------------------------------------------------

// Writes `text` under occurrence_key(key, occurrence).
void set_component(FieldValues& values, std::string_view key, unsigned occurrence,
                   std::string text);

// Writes `text` under the tag's raw key for the occurrence.
void set_raw_component(Tag tag, std::string text, unsigned occurrence, FieldValues& values);

// The value under occurrence_key(key, occurrence); empty when absent. No other key is consulted.
std::string get_component(const FieldValues& values, std::string_view key, unsigned occurrence);

// ---- Splitting and composing -----------------------------------------------------------------

// Stores the components of `value` under the tag's keys for the occurrence. Answers true when
// they compose back to exactly the value (line ends compared as LF); otherwise also stores the
// value, with LF line ends, under the raw key and answers false. Never fails.
bool split_components(Tag tag, std::string_view value, unsigned occurrence, FieldValues& values);

// The same split without a map, for callers that read the components once and keep few of
// them. `components[i]` is what split_components stores under component_keys(tag)[i] for the
// occurrence, when it stores components at all; the views point into `value`, into `buffer`
// (which holds the value with LF line ends when it had CR LF) or into constant text, so they
// stay valid while those do and the buffer is not reused.
inline constexpr std::size_t kMaxFieldComponents = 9;

struct ComponentSplit {
  bool stored = false;         // the components were stored (else only the raw value)
  bool composes_back = false;  // split_components' answer; when false the raw value is `text`
  std::string_view text;       // the value with LF line ends
  std::array<std::string_view, kMaxFieldComponents> components;
};

ComponentSplit split_component_views(Tag tag, std::string_view value, std::string& buffer);

// The component keys (occurrence 0) that a split of the tag stores, in slot order. A split that
// stores components stores every one of these keys and no other.
std::span<const std::string> component_keys(Tag tag);

// The field value of the occurrence, lines joined by CR LF: the raw value when it is not empty,
// else the components joined by the tag's rule. Absent for the multi-line tags (50K, 52A, 52D,
// 56A, 56D, 61+86, 72, 86) when all their lines are blank. Components are used as they stand.
std::optional<std::string> compose_field(Tag tag, const FieldValues& values, unsigned occurrence);

// The party identifier line of 52A, 52D, 56A and 56D: "/" mark when there is a mark; then, with
// a clearing code (not empty and not "-"), "//" code number, else "/" number when there is one.
std::string compose_party_identifier(std::string_view mark, std::string_view code,
                                     std::string_view number);

// The lines that are not blank, kept whole and joined by CR LF; absent when none is left.
std::optional<std::string> join_nonblank_lines(std::span<const std::string> lines);

// The non-blank narrative lines 1 to 6 of 61+86 ("61_86_Line" n) for the occurrence, joined by
// CR LF; absent when all are blank.
std::optional<std::string> collect_component_lines(const FieldValues& values, unsigned occurrence);

}  // namespace quorvane::standard
