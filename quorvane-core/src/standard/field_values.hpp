// Field values shared by splitting, composing, rendering and validation: one map from field key
// to text per message, and the typed-or-expression form that drafts, templates and defaults hold.
#pragma once

#include <map>
#include <string>

namespace quorvane::standard {

// Keys in ascending byte order; writing a key replaces its earlier value.
using FieldValues = std::map<std::string, std::string>;

// One field value given as typed text or as an expression; a non-empty expression wins.
struct DataField {
  std::string text;
  std::string expr;

  bool operator==(const DataField&) const = default;
};

// Field key -> DataField, in ascending byte order of the key.
using FieldMap = std::map<std::string, DataField>;

}  // namespace quorvane::standard
