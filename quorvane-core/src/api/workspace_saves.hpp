// What the host keeps from one save of the workspace to the next, so that a save may carry only
// what changed (workspace/saved_parts): the shell holds one for its window, the engine driver
// one for its session, and each hands it to every host command it runs.
#pragma once

#include "workspace/saved_parts.hpp"

namespace quorvane::api {

using WorkspaceSaves = workspace::SavedWorkspace;

}  // namespace quorvane::api
