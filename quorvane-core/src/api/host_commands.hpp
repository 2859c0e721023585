// The host's command table: the ten commands with which the interface, through the shell, reads
// and writes files and the saved workspace. A command name and a JSON object of named arguments
// in, one JSON value or one error text out, as with the engine's commands; the work itself is
// the workspace layer's host operations.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvane::api {

// readText, writeText, writeFiles, defaultOutputFolder, readWorkspaceFile, loadWorkspace,
// saveWorkspace, resetWorkspace, writeGenerated, checkOutputFolder. `data_dir` holds
// workspace.json; `output_dir` is the default output folder. Any other name fails with "unknown
// host command \"{}\"".
std::expected<nlohmann::json, std::string> call_host_command(
    const std::filesystem::path& data_dir, const std::filesystem::path& output_dir,
    std::string_view name, const nlohmann::json& args);

}  // namespace quorvane::api
