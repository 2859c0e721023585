// What the desktop shell and its driver take from the engine beside the two command tables and
// the saves holder: the data folder's workspace file and how the data folder is made, the largest
// workspace a request carries, the wording of a found JSON value, so that the shell's own
// argument errors read as the engine's, and how memory about to be written is made ready. Each
// is the engine's own, named here so that the shell includes nothing else.
#pragma once

#include "support/fileio.hpp"
#include "support/json_describe.hpp"
#include "support/memory.hpp"
#include "workspace/host.hpp"

namespace quorvane::api {

using support::create_private_folder;
using support::describe_value;
using support::prepare_memory;
using workspace::kMaxWorkspaceJsonBytes;
using workspace::kWorkspaceFileName;

}  // namespace quorvane::api
