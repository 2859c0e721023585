// Message assembly: puts the evaluated field values of a draft or a history entry together as one
// output message in block form (header, block-4 fields in structure order, one statement line and
// its information field per line) and, when asked, adds the block 5 trailer whose checksum lets a
// receiving test system see that the message arrived unchanged.
#pragma once

#include <cstddef>
#include <span>

#include "standard/field_values.hpp"
#include "standard/fin.hpp"
#include "standard/types.hpp"

namespace quorvane::drafting {

// The message of `mt` carrying `tags` (any order, repeats allowed) with `lines` statement lines.
// The header holds the 14 header keys (empty texts where `values` lacks them); a field whose
// value composes to nothing is left out. With `trailer`, block 5 is "{CHK:" and 12 upper-case hex
// digits of the SipHash-1-3 checksum of the FIN text of blocks 1, 2 and 4, then "}". Never fails.
standard::FinMessage assemble_message_fields(standard::MessageType mt,
                                             std::span<const standard::Tag> tags,
                                             const standard::FieldValues& values,
                                             std::size_t lines, bool trailer);

}  // namespace quorvane::drafting
