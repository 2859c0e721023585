// The host commands: the file and workspace layer that the interface reaches through the shell.
// run_host_command dispatches the nine commands by name; each works only on its JSON arguments,
// the two folders the shell hands over and the file system, and answers a JSON value or an
// error text for the user.
#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/generated.hpp"
#include "workspace/model.hpp"

namespace quorvane::workspace {

// readText, writeText, writeFiles, defaultOutputFolder, readWorkspaceFile, loadWorkspace,
// saveWorkspace, resetWorkspace, writeGenerated. `data_dir` holds workspace.json; `output_dir`
// is the default output folder. Any other name fails with "unknown host command \"{}\"".
std::expected<nlohmann::json, std::string> run_host_command(const std::filesystem::path& data_dir,
                                                            const std::filesystem::path& output_dir,
                                                            std::string_view name,
                                                            const nlohmann::json& args);

// The text argument `key`, or "argument \"{key}\" is missing" when the arguments are no object,
// lack the key or hold another type under it.
std::expected<std::string, std::string> host_string_argument(const nlohmann::json& args,
                                                             std::string_view key);

// Writes the workspace file through "workspace.json.tmp", flushed to disk and renamed over
// "workspace.json". Saves in one process never overlap. Errors are the system's text alone.
std::expected<void, std::string> save_workspace(const std::filesystem::path& data_dir,
                                                const Workspace& workspace);

// Writes each message's FIN text at its path under `folder`, creating missing folders, and stops
// at the first failure (the files before it stay). A path that is absolute, holds a ".."
// component or a NUL byte is refused as a failure. Answers the paths written, or the failure's
// text without the folder.
std::expected<std::vector<std::filesystem::path>, std::string> write_generated_files(
    const std::filesystem::path& folder, std::span<const Generated> messages);

}  // namespace quorvane::workspace
