// The host command table and the declaration of each command's arguments.
#include "api/host_commands.hpp"

#include <fmt/format.h>

#include <array>
#include <tuple>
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

// ---- Arguments ---------------------------------------------------------------------------------
// Declared as an engine command's are (api/arguments.hpp), with readers of their own: the host
// commands answered with these texts before the engine's "argument "{key}": {reason}" existed,
// and the window's tests and users know them. A text argument that is missing or not a text is
// "argument "{key}" is missing"; the records are read by the workspace's readers, whose texts
// come without a prefix; labels and the files of writeFiles are read leniently.

// A label names a saved state; the page makes them, a few dozen bytes each.
constexpr std::size_t kMaxLabelBytes = 128;

std::string missing_argument(std::string_view key) {
  return fmt::format("argument \"{}\" is missing", key);
}

Result<std::string> text_argument(std::string_view key, const Json& value) {
  if (!value.is_string()) return std::unexpected(missing_argument(key));
  return value.get<std::string>();
}

// Empty when missing (or not a text), refused when too long.
Result<std::string> label_argument(std::string_view key, const Json& value) {
  if (!value.is_string()) return std::string();
  std::string label = value.get<std::string>();
  if (label.size() > kMaxLabelBytes) {
    return std::unexpected(
        fmt::format("argument \"{}\" is longer than {} bytes", key, kMaxLabelBytes));
  }
  return label;
}

// A label that must be given: an empty one is missing.
Result<std::string> required_label_argument(std::string_view key, const Json& value) {
  auto label = label_argument(key, value);
  if (label && label->empty()) return std::unexpected(missing_argument(key));
  return label;
}

