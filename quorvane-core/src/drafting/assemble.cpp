// Message assembly. Statement lines are written where 61 stands in the sorted tags, each followed
// by its own 86, so a line and its information field are never separated; every other repeated
// tag takes its occurrence from how often it stood before it.
#include "drafting/assemble.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "standard/components.hpp"
#include "standard/message_types.hpp"
#include "standard/spec.hpp"
#include "support/siphash.hpp"

namespace quorvane::drafting {

namespace {

using standard::Tag;

void append_field(standard::FinMessage& message, Tag tag, const standard::FieldValues& values,
                  unsigned occurrence) {
  if (auto value = standard::compose_field(tag, values, occurrence)) {
    message.fields.push_back({std::string(standard::tag_wire_name(tag)), std::move(*value)});
  }
}

}  // namespace

standard::FinMessage assemble_message_fields(standard::MessageType mt,
                                             std::span<const standard::Tag> tags,
                                             const standard::FieldValues& values,
                                             std::size_t lines, bool trailer) {
  standard::FinMessage message;
  message.direction = "O";
  for (const std::string& key : standard::header_field_keys()) {
    const auto found = values.find(key);
    message.header.set(key, found == values.end() ? std::string_view()
                                                   : std::string_view(found->second));
  }

  std::vector<Tag> sorted(tags.begin(), tags.end());
  standard::sort_tags(mt, sorted);
  const bool has_information = std::ranges::find(sorted, Tag::T61_86) != sorted.end();
  std::array<unsigned, standard::kTagCount> seen{};
  for (const Tag tag : sorted) {
    if (tag == Tag::T61_86) continue;
    if (tag == Tag::T61) {
      for (std::size_t line = 0; line < lines; ++line) {
        const auto occurrence = static_cast<unsigned>(line);
        append_field(message, Tag::T61, values, occurrence);
        if (has_information) append_field(message, Tag::T61_86, values, occurrence);
      }
      continue;
    }
    unsigned& occurrence = seen[static_cast<std::size_t>(tag)];
    append_field(message, tag, values, occurrence);
    ++occurrence;
  }

  if (trailer) {
    // Blocks 1, 2 and 4 only: the message has no block 3 or block 5 at this point.
    message.block5 = "{CHK:" + support::trailer_checksum_digits(standard::write_fin(message)) + "}";
  }
  return message;
}

}  // namespace quorvane::drafting
