// Names, numbers and titles of the message types and tags, the block-4 structure of each
// message type, the structure order every template or draft tag list is sorted into, and the
// check of a template's tag list against its structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "standard/types.hpp"

namespace quorvane::standard {

// "MT900" .. "MT950".
std::string_view message_type_name(MessageType type);
// "900" .. "950": what block 2 and the header key MessageType carry.
std::string_view message_type_number(MessageType type);
// "Confirmation of Debit" ...
std::string_view message_type_title(MessageType type);

// Reads a type from "MT940" or "940": every leading "MT" is removed, the rest must be exactly
// one of the five numbers. No trimming, no case folding.
std::optional<MessageType> message_type_code(std::string_view text);
// Exact name look-up ("MT940" only), as the JSON forms read a type.
std::optional<MessageType> message_type_from_name(std::string_view name);

// "20" .. "86"; "61+86" for Tag::T61_86.
std::string_view tag_name(Tag tag);
// The tag as written in block 4: the name, except "86" for Tag::T61_86.
std::string_view tag_wire_name(Tag tag);
// Lenient look-up: trims Unicode white space, removes every leading "TAG_", reads "61_86" as
// "61+86", then compares exactly (case-sensitive) with the 25 names.
std::optional<Tag> tag_from_name(std::string_view text);
// Exact name look-up ("61+86" but not "61_86"), as the JSON forms read a tag.
std::optional<Tag> tag_from_exact_name(std::string_view name);

// One position of a message type's block 4.
struct StructureEntry {
  std::vector<Tag> options;  // one or two tags, in their listed order
  std::string name;          // title of the position
  bool optional = false;     // false: mandatory
  std::uint8_t max = 1;      // how many fields of this position a template lists
  // A message may carry any number of fields of this position (statement lines, their
  // narratives, forward balances), whatever `max` says of a template.
  bool unbounded = false;

  bool operator==(const StructureEntry&) const = default;
};

// The structure of a message type in order (a read-only table built once).
const std::vector<StructureEntry>& message_structure(MessageType type);

// The tags of which a message may carry any number of fields (every option of an unbounded
// position), in structure order.
std::vector<Tag> unbounded_tags(MessageType type);

// Index of the first entry whose options hold the tag; none when no entry does.
std::optional<std::size_t> structure_position(MessageType type, Tag tag);

// True when a comes before b in structure order; a tag without a position is never less.
bool tag_order_less(MessageType type, Tag a, Tag b);

// Stable sort into structure order: equal positions keep their order, tags without a position
// go last in the order they had.
void sort_tags(MessageType type, std::span<Tag> tags);

// The problems of a template's tag list against the structure; empty when it fits.
std::vector<std::string> structure_problems(MessageType type, std::span<const Tag> tags);

}  // namespace quorvane::standard
