// The host operations. The workspace file is only ever replaced whole: the new text goes to a
// temporary file of the save's own, is flushed to disk and renamed over the old one, all under an
// advisory lock on the data folder, so that saves of two windows or of a window and a script
// never interleave. A file that exists but cannot be parsed is moved aside under a name of its
// own before the sample takes its place, so the next save never overwrites the user's only copy.
#include "workspace/host.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <utility>

#include "support/fileio.hpp"
#include "support/text.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_file.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::workspace {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWorkspaceFile = kWorkspaceFileName;
// Each save writes a temporary file of its own, "workspace.json.tmp" and a random ending.
std::string temporary_prefix() { return fmt::format("{}.tmp", kWorkspaceFileName); }
// A damaged copy is "workspace.json.{time}.bad", with "-{n}" after the time when several fall in
// one second; this many names of one second are tried before the move counts as failed.
constexpr int kDamagedNameTries = 100;

std::string not_utf8_reason(std::size_t offset) {
  return fmt::format("the file is not valid UTF-8 at byte offset {}", offset);
}

// Why a relative path from data may not be joined to a folder; none when it may.
std::optional<std::string> refused_path(std::string_view path) {
  if (support::holds_nul_byte(path)) return std::string(support::kNulInPath);
  const fs::path relative(path);
  bool escapes = relative.has_root_path();
  for (const fs::path& part : relative) escapes = escapes || part == "..";
  if (escapes) return support::outside_folder_reason(support::quoted_value(path));
  return std::nullopt;
}

// Removes what saves that were killed midway left behind. Only called under the save lock: no
// save is then writing, so every temporary file there is a stale one.
void remove_stale_temporaries(const fs::path& data_dir) {
  const std::string prefix = temporary_prefix();
  std::error_code error;
  for (fs::directory_iterator it(data_dir, error), end; !error && it != end; it.increment(error)) {
    // Saves only ever leave files; anything else of that name is not theirs to remove.
    std::error_code ignored;
    if (it->path().filename().native().starts_with(prefix) &&
        !it->is_directory(ignored)) {
      fs::remove(it->path(), ignored);
    }
  }
}

}  // namespace

std::string path_text(const fs::path& path) {
  return support::encode_utf8(support::decode_utf8_lossy(path.native()));
}

std::expected<std::string, std::string> read_text_file(const std::string& path) {
  auto fail = [&](std::string_view reason) {
    return std::unexpected(fmt::format("cannot read {}: {}", support::quoted_value(path), reason));
  };
  if (support::holds_nul_byte(path)) return fail(support::kNulInPath);
  auto text = support::read_whole_file(path);
  if (!text) return fail(text.error());
  if (auto bad = support::first_invalid_utf8(*text)) return fail(not_utf8_reason(*bad));
  return std::move(*text);
}

std::expected<void, std::string> write_text_file(const std::string& path,
                                                 const std::string& text) {
  if (support::holds_nul_byte(path)) {
    return std::unexpected(
        fmt::format("cannot write {}: {}", support::quoted_value(path), support::kNulInPath));
  }
  const fs::path file(path);
  if (auto made = support::create_folders(file.parent_path()); !made) {
    return std::unexpected(made.error());
  }
  if (auto written = support::write_whole_file(file, text, false); !written) {
    return std::unexpected(
        fmt::format("cannot write {}: {}", support::quoted_value(path), written.error()));
  }
  return {};
}

std::expected<std::size_t, std::string> write_text_files(const std::string& folder_text,
                                                         std::span<const FileText> files) {
  if (support::holds_nul_byte(folder_text)) {
    return std::unexpected(fmt::format("cannot write {}: {}", support::quoted_value(folder_text),
                                       support::kNulInPath));
  }
  const fs::path folder(folder_text);
  // A folder that cannot be made or opened is named, so the user knows which one to fix.
  const auto folder_failure = [&](const std::string& reason) {
    return std::unexpected(
        fmt::format("cannot write to {}: {}", support::quoted_value(folder_text), reason));
  };
  if (auto made = support::create_folders(folder); !made) return folder_failure(made.error());
  std::size_t count = 0;
  for (const FileText& file : files) {
    const fs::path joined = folder / file.path;
    if (auto refused = refused_path(file.path)) {
      return std::unexpected(
          fmt::format("cannot write {}: {}", support::quoted_value(joined.string()), *refused));
    }
    if (auto written = support::write_file_beneath(folder, file.path, file.text); !written) {
      if (written.error().creating_folder) return folder_failure(written.error().reason);
      return std::unexpected(fmt::format(
          "cannot write {}: {}", support::quoted_value(joined.string()), written.error().reason));
    }
    ++count;
  }
  return count;
}

std::expected<Workspace, std::string> read_workspace_file(const std::string& path) {
  auto text = read_text_file(path);
  if (!text) return std::unexpected(text.error());
  auto workspace = workspace_from_json(*text);
  if (!workspace) {
    return std::unexpected(fmt::format("{} is not a Quorvane workspace: {}",
                                       support::quoted_value(path), workspace.error()));
  }
  return std::move(*workspace);
}

