// The saved workspace file: the whole Workspace as pretty JSON text (two-space indentation, keys
// in declared order, no line feed at the end) and back. Reading goes through the text in order,
// refuses a key repeated in one record and ends every error with " at line {} column {}".
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "workspace/model.hpp"

namespace quorvane::workspace {

// The file text of a workspace; writing it, reading it back and writing again gives the same
// bytes.
std::string workspace_to_pretty_json(const Workspace& workspace);

// The size of the same workspace as compact JSON, as the value form (workspace_to_value) is
// written: the pretty text without the white space of its layout, by which alone the two texts
// differ in size (keys come in another order, but every member, string escape and number is
// written alike).
std::uint64_t compact_json_size(std::string_view pretty);

// The workspace of a file text (known to be UTF-8), or "{message} at line {} column {}".
std::expected<Workspace, std::string> workspace_from_json(std::string_view text);

}  // namespace quorvane::workspace
