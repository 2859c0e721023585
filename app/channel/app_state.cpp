// Set-up of the folders, kept apart from GTK so that it is tested without a display.
#include "app_state.hpp"

namespace quorvane::app {

std::expected<AppState, std::string> prepare_app_state(const FolderInputs& inputs) {
  auto folders = resolve_app_folders(inputs);
  if (!folders) return std::unexpected(folders.error());
  if (auto created = create_data_folder(folders->data_dir); !created) {
    return std::unexpected(created.error());
  }
  return AppState{folders->data_dir, folders->output_dir};
}

}  // namespace quorvane::app
