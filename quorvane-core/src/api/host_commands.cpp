// The host command table and the reading of each command's arguments. A missing or mistyped text
// argument reads "argument \"{key}\" is missing"; the other arguments are read leniently or by the
// workspace's own readers, whose texts name what was found.
#include "api/host_commands.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>
#include <vector>

#include "api/arguments.hpp"
#include "api/workspace_text.hpp"
#include "support/budget.hpp"
#include "support/text.hpp"
#include "workspace/generated.hpp"
#include "workspace/host.hpp"
#include "workspace/parameters.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::api {
namespace {

namespace fs = std::filesystem;
using Answer = std::expected<Json, std::string>;

// What every host command may use besides its arguments.
struct HostFolders {
  const fs::path& data_dir;
  const fs::path& output_dir;
  WorkspaceSaves& saves;
};

// A label names a saved state; the page makes them, a few dozen bytes each.
constexpr std::size_t kMaxLabelBytes = 128;

// The label `key`: empty when it is missing (or not a text), refused when it is too long.
Result<std::string> label_argument(const Json& args, std::string_view key) {
  const Json& value = argument_value(args, key);
  if (!value.is_string()) return std::string();
  std::string label = value.get<std::string>();
  if (label.size() > kMaxLabelBytes) {
    return std::unexpected(
        fmt::format("argument \"{}\" is longer than {} bytes", key, kMaxLabelBytes));
  }
  return label;
}

// The text argument `key`, or "argument \"{key}\" is missing" when the arguments are no object,
// lack the key or hold another type under it.
Result<std::string> host_string_argument(const Json& args, std::string_view key) {
  const Json& value = argument_value(args, key);
  if (!value.is_string()) return std::unexpected(fmt::format("argument \"{}\" is missing", key));
  return value.get<std::string>();
}

// The files of writeFiles: an entry without a text path is "message.txt", without a text an
// empty file; anything that is not a list writes no file.
std::vector<workspace::FileText> argument_files(const Json& args) {
  std::vector<workspace::FileText> files;
  const Json& list = argument_value(args, "files");
  if (!list.is_array()) return files;
  for (const Json& file : list) {
    workspace::FileText& out = files.emplace_back(workspace::FileText{"message.txt", ""});
    if (!file.is_object()) continue;
    if (auto it = file.find("path"); it != file.end() && it->is_string()) {
      out.path = it->get<std::string>();
    }
    if (auto it = file.find("text"); it != file.end() && it->is_string()) {
      out.text = it->get<std::string>();
    }
  }
  return files;
}

Json write_answer(std::size_t count, const std::string& folder) {
  return Json{{"count", count}, {"folder", folder}};
}

// Reads one argument into `name`, or returns its error from the command.
#define QUORVANE_READ(name, expression) \
  auto name = (expression);             \
  if (!name) return std::unexpected(std::move(name.error()))

Answer run_read_text(const HostFolders&, const Json& args) {
  QUORVANE_READ(path, host_string_argument(args, "path"));
  QUORVANE_READ(text, workspace::read_text_file(*path));
  return Json(std::move(*text));
}

Answer run_write_text(const HostFolders&, const Json& args) {
  QUORVANE_READ(path, host_string_argument(args, "path"));
  QUORVANE_READ(text, host_string_argument(args, "text"));
  QUORVANE_READ(written, workspace::write_text_file(*path, *text));
  return Json(nullptr);
}

Answer run_write_files(const HostFolders&, const Json& args) {
  QUORVANE_READ(folder, host_string_argument(args, "folder"));
  const std::vector<workspace::FileText> files = argument_files(args);
  QUORVANE_READ(count, workspace::write_text_files(*folder, files));
  return write_answer(*count, *folder);
}

Answer run_default_output_folder(const HostFolders& folders, const Json&) {
  return Json(workspace::path_text(folders.output_dir));
}

Answer run_read_workspace_file(const HostFolders&, const Json& args) {
  QUORVANE_READ(path, host_string_argument(args, "path"));
  return workspace::read_workspace_file(*path);
}

Answer run_load_workspace(const HostFolders& folders, const Json&) {
  return workspace::load_workspace_answer(folders.data_dir, folders.output_dir);
}

Answer run_save_workspace(const HostFolders& folders, const Json& args) {
  QUORVANE_READ(workspace, workspace::workspace_from_value(argument_value(args, "workspace")));
  QUORVANE_READ(label, label_argument(args, "label"));
  QUORVANE_READ(saved, folders.saves.save_whole(folders.data_dir, *workspace, *label));
  return Json(nullptr);
}

Answer run_save_workspace_changes(const HostFolders& folders, const Json& args) {
  QUORVANE_READ(base, label_argument(args, "base"));
  QUORVANE_READ(label, label_argument(args, "label"));
  if (label->empty()) return std::unexpected(std::string("argument \"label\" is missing"));
  QUORVANE_READ(saved, folders.saves.save_changes(folders.data_dir, *base, *label, args));
  return Json(*saved);
}

Answer run_reset_workspace(const HostFolders& folders, const Json&) {
  QUORVANE_READ(sample, folders.saves.replace([&] {
    return workspace::reset_workspace(folders.data_dir, folders.output_dir);
  }));
  return workspace::workspace_to_value(*sample);
}

Answer run_write_generated(const HostFolders& folders, const Json& args) {
  QUORVANE_READ(folder_text, host_string_argument(args, "folder"));
  QUORVANE_READ(folder, workspace::generated_output_folder(folders.output_dir, *folder_text));
  QUORVANE_READ(messages, workspace::generated_list_from_value(argument_value(args, "messages")));
  QUORVANE_READ(count, workspace::write_generated(*folder, *messages));
  return write_answer(*count, folder->text);
}

Answer run_check_output_folder(const HostFolders& folders, const Json& args) {
  QUORVANE_READ(folder_text, host_string_argument(args, "folder"));
  QUORVANE_READ(folder, workspace::generated_output_folder(folders.output_dir, *folder_text));
  QUORVANE_READ(checked, workspace::check_output_folder(*folder));
  return Json(nullptr);
}

#undef QUORVANE_READ

// ---- The table ---------------------------------------------------------------------------------

struct HostCommand {
  std::string_view name;
  Answer (*run)(const HostFolders& folders, const Json& args);
};

constexpr std::array<HostCommand, 11> kHostCommands = {{
    {"readText", run_read_text},
    {"writeText", run_write_text},
    {"writeFiles", run_write_files},
    {"defaultOutputFolder", run_default_output_folder},
    {"readWorkspaceFile", run_read_workspace_file},
    {"loadWorkspace", run_load_workspace},
    {"saveWorkspace", run_save_workspace},
    {"saveWorkspaceChanges", run_save_workspace_changes},
    {"resetWorkspace", run_reset_workspace},
    {"writeGenerated", run_write_generated},
    {"checkOutputFolder", run_check_output_folder},
}};

// loadWorkspace written as its answer's text, {"path","warning","workspace"}, with the value
// path's bounds and texts. None, with `out` as it was, when a text of the workspace is not UTF-8:
// the value path then gives its own answer.
std::optional<std::expected<void, std::string>> load_workspace_text(const HostFolders& folders,
                                                                    std::string& out) {
  const workspace::WorkspaceBounds bounds;
  auto loaded = workspace::load_workspace(folders.data_dir, folders.output_dir, bounds);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  const std::size_t start = out.size();
  JsonWriter writer(out);
  writer.begin_object();
  writer.plain_key("path");
  writer.string(loaded->path);
  writer.plain_key("warning");
  if (loaded->warning) {
    writer.string(*loaded->warning);
  } else {
    writer.null();
  }
  writer.plain_key("workspace");
  const std::size_t workspace_start = out.size();
  write_workspace(writer, loaded->workspace);
  const std::size_t workspace_size = out.size() - workspace_start;
  writer.end_object();
  if (!writer.valid()) {
    out.resize(start);
    return std::nullopt;
  }
  std::string refused;
  if (workspace_size > bounds.json_bytes) {
    refused = fmt::format(
        "cannot read {}: the workspace takes more than the {} bytes of JSON that "
        "can be loaded",
        loaded->path, bounds.json_bytes);
  } else if (out.size() - start > support::kMaxAnswerBytes) {
    refused = fmt::format("command \"loadWorkspace\" failed: {}", support::answer_too_large_text());
  }
  if (!refused.empty()) {
    out.resize(start);
    return std::unexpected(std::move(refused));
  }
  return std::expected<void, std::string>{};
}

}  // namespace

