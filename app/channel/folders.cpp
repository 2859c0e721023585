// Folder rules of the shell and the driver. The environment is read once, in
// folder_inputs_from_process; everything else works on the values handed in, so the rules are
// tested without touching the process's environment.
#include "folders.hpp"

#include <fmt/format.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "api/shell.hpp"

namespace quorvane::app {
namespace {

// An unset variable gives none, while one that is set but empty is kept as an empty string, which
// the rules below tell apart.
std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> user_database_home() {
  // When sysconf gives no positive size, a fixed 16384-byte buffer is used instead.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A failed lookup, a user with no entry, and an entry with a null or empty home field all give
  // none.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

}  // namespace

FolderInputs folder_inputs_from_process() {
  return FolderInputs{
      .quorvane_data_dir = environment_value("QUORVANE_DATA_DIR"),
      .home = environment_value("HOME"),
      .user_database_home = user_database_home(),
      .xdg_data_home = environment_value("XDG_DATA_HOME"),
  };
}

std::optional<std::filesystem::path> home_folder(const FolderInputs& inputs) {
  // An empty HOME counts as unset, so HOME="" with /home/a recorded for the user gives /home/a.
  if (inputs.home && !inputs.home->empty()) return std::filesystem::path(*inputs.home);
  if (inputs.user_database_home && !inputs.user_database_home->empty()) {
    return std::filesystem::path(*inputs.user_database_home);
  }
  return std::nullopt;
}

std::expected<std::filesystem::path, std::string> platform_data_folder(const FolderInputs& inputs) {
  // The base-directory rules ignore a relative XDG_DATA_HOME.
  if (inputs.xdg_data_home && !inputs.xdg_data_home->empty() &&
      std::filesystem::path(*inputs.xdg_data_home).is_absolute()) {
    // With XDG_DATA_HOME=/x the folder is /x/app.quorvane.desktop, and no home folder is needed.
    return std::filesystem::path(*inputs.xdg_data_home) / kApplicationId;
  }
  auto home = home_folder(inputs);
  if (!home) {
    return std::unexpected(
        std::string("no home folder could be found for the application-data folder"));
  }
  return *home / ".local" / "share" / kApplicationId;
}

std::filesystem::path default_output_folder(const FolderInputs& inputs,
                                            const std::filesystem::path& data_dir) {
  // Without a home folder the output folder follows data_dir, so QUORVANE_DATA_DIR=/d with no home
  // gives /d/Generated.
  if (auto home = home_folder(inputs)) return *home / "Documents" / "Quorvane" / "Generated";
  return data_dir / "Generated";
}

std::expected<AppFolders, std::string> resolve_app_folders(const FolderInputs& inputs) {
  auto platform = platform_data_folder(inputs);
  if (!platform) return std::unexpected(platform.error());
  // A set but empty QUORVANE_DATA_DIR still wins and gives an empty data_dir; the workspace is
  // then "workspace.json" relative to the working directory, and create_data_folder creates
  // nothing.
  std::filesystem::path data_dir =
      inputs.quorvane_data_dir ? std::filesystem::path(*inputs.quorvane_data_dir) : *platform;
  return AppFolders{data_dir, default_output_folder(inputs, data_dir)};
}

std::expected<AppFolders, std::string> resolve_driver_folders(const FolderInputs& inputs) {
  if (!inputs.quorvane_data_dir) {
    return std::unexpected(
        std::string("QUORVANE_DATA_DIR is not set: host requests need a data folder"));
  }
  // The value is used unchanged, whether relative or empty; only an unset variable is refused.
  std::filesystem::path data_dir(*inputs.quorvane_data_dir);
  return AppFolders{data_dir, default_output_folder(inputs, data_dir)};
}

std::expected<void, std::string> create_data_folder(const std::filesystem::path& data_dir) {
  if (data_dir.empty()) return {};
  // Only a non-empty path reaches the private-folder creation, whose error text is passed back as
  // it is.
  return api::create_private_folder(data_dir);
}

std::filesystem::path workspace_file_path(const std::filesystem::path& data_dir) {
  return data_dir / api::kWorkspaceFileName;
}

std::string startup_line(const std::filesystem::path& data_dir) {
  // The path's native string is what goes into the line, e.g. "workspace: /d/workspace.json" for
  // data_dir /d.
  return fmt::format("workspace: {}", workspace_file_path(data_dir).native());
}

}  // namespace quorvane::app
