// The shell's configuration and its one piece of shared state. AppState carries the two folders
// that every host command works with, what the host keeps between saves of the workspace and the
// workspace read ahead for the page's first load; it
// is made once by the set-up hook, and its copies (one per job on a worker) share that keeping,
// which guards itself. The product constants are compiled in and never read from disk.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "api/workspace_saves.hpp"
#include "folders.hpp"
#include "workspace_preload.hpp"

namespace quorvane::app {

struct AppState {
  std::filesystem::path data_dir;
  std::filesystem::path output_dir;
  std::shared_ptr<api::WorkspaceSaves> saves = std::make_shared<api::WorkspaceSaves>();
  // The workspace read ahead for the page's first load (start_workspace_preload).
  std::shared_ptr<WorkspacePreload> preload = std::make_shared<WorkspacePreload>();
};

inline constexpr std::string_view kProductName = "Quorvane";
inline constexpr std::string_view kProductDescription = "Quorvane desktop app";
inline constexpr std::string_view kVersion = QUORVANE_VERSION;
inline constexpr std::string_view kWindowLabel = "main";
inline constexpr int kWindowWidth = 1360;
inline constexpr int kWindowHeight = 860;
inline constexpr int kWindowMinWidth = 1060;
inline constexpr int kWindowMinHeight = 620;

// The folder part of the set-up hook: resolve both folders and create the data folder. Errors
// are the rules' or the system's text.
std::expected<AppState, std::string> prepare_app_state(const FolderInputs& inputs);

}  // namespace quorvane::app
