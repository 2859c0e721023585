// The host commands: the file and workspace layer that the interface reaches through the shell.
// run_host_command dispatches the nine commands by name; each works only on its JSON arguments,
// the two folders the shell hands over and the file system, and answers a JSON value or an
// error text for the user.
#pragma once

#include <chrono>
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

// Writes the workspace file through a temporary file of its own ("workspace.json.tmp" and a
// random ending), flushed to disk and renamed over "workspace.json", with the data folder flushed
// after the rename. Saves never overlap, within one process or across processes: each holds an
// advisory lock on the data folder, under which it also removes the temporary files that a
// killed save left. Errors are the system's text alone.
std::expected<void, std::string> save_workspace(const std::filesystem::path& data_dir,
                                                const Workspace& workspace);

// Moves a damaged workspace.json aside under a name of its own that carries the time
// ("workspace.json.20261214T225705Z.bad", "-2" and on before ".bad" when the name is taken) and
// answers that name. Never replaces an earlier copy. Errors are the system's text alone.
std::expected<std::string, std::string> keep_damaged_workspace(
    const std::filesystem::path& data_dir, std::chrono::system_clock::time_point now);

// Writes each message's FIN text at its path under `folder`, creating missing folders, and stops
// at the first failure (the files before it stay). A path that is absolute, holds a ".."
// component or a NUL byte is refused as a failure, and so is one that meets a symbolic link below
// `folder` (the folder itself may be a link). Answers the paths written, or the failure's
// text without the folder.
std::expected<std::vector<std::filesystem::path>, std::string> write_generated_files(
    const std::filesystem::path& folder, std::span<const Generated> messages);

}  // namespace quorvane::workspace
