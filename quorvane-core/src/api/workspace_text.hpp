// The workspace as the text of its value form, written straight from its records: what
// workspace_to_value gives once dumped, byte for byte, without the tree. Loading a workspace of
// tens of megabytes spends most of its time building and freeing that tree otherwise.
#pragma once

#include "api/wire.hpp"
#include "workspace/model.hpp"

namespace quorvane::api {

// Writes the workspace as workspace_to_value(workspace).dump() would. A text that is not UTF-8
// marks the writer invalid, as every string does (the value form refuses it when dumped).
void write_workspace(JsonWriter& out, const workspace::Workspace& workspace);

}  // namespace quorvane::api
