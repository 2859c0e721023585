// The least text a render of a draft is sure to produce, known before rendering. A request whose
// least text already passes the command's bound is refused at once instead of after minutes of
// drawing random characters only to be refused then.
#pragma once

#include <cstdint>

#include "drafting/draft.hpp"
#include "pattern/pattern.hpp"

namespace quorvane::drafting {

// The fewest UTF-8 bytes a sample of the generator can have.
std::uint64_t regex_min_bytes(const pattern::RegexGenerator& generator);

// The fewest bytes that one render of `draft` charges to its budget. Of the field values: typed
// texts in full, and of each expression the literal text and the shortest samples of its
// patterns up to the first placeholder whose value is not known before evaluation (a parameter,
// a built-in value, a shared regex id) or that cannot be drawn. Of the FIN text: its statement
// lines, each of which is always written. Saturates instead of overflowing.
std::uint64_t draft_min_output_bytes(const Draft& draft);

}  // namespace quorvane::drafting
