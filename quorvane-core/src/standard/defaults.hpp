// Default field values of a new message: for each message type, the typed text or expression
// with which every header field and block-4 component starts, so that a fresh draft or imported
// history entry renders plausible, varied test data without the user typing anything.
#pragma once

#include "standard/field_values.hpp"
#include "standard/types.hpp"

namespace quorvane::standard {

// The defaults of `type`, keyed without occurrence suffixes (a default serves every occurrence
// of a repeated field). A new map on each call, owned by the caller. Never fails.
FieldMap default_fields(MessageType type);

}  // namespace quorvane::standard
