// What the desktop shell and its driver take from the engine beside the two command tables: the
// data folder's workspace file and how the data folder is made, the largest workspace a request
// carries, and the wording of a found JSON value, so that the shell's own argument errors read as
// the engine's. Each is the engine's own, named here so that the shell includes nothing else.
#pragma once

#include "support/fileio.hpp"
#include "support/json_describe.hpp"
#include "workspace/host.hpp"

namespace quorvane::api {

using support::create_private_folder;
using support::describe_value;
using workspace::kMaxWorkspaceJsonBytes;
using workspace::kWorkspaceFileName;

}  // namespace quorvane::api
