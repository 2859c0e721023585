#include "api/workspace_saves.hpp"

#include "support/fileio.hpp"

namespace quorvane::api {

std::function<void()> loaded_parts_work(const std::shared_ptr<WorkspaceSaves>& saves) {
  if (!saves->loaded_parts_pending()) return {};
  return [saves] {
    try {
      saves->build_loaded_parts();
    } catch (...) {
      // The first save of changes builds them itself.
    }
  };
}

bool still_as_loaded(const std::filesystem::path& path, const HandedLoad& load) {
  return load.file && support::file_identity(path) == *load.file;
}

}  // namespace quorvane::api