std::optional<std::expected<void, std::string>> call_host_command_text(const fs::path& data_dir,
                                                                       const fs::path& output_dir,
                                                                       std::string_view name,
                                                                       std::string& out) {
  if (name != "loadWorkspace") return std::nullopt;
  // Loading reads nothing a save keeps.
  WorkspaceSaves none;
  return load_workspace_text({data_dir, output_dir, none}, out);
}

std::expected<nlohmann::json, std::string> call_host_command(const fs::path& data_dir,
                                                             const fs::path& output_dir,
                                                             std::string_view name,
                                                             const nlohmann::json& args) {
  WorkspaceSaves none;
  return call_host_command(data_dir, output_dir, none, name, args);
}

std::expected<nlohmann::json, std::string> call_host_command(const fs::path& data_dir,
                                                             const fs::path& output_dir,
                                                             WorkspaceSaves& saves,
                                                             std::string_view name,
                                                             const nlohmann::json& args) {
  for (const HostCommand& command : kHostCommands) {
    if (command.name != name) continue;
    Answer answer = command.run({data_dir, output_dir, saves}, args);
    // The window receives every answer whole, as it receives an engine command's: the same bound
    // holds (a file of 256 MiB read as text may take several times that once escaped).
    if (answer &&
        support::json_text_size(*answer, support::kMaxAnswerBytes) > support::kMaxAnswerBytes) {
      return std::unexpected(
          fmt::format("command \"{}\" failed: {}", name, support::answer_too_large_text()));
    }
    return answer;
  }
  return std::unexpected(fmt::format("unknown host command \"{}\"", support::quoted_value(name)));
}

}  // namespace quorvane::api
