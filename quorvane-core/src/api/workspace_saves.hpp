// What the host keeps from one save of the workspace to the next, so that a save may carry only
// what changed (workspace/saved_parts): the shell holds one for its window, the engine driver
// one for its session, and each hands it to every host command it runs. A load under a label
// leaves work for after its answer, which each runs as loaded_parts_work hands it over.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "workspace/saved_parts.hpp"

namespace quorvane::api {

using WorkspaceSaves = workspace::SavedWorkspace;

// A load handed from one holder to another (WorkspaceSaves::hand_over_load, hold_handed_load).
using HandedLoad = workspace::HandedLoad;

// The work a loadWorkspace under a label leaves for after its answer has gone: building the
// loaded workspace's parts, which the first save of changes would otherwise build before it
// could start. Empty when nothing is left to build, or while another thread holds the saves (it
// is then building them, or saving, which builds them first). The work keeps `saves` and never
// throws: should the building fail, that first save builds them itself.
std::function<void()> loaded_parts_work(const std::shared_ptr<WorkspaceSaves>& saves);

// Whether the workspace file at `path` is still the one the load left (where the load moved a
// damaged file aside, whether there is still none).
bool still_as_loaded(const std::filesystem::path& path, const HandedLoad& load);

}  // namespace quorvane::api