// An entry without a text path is "message.txt", without a text an empty file; anything that
// is not a list writes no file.
Result<std::vector<workspace::FileText>> files_argument(std::string_view, const Json& list) {
  std::vector<workspace::FileText> files;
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

// A record read by the workspace's own reader, its text as that reader gives it.
template <auto reader>
auto record_argument(std::string_view, const Json& value) -> decltype(reader(value)) {
  return reader(value);
}

template <class Args>
constexpr Argument<Args, std::string> text(std::string_view key, std::string Args::*member) {
  return {key, member, Presence::Required, text_argument};
}

struct PathArgs {
  std::string path;
};
constexpr auto kPathArgs = std::tuple{text("path", &PathArgs::path)};

struct WriteTextArgs {
  std::string path;
  std::string text;
};
constexpr auto kWriteTextArgs =
    std::tuple{text("path", &WriteTextArgs::path), text("text", &WriteTextArgs::text)};

struct WriteFilesArgs {
  std::string folder;
  std::vector<workspace::FileText> files;
};
constexpr auto kWriteFilesArgs =
    std::tuple{text("folder", &WriteFilesArgs::folder),
               Argument<WriteFilesArgs, std::vector<workspace::FileText>>{
                   "files", &WriteFilesArgs::files, Presence::Required, files_argument}};

struct SaveArgs {
  workspace::Workspace workspace;
  std::string label;
};
constexpr auto kSaveArgs = std::tuple{
    Argument<SaveArgs, workspace::Workspace>{"workspace", &SaveArgs::workspace, Presence::Required,
                                             record_argument<workspace::workspace_from_value>},
    Argument<SaveArgs, std::string>{"label", &SaveArgs::label, Presence::Required, label_argument}};

struct LoadArgs {
  std::string label;
};
constexpr auto kLoadArgs = std::tuple{
    Argument<LoadArgs, std::string>{"label", &LoadArgs::label, Presence::Required, label_argument}};

// The changes themselves are read by the saves from the whole argument object.
struct SaveChangesArgs {
  std::string base;
  std::string label;
};
constexpr auto kSaveChangesArgs =
    std::tuple{Argument<SaveChangesArgs, std::string>{"base", &SaveChangesArgs::base,
                                                      Presence::Required, label_argument},
               Argument<SaveChangesArgs, std::string>{"label", &SaveChangesArgs::label,
                                                      Presence::Required, required_label_argument}};

struct FolderArgs {
  std::string folder;
};
constexpr auto kFolderArgs = std::tuple{text("folder", &FolderArgs::folder)};

// Read once the folder has been found good, so that a folder outside the output folder is
// refused before the messages are read.
struct MessagesArgs {
  std::vector<workspace::Generated> messages;
};
constexpr auto kMessagesArgs = std::tuple{Argument<MessagesArgs, std::vector<workspace::Generated>>{
    "messages", &MessagesArgs::messages, Presence::Required,
    record_argument<workspace::generated_list_from_value>}};

Json write_answer(std::size_t count, const std::string& folder) {
  return Json{{"count", count}, {"folder", folder}};
}

// ---- The commands ------------------------------------------------------------------------------

// Takes the value of a step into `name`, or returns its error from the command.
#define QUORVANE_TRY(name, expression) \
  auto name = (expression);            \
  if (!name) return std::unexpected(std::move(name.error()))

Answer run_read_text(const HostFolders&, const Json& json) {
  QUORVANE_TRY(args, (read_arguments<PathArgs, kPathArgs>(json)));
  QUORVANE_TRY(text, workspace::read_text_file(args->path));
  return Json(std::move(*text));
}

Answer run_write_text(const HostFolders&, const Json& json) {
  QUORVANE_TRY(args, (read_arguments<WriteTextArgs, kWriteTextArgs>(json)));
  QUORVANE_TRY(written, workspace::write_text_file(args->path, args->text));
  return Json(nullptr);
}

Answer run_write_files(const HostFolders&, const Json& json) {
  QUORVANE_TRY(args, (read_arguments<WriteFilesArgs, kWriteFilesArgs>(json)));
  QUORVANE_TRY(count, workspace::write_text_files(args->folder, args->files));
  return write_answer(*count, args->folder);
}

Answer run_default_output_folder(const HostFolders& folders, const Json&) {
  return Json(workspace::path_text(folders.output_dir));
}

Answer run_read_workspace_file(const HostFolders&, const Json& json) {
  QUORVANE_TRY(args, (read_arguments<PathArgs, kPathArgs>(json)));
  return workspace::read_workspace_file(args->path);
}

// Only the text path holds the loaded workspace under the label: a workspace it cannot write
// (a text that is not UTF-8) reaches the page otherwise than the parts would stand on disk, and
// the page's first save then goes whole.
Answer run_load_workspace(const HostFolders& folders, const Json& json) {
  QUORVANE_TRY(args, (read_arguments<LoadArgs, kLoadArgs>(json)));
  QUORVANE_TRY(loaded, workspace::load_workspace(folders.data_dir, folders.output_dir));
  folders.saves.note_loaded(loaded->file);
  return workspace::loaded_workspace_answer(std::move(*loaded));
}

// A save that kept another program's version of the file aside answers {"warning": TEXT}, for
// the user to hear where it went; any other answers as it always has.
Json save_answer(const workspace::SaveOutcome& saved, Json usual) {
  if (saved.warning) return Json{{"warning", *saved.warning}};
  return usual;
}

Answer run_save_workspace(const HostFolders& folders, const Json& json) {
  QUORVANE_TRY(args, (read_arguments<SaveArgs, kSaveArgs>(json)));
  QUORVANE_TRY(saved, folders.saves.save_whole(folders.data_dir, args->workspace, args->label));
  return save_answer(*saved, nullptr);
}

Answer run_save_workspace_changes(const HostFolders& folders, const Json& json) {
  QUORVANE_TRY(args, (read_arguments<SaveChangesArgs, kSaveChangesArgs>(json)));
  QUORVANE_TRY(saved, folders.saves.save_changes(folders.data_dir, args->base, args->label, json));
  return save_answer(*saved, saved->written);
}

// The sample, or {"warning": TEXT, "workspace": SAMPLE} when another program's version was kept.
Answer run_reset_workspace(const HostFolders& folders, const Json&) {
  QUORVANE_TRY(reset, folders.saves.reset(folders.data_dir, folders.output_dir));
  Json sample = workspace::workspace_to_value(reset->sample);
  if (!reset->saved.warning) return sample;
  return Json{{"warning", *reset->saved.warning}, {"workspace", std::move(sample)}};
}

Answer run_write_generated(const HostFolders& folders, const Json& json) {
  QUORVANE_TRY(args, (read_arguments<FolderArgs, kFolderArgs>(json)));
  QUORVANE_TRY(folder, workspace::generated_output_folder(folders.output_dir, args->folder));
  QUORVANE_TRY(messages, (read_arguments<MessagesArgs, kMessagesArgs>(json)));
  QUORVANE_TRY(count, workspace::write_generated(*folder, messages->messages));
  return write_answer(*count, folder->text);
}

Answer run_check_output_folder(const HostFolders& folders, const Json& json) {
  QUORVANE_TRY(args, (read_arguments<FolderArgs, kFolderArgs>(json)));
  QUORVANE_TRY(folder, workspace::generated_output_folder(folders.output_dir, args->folder));
  QUORVANE_TRY(checked, workspace::check_output_folder(*folder));
  return Json(nullptr);
}

#undef QUORVANE_TRY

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
// With a label the loaded workspace is held under it once the answer is written, its parts to
// be built after the answer has gone (WorkspaceSaves::build_loaded_parts).
std::optional<std::expected<void, std::string>> load_workspace_text(const HostFolders& folders,
                                                                    const Json& json,
                                                                    std::string& out) {
  auto args = read_arguments<LoadArgs, kLoadArgs>(json);
  if (!args) return std::unexpected(std::move(args.error()));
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
  if (args->label.empty()) {
    folders.saves.note_loaded(loaded->file);
  } else {
    folders.saves.hold_loaded(args->label, std::move(loaded->workspace), loaded->file);
  }
  return std::expected<void, std::string>{};
}

}  // namespace

std::expected<std::string, std::string> load_workspace_label(const nlohmann::json& args) {
  auto read = read_arguments<LoadArgs, kLoadArgs>(args);
  if (!read) return std::unexpected(std::move(read.error()));
  return std::move(read->label);
}

std::optional<std::expected<void, std::string>> call_host_command_text(const fs::path& data_dir,
                                                                       const fs::path& output_dir,
                                                                       std::string_view name,
                                                                       std::string& out) {
  WorkspaceSaves none;
  return call_host_command_text(data_dir, output_dir, none, name, nullptr, out);
}

std::optional<std::expected<void, std::string>> call_host_command_text(
    const fs::path& data_dir, const fs::path& output_dir, WorkspaceSaves& saves,
    std::string_view name, const nlohmann::json& args, std::string& out) {
  if (name != "loadWorkspace") return std::nullopt;
  return load_workspace_text({data_dir, output_dir, saves}, args, out);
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
