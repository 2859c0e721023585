// Field and component specifications: for every block-4 tag its wire form, title, SWIFT format and
// named components, and for the message header its fields. The editor lays out its inputs from
// these records, validation checks component values against their patterns, and drafting lists
// a draft's field keys from them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "standard/types.hpp"

namespace quorvane::standard {

// Where a component's value comes from when a history entry is rendered: `History` components are
// computed from the account history (the editor shows them locked), `Data` ones come from the
// template, the draft or the default values.
enum class Source : std::uint8_t { History, Data };

// One entry of an editor choice list: the value stored in the component and the text shown.
struct Choice {
  std::string value;
  std::string label;

  bool operator==(const Choice&) const = default;
};

// One component of a field, or one header field.
struct ComponentSpec {
  std::string key;      // FieldValues key (the header key for header fields)
  std::string label;    // label shown in the editor
  std::string format;   // SWIFT format notation; may be empty
  std::string pattern;  // anchored regex a non-empty value must fully match; empty: no check
  std::vector<Choice> choices;  // offered values in order; empty for free input
  bool required = false;        // an empty value is an error
  Source source = Source::Data;
  bool break_before = false;  // starts a new row of inputs in the editor
  std::uint8_t width = 0;     // input width in characters

  bool operator==(const ComponentSpec&) const = default;
};

// What the standard defines for one block-4 tag.
struct TagSpec {
  Tag tag = Tag::T20;
  std::string wire;    // the tag as written in block 4 ("86" for Tag::T61_86)
  std::string name;    // title of the field
  std::string format;  // SWIFT format notation of the whole field
  bool per_row = false;  // one group of inputs per occurrence (34F, 61, 61+86, 65)
  std::vector<ComponentSpec> components;  // in field order

  bool operator==(const TagSpec&) const = default;
};

// The definition of `tag`, built anew on each call. Never fails.
TagSpec tag_spec(Tag tag);

// The 14 header fields: block 1, then block 2 of an output message (ReceiverAddress has none).
std::vector<ComponentSpec> header_field_specs();

// The keys of header_field_specs in the same order; built once.
const std::vector<std::string>& header_field_keys();

// "history" or "data".
std::string_view source_name(Source source);

}  // namespace quorvane::standard
