// Where the application keeps its data and where generated messages go by default. The desktop
// shell and the command-line driver both follow these rules, so a workspace saved by one is the
// workspace the other sees. Resolution is pure (inputs in, folders out); only
// folder_inputs_from_process looks at the environment and the user database.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::app {

// The reverse-domain name of maker and product; it names the application-data folder.
inline constexpr std::string_view kApplicationId = "app.quorvane.desktop";

// What the rules read from outside, as raw operating-system text. An absent variable is none;
// a variable that is set but empty is an empty string.
struct FolderInputs {
  std::optional<std::string> quorvane_data_dir;   // QUORVANE_DATA_DIR
  std::optional<std::string> home;                // HOME
  std::optional<std::string> user_database_home;  // the home folder recorded for the user
  std::optional<std::string> xdg_data_home;       // XDG_DATA_HOME
};

struct AppFolders {
  std::filesystem::path data_dir;
  std::filesystem::path output_dir;
};

// Reads the four inputs of the running process.
FolderInputs folder_inputs_from_process();

// HOME when set and not empty, else the user database's entry, else none.
std::optional<std::filesystem::path> home_folder(const FolderInputs& inputs);

// The per-user application-data folder: $XDG_DATA_HOME (when set to an absolute path) else
// home/.local/share, then the application identifier. Fails without a home folder unless
// XDG_DATA_HOME names the place.
std::expected<std::filesystem::path, std::string> platform_data_folder(const FolderInputs& inputs);

// home/Documents/Quorvane/Generated, or data_dir/Generated when there is no home folder.
std::filesystem::path default_output_folder(const FolderInputs& inputs,
                                            const std::filesystem::path& data_dir);

// The shell's rule: the platform folder must resolve (even when QUORVANE_DATA_DIR is set, so a
// broken account shows up at once); QUORVANE_DATA_DIR, unchanged, wins over it.
std::expected<AppFolders, std::string> resolve_app_folders(const FolderInputs& inputs);

// The driver's rule: QUORVANE_DATA_DIR is required and the platform folder is not consulted.
std::expected<AppFolders, std::string> resolve_driver_folders(const FolderInputs& inputs);

// Creates the data folder with its missing parents, private to its owner (0700 whatever the
// umask); an existing folder and the empty path are no error, unless every user may write into
// the folder: then the start is refused with a text that names it and says how to make it
// private, since another user could replace the workspace there. Otherwise the error is the
// system's text.
std::expected<void, std::string> create_data_folder(const std::filesystem::path& data_dir);

// data_dir/workspace.json (just "workspace.json" for an empty data folder).
std::filesystem::path workspace_file_path(const std::filesystem::path& data_dir);

// The start-up line without its line feed: "workspace: " and the workspace file's path.
std::string startup_line(const std::filesystem::path& data_dir);

}  // namespace quorvane::app
