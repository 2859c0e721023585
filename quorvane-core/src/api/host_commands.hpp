// The host's command table: the eleven commands with which the interface, through the shell, reads
// and writes files and the saved workspace. A command name and a JSON object of named arguments
// in, one JSON value or one error text out, as with the engine's commands; the work itself is
// the workspace layer's host operations.
#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "api/workspace_saves.hpp"

namespace quorvane::api {

// readText, writeText, writeFiles, defaultOutputFolder, readWorkspaceFile, loadWorkspace,
// saveWorkspace, saveWorkspaceChanges, resetWorkspace, writeGenerated, checkOutputFolder.
// `data_dir` holds workspace.json; `output_dir` is the default output folder; `saves` is what the
// caller keeps between saves. Any other name fails with "unknown host command \"{}\"".
//
// saveWorkspace {workspace, label?} saves the whole workspace, and with a label keeps its parts
// under that name. saveWorkspaceChanges {base, label, top, histories} saves the changes made to
// the state named `base` (see workspace::apply_workspace_changes) and answers true, or false
// with nothing written when `base` is not the state kept: the caller then saves the whole.
// Every save (resetWorkspace too) first checks workspace.json against the file that the last
// load or save through `saves` left (see workspace::save_workspace); when another program's
// version was kept aside, saveWorkspace and saveWorkspaceChanges answer {"warning": TEXT}
// (the save was written) and resetWorkspace {"warning": TEXT, "workspace": SAMPLE}.
// loadWorkspace {label?} with a label keeps the loaded workspace's parts under it, as a whole
// save of that workspace would (see WorkspaceSaves::hold_loaded); the caller runs what
// loaded_parts_work hands it once the answer is on its way, or the first save of changes builds
// them.
std::expected<nlohmann::json, std::string> call_host_command(
    const std::filesystem::path& data_dir, const std::filesystem::path& output_dir,
    WorkspaceSaves& saves, std::string_view name, const nlohmann::json& args);

// The same with nothing kept from an earlier save: saveWorkspaceChanges answers false.
std::expected<nlohmann::json, std::string> call_host_command(
    const std::filesystem::path& data_dir, const std::filesystem::path& output_dir,
    std::string_view name, const nlohmann::json& args);

// The same command's answer written as JSON text appended to `out`, the same bytes as the value
// path's answer dumped, for the commands whose answer grows with the workspace (loadWorkspace,
// whose tree would cost more than reading the file). On an error the text is the value path's
// and `out` is as it was; none, with `out` as it was, for any other command, which the value
// path answers.
std::optional<std::expected<void, std::string>> call_host_command_text(
    const std::filesystem::path& data_dir, const std::filesystem::path& output_dir,
    WorkspaceSaves& saves, std::string_view name, const nlohmann::json& args, std::string& out);

// The same with no arguments and nothing kept.
std::optional<std::expected<void, std::string>> call_host_command_text(
    const std::filesystem::path& data_dir, const std::filesystem::path& output_dir,
    std::string_view name, std::string& out);

// The label of loadWorkspace's arguments as the command reads it (empty when none is given), or
// the command's error for it.
std::expected<std::string, std::string> load_workspace_label(const nlohmann::json& args);

}  // namespace quorvane::api