std::expected<LoadedWorkspace, std::string> load_workspace(const fs::path& data_dir,
                                                           const fs::path& output_dir) {
  const fs::path path = data_dir / kWorkspaceFile;
  auto text = support::read_whole_file_if_present(path);
  if (!text) {
    return std::unexpected(fmt::format("cannot read {}: {}", path_text(path), text.error()));
  }
  if (!text->has_value()) {
    // A first start: the sample, and nothing written until the first save.
    return LoadedWorkspace{path_text(path), std::nullopt,
                           sample_workspace_with_output_folder(output_dir)};
  }
  std::string reason;
  if (auto bad = support::first_invalid_utf8(**text)) {
    reason = not_utf8_reason(*bad);
  } else {
    auto workspace = workspace_from_json(**text);
    if (workspace) return LoadedWorkspace{path_text(path), std::nullopt, std::move(*workspace)};
    reason = std::move(workspace.error());
  }
  // Keep the damaged file before the sample takes its place: an automatic save follows soon.
  auto kept = keep_damaged_workspace(data_dir, std::chrono::system_clock::now());
  if (!kept) {
    // The start stops here, so the text is all the user gets: which file, which folder, and how
    // to get going again, beside the system's reason.
    return std::unexpected(fmt::format(
        "the saved workspace {} could not be read ({}), and it could not be kept aside in the "
        "data folder {}: {}. Make that folder writable or move workspace.json out of it, then "
        "start Quorvane again.",
        path_text(path), reason, path_text(data_dir.empty() ? fs::path(".") : data_dir),
        kept.error()));
  }
  return LoadedWorkspace{
      path_text(path),
      fmt::format("the saved workspace could not be read ({}); it was kept as {}", reason, *kept),
      sample_workspace_with_output_folder(output_dir)};
}

std::expected<Workspace, std::string> reset_workspace(const fs::path& data_dir,
                                                      const fs::path& output_dir) {
  Workspace sample = sample_workspace_with_output_folder(output_dir);
  if (auto saved = save_workspace(data_dir, sample); !saved) return std::unexpected(saved.error());
  return sample;
}

std::expected<OutputFolder, std::string> generated_output_folder(const fs::path& output_dir,
                                                                 const std::string& folder_text) {
  if (support::trim(folder_text).empty()) return OutputFolder{output_dir, path_text(output_dir)};
  if (support::holds_nul_byte(folder_text)) {
    return std::unexpected(
        fmt::format("cannot write to {}: {}", folder_text, support::kNulInPath));
  }
  return OutputFolder{fs::path(folder_text), folder_text};
}

std::expected<std::size_t, std::string> write_generated(const OutputFolder& folder,
                                                        std::span<const Generated> messages) {
  auto written = write_generated_files(folder.path, messages);
  if (!written) {
    return std::unexpected(fmt::format("cannot write to {}: {}", folder.text, written.error()));
  }
  return written->size();
}

std::expected<std::string, std::string> keep_damaged_workspace(
    const fs::path& data_dir, std::chrono::system_clock::time_point now) {
  const std::string stamp =
      fmt::format("{:%Y%m%dT%H%M%SZ}", std::chrono::floor<std::chrono::seconds>(now));
  const fs::path path = data_dir / kWorkspaceFile;
  std::string last_error;
  for (int n = 1; n <= kDamagedNameTries; ++n) {
    std::string name = n == 1 ? fmt::format("{}.{}.bad", kWorkspaceFile, stamp)
                              : fmt::format("{}.{}-{}.bad", kWorkspaceFile, stamp, n);
    // Never over an earlier copy: each damaged file may be the only trace of some work.
    auto moved = support::rename_file_no_replace(path, data_dir / name);
    if (moved) return name;
    if (!moved.error().exists) return std::unexpected(std::move(moved.error().reason));
    last_error = std::move(moved.error().reason);
  }
  return std::unexpected(last_error);
}

std::expected<void, std::string> save_workspace(const fs::path& data_dir,
                                                const Workspace& workspace) {
  if (auto made = support::create_folders(data_dir); !made) return made;
  const std::string text = workspace_to_pretty_json(workspace);
  // The lock on the data folder keeps out every other save, of this process or another (a
  // second window, a script through the driver), for as long as this one runs.
  auto locked = support::AdvisoryLock::folder(data_dir);
  if (!locked) return std::unexpected(std::move(locked.error().reason));
  remove_stale_temporaries(data_dir);
  auto temporary = support::write_unique_file(data_dir, temporary_prefix(), text);
  if (!temporary) return std::unexpected(std::move(temporary.error()));
  if (auto renamed = support::rename_file(*temporary, data_dir / kWorkspaceFile); !renamed) {
    std::error_code ignored;
    fs::remove(*temporary, ignored);
    return renamed;
  }
  // Without this the rename may be lost in a crash that the file's own data survives.
  return locked->sync();
}

std::expected<std::vector<fs::path>, std::string> write_generated_files(
    const fs::path& folder, std::span<const Generated> messages) {
  std::vector<fs::path> written;
  written.reserve(messages.size());
  for (const Generated& message : messages) {
    if (auto refused = refused_path(message.path)) return std::unexpected(std::move(*refused));
    // The folder comes into being only as the parent of a file: an empty run creates nothing.
    if (auto made = support::create_folders(folder); !made) return std::unexpected(made.error());
    if (auto put = support::write_file_beneath(folder, message.path, message.fin); !put) {
      return std::unexpected(std::move(put.error().reason));
    }
    written.push_back(folder / message.path);
  }
  return written;
}

}  // namespace quorvane::workspace
