// The host operations. The workspace file is only ever replaced whole: the new text goes to a
// temporary file of the save's own, is flushed to disk and renamed over the old one, all under an
// advisory lock on the data folder, so that saves of two windows or of a window and a script
// never interleave. A file that exists but cannot be parsed is moved aside under a name of its
// own before the sample takes its place, so the next save never overwrites the user's only copy;
// and a file that another program put in place of the one last read or written is moved aside
// the same way, under that lock, before the save's rename.
#include "workspace/host.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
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
// A kept copy is "workspace.json.{time}.{kind}", with "-{n}" after the time when several fall in
// one second; this many names of one second are tried before the move counts as failed.
constexpr int kKeptNameTries = 100;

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

// Removes what saves that were killed midway left behind in `folder`, the temporary files named
// `prefix` and more. Only called under the save lock: no save is then writing, so every
// temporary file there is a stale one.
void remove_stale_temporaries(const fs::path& folder, const std::string& prefix) {
  std::error_code error;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end;
       !error && it != end; it.increment(error)) {
    // Saves only ever leave files; anything else of that name is not theirs to remove.
    std::error_code ignored;
    if (it->path().filename().native().starts_with(prefix) && !it->is_directory(ignored)) {
      fs::remove(it->path(), ignored);
    }
  }
}

// Why a workspace is not saved: its file or its compact JSON would pass a bound, and what is
// saved must load. None when it fits. `compact_size` answers the size of the compact JSON.
template <class CompactSize>
std::optional<std::string> beyond_bounds(std::uint64_t size, CompactSize&& compact_size,
                                         const WorkspaceBounds& bounds) {
  if (size > bounds.file_bytes) return workspace_file_too_large(size, bounds);
  // The compact form is never longer than the pretty one, which is all most saves need to know.
  if (size <= bounds.json_bytes) return std::nullopt;
  if (const std::uint64_t compact = compact_size(); compact > bounds.json_bytes) {
    return fmt::format(
        "the workspace is too large to save: it would take {} bytes as JSON, and a workspace "
        "may take at most {} bytes to be loaded again",
        compact, bounds.json_bytes);
  }
  return std::nullopt;
}

// Why a read workspace is not handed to the window: its compact JSON passes the bound.
std::optional<std::string> value_beyond_bounds(const Json& value, const WorkspaceBounds& bounds) {
  if (support::json_text_size(value, bounds.json_bytes) <= bounds.json_bytes) return std::nullopt;
  return fmt::format("the workspace takes more than the {} bytes of JSON that can be loaded",
                     bounds.json_bytes);
}

}  // namespace

std::string path_text(const fs::path& path) {
  return support::encode_utf8(support::decode_utf8_lossy(path.native()));
}

std::expected<std::string, std::string> read_text_file(const std::string& path,
                                                       std::uint64_t max_bytes) {
  auto fail = [&](std::string_view reason) {
    return std::unexpected(fmt::format("cannot read {}: {}", support::quoted_value(path), reason));
  };
  if (support::holds_nul_byte(path)) return fail(support::kNulInPath);
  auto text = support::read_whole_file(path, max_bytes);
  if (!text) return fail(text.error());
  if (auto bad = support::first_invalid_utf8(*text)) return fail(not_utf8_reason(*bad));
  return std::move(*text);
}

std::expected<void, std::string> write_text_file(const std::string& path, const std::string& text) {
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

std::expected<Json, std::string> read_workspace_file(const std::string& path,
                                                     const WorkspaceBounds& bounds) {
  // A copy of a saved workspace.json reads as the file itself does.
  auto text = read_text_file(path, bounds.file_bytes);
  if (!text) return std::unexpected(text.error());
  auto workspace = workspace_from_json(*text);
  if (!workspace) {
    return std::unexpected(fmt::format("{} is not a Quorvane workspace: {}",
                                       support::quoted_value(path), workspace.error()));
  }
  Json value = workspace_to_value(*workspace);
  if (auto refused = value_beyond_bounds(value, bounds)) {
    return std::unexpected(fmt::format("cannot read {}: {}", path, *refused));
  }
  return value;
}

std::expected<LoadedWorkspace, std::string> load_workspace(const fs::path& data_dir,
                                                           const fs::path& output_dir,
                                                           const WorkspaceBounds& bounds) {
  const fs::path path = data_dir / kWorkspaceFile;
  auto read = support::read_whole_file_if_present(path, bounds.file_bytes);
  if (!read) {
    return std::unexpected(fmt::format("cannot read {}: {}", path_text(path), read.error()));
  }
  if (!read->has_value()) {
    // A link to nothing is a file out of reach, not a first start: the sample would be saved
    // over the link at the first change.
    auto target = support::resolve_links(path);
    if (!target) {
      return std::unexpected(fmt::format("cannot read {}: {}", path_text(path), target.error()));
    }
    if (*target != path) {
      return std::unexpected(fmt::format(
          "cannot read {}: it is a symbolic link to {}, which does not exist; connect or restore "
          "that file, or remove the link to start afresh",
          path_text(path), path_text(target->lexically_normal())));
    }
    // A first start: the sample, and nothing written until the first save.
    return LoadedWorkspace{
        path_text(path), std::nullopt, sample_workspace_with_output_folder(output_dir), {}};
  }
  const support::IdentifiedText& file = **read;
  std::string reason;
  if (file.too_large) {
    reason = support::file_too_large_text(bounds.file_bytes);
  } else if (auto bad = support::first_invalid_utf8(file.text)) {
    reason = not_utf8_reason(*bad);
  } else {
    auto workspace = workspace_from_json(file.text);
    if (workspace) {
      return LoadedWorkspace{path_text(path), std::nullopt, std::move(*workspace), file.identity};
    }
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
  // The file moved aside, workspace.json is gone until the first save.
  return LoadedWorkspace{
      path_text(path),
      fmt::format("the saved workspace could not be read ({}); it was kept as {}", reason, *kept),
      sample_workspace_with_output_folder(output_dir),
      {}};
}

std::expected<Json, std::string> load_workspace_answer(const fs::path& data_dir,
                                                       const fs::path& output_dir,
                                                       const WorkspaceBounds& bounds) {
  auto loaded = load_workspace(data_dir, output_dir, bounds);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  return loaded_workspace_answer(std::move(*loaded), bounds);
}

std::expected<Json, std::string> loaded_workspace_answer(LoadedWorkspace loaded,
                                                         const WorkspaceBounds& bounds) {
  Json value = workspace_to_value(loaded.workspace);
  if (auto refused = value_beyond_bounds(value, bounds)) {
    return std::unexpected(fmt::format("cannot read {}: {}", loaded.path, *refused));
  }
  return Json{{"path", std::move(loaded.path)},
              {"warning", loaded.warning ? Json(std::move(*loaded.warning)) : Json(nullptr)},
              {"workspace", std::move(value)}};
}

std::expected<ResetWorkspace, std::string> reset_workspace(const fs::path& data_dir,
                                                           const fs::path& output_dir,
                                                           const LastFile& last) {
  Workspace sample = sample_workspace_with_output_folder(output_dir);
  auto saved = save_workspace(data_dir, sample, {}, last);
  if (!saved) return std::unexpected(std::move(saved.error()));
  return ResetWorkspace{std::move(sample), std::move(*saved)};
}

std::expected<OutputFolder, std::string> generated_output_folder(const fs::path& output_dir,
                                                                 const std::string& folder_text) {
  if (support::trim(folder_text).empty()) return OutputFolder{output_dir, path_text(output_dir)};
  if (support::holds_nul_byte(folder_text)) {
    return std::unexpected(fmt::format("cannot write to {}: {}", folder_text, support::kNulInPath));
  }
  return OutputFolder{fs::path(folder_text), folder_text};
}

std::expected<void, std::string> check_output_folder(const OutputFolder& folder) {
  const auto refused = [&folder](std::string_view reason) {
    return std::unexpected(fmt::format("cannot write to {}: {}", folder.text, reason));
  };
  // Each step drops one component, so the walk ends at the root (or the relative start).
  fs::path existing = folder.path;
  std::error_code error;
  fs::file_status status = fs::status(existing, error);
  while (status.type() == fs::file_type::not_found && existing.has_relative_path()) {
    existing = existing.parent_path();
    status = fs::status(existing.empty() ? fs::path(".") : existing, error);
  }
  if (existing.empty()) existing = ".";
  if (error && status.type() != fs::file_type::not_found) return refused(error.message());
  if (status.type() != fs::file_type::directory) {
    return refused(support::system_error_text(ENOTDIR));
  }
  if (auto writable = support::probe_writable_folder(existing); !writable) {
    return refused(writable.error());
  }
  return {};
}

std::expected<std::size_t, std::string> write_generated(const OutputFolder& folder,
                                                        std::span<const Generated> messages) {
  auto written = write_generated_files(folder.path, messages);
  if (!written) {
    return std::unexpected(fmt::format("cannot write to {}: {}", folder.text, written.error()));
  }
  return written->size();
}

namespace {

// Moves `file` aside in its folder as "{name}.{time}.{kind}" ("-2" and on after the time when
// the name is taken) and answers the new name. Never over an earlier copy: each one may be the
// only trace of some work.
std::expected<std::string, std::string> keep_aside(const fs::path& file, std::string_view kind,
                                                   std::chrono::system_clock::time_point now) {
  const std::string stamp =
      fmt::format("{:%Y%m%dT%H%M%SZ}", std::chrono::floor<std::chrono::seconds>(now));
  const std::string file_name = file.filename().string();
  std::string last_error;
  for (int n = 1; n <= kKeptNameTries; ++n) {
    std::string name = n == 1 ? fmt::format("{}.{}.{}", file_name, stamp, kind)
                              : fmt::format("{}.{}-{}.{}", file_name, stamp, n, kind);
    auto moved = support::rename_file_no_replace(file, file.parent_path() / name);
    if (moved) return name;
    if (!moved.error().exists) return std::unexpected(std::move(moved.error().reason));
    last_error = std::move(moved.error().reason);
  }
  return std::unexpected(last_error);
}

}  // namespace

std::expected<std::string, std::string> keep_damaged_workspace(
    const fs::path& data_dir, std::chrono::system_clock::time_point now) {
  return keep_aside(data_dir / kWorkspaceFile, "bad", now);
}

std::string workspace_file_too_large(std::uint64_t file_bytes, const WorkspaceBounds& bounds) {
  return fmt::format(
      "the workspace is too large to save: its file would take {} bytes, and a workspace file "
      "may take at most {} bytes",
      file_bytes, bounds.file_bytes);
}

std::expected<SavedFile, std::string> save_workspace(const fs::path& data_dir,
                                                     const Workspace& workspace,
                                                     const WorkspaceBounds& bounds,
                                                     const LastFile& last) {
  return save_workspace_text(data_dir, workspace_to_pretty_json(workspace), bounds, last);
}

namespace {

// Moves aside what another program put in place of the file `last` stands for, so that the
// rename that follows replaces no one's work unseen; answers the warning that names the copy,
// none when the file is the one expected or is gone. Runs under the save lock.
std::expected<std::optional<std::string>, std::string> keep_changed_outside(
    const fs::path& data_dir, const fs::path& target, const LastFile& last) {
  if (!last) return std::nullopt;
  const support::FileIdentity now = support::file_identity(target);
  if (!now.exists || now == *last) return std::nullopt;
  auto kept = keep_aside(target, "changed-outside", std::chrono::system_clock::now());
  if (!kept) return std::unexpected(std::move(kept.error()));
  // Beside workspace.json the name says it all; beside a link's target the folder is needed.
  const std::string where =
      target == data_dir / kWorkspaceFile ? *kept : path_text(target.parent_path() / *kept);
  return fmt::format(
      "workspace.json was changed by another program while this window had it open; that "
      "version was kept as {}, and the window's workspace was saved in its place",
      where);
}

// Writes the pieces as the workspace file, once the bounds have let them pass.
std::expected<SavedFile, std::string> replace_workspace_file(
    const fs::path& data_dir, std::span<const std::string_view> pieces, const LastFile& last) {
  if (auto made = support::create_private_folder(data_dir); !made) {
    return std::unexpected(std::move(made.error()));
  }
  // A linked workspace.json stays a link: the file it leads to (in a synced folder, say) is the
  // one replaced, from a temporary file beside it, so that the rename stays within its folder.
  auto target = support::resolve_links(data_dir / kWorkspaceFile);
  if (!target) return std::unexpected(std::move(target.error()));
  const fs::path folder = target->parent_path();
  const std::string prefix = target->filename().string() + ".tmp";
  // The lock on that folder keeps out every other save, of this process or another (a second
  // window, a script through the driver), for as long as this one runs.
  auto locked = support::AdvisoryLock::folder(folder);
  if (!locked) return std::unexpected(std::move(locked.error().reason));
  struct stat info {};
  if (::stat(target->c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    // A rename would replace a FIFO or a device unasked, and fail on a folder.
    return std::unexpected(S_ISDIR(info.st_mode) ? support::system_error_text(EISDIR)
                                                 : std::string(support::kNotRegularFile));
  }
  remove_stale_temporaries(folder, prefix);
  auto temporary = support::write_unique_file(folder, prefix, pieces);
  if (!temporary) return std::unexpected(std::move(temporary.error()));
  const auto drop_temporary = [&] {
    std::error_code ignored;
    fs::remove(*temporary, ignored);
  };
  // Checked once the new text is written, the moment before the rename: a large workspace takes
  // a while to write, and the file may change meanwhile.
  auto kept = keep_changed_outside(data_dir, *target, last);
  if (!kept) {
    drop_temporary();
    return std::unexpected(std::move(kept.error()));
  }
  if (auto renamed = support::rename_file(*temporary, *target); !renamed) {
    drop_temporary();
    // The other version is safe, but the user must still learn where it went.
    if (*kept) return std::unexpected(fmt::format("{} ({})", renamed.error(), **kept));
    return std::unexpected(std::move(renamed.error()));
  }
  // The identity after the rename, which changes the file's change time.
  SavedFile saved{support::file_identity(*target), std::move(*kept)};
  // Without this the rename may be lost in a crash that the file's own data survives.
  if (auto synced = locked->sync(); !synced) return std::unexpected(std::move(synced.error()));
  return saved;
}

}  // namespace

std::expected<SavedFile, std::string> save_workspace_text(const fs::path& data_dir,
                                                          const std::string& text,
                                                          const WorkspaceBounds& bounds,
                                                          const LastFile& last) {
  if (auto refused = beyond_bounds(
          text.size(), [&text] { return compact_json_size(text); }, bounds)) {
    return std::unexpected(std::move(*refused));
  }
  const std::string_view whole[] = {text};
  return replace_workspace_file(data_dir, whole, last);
}

std::expected<SavedFile, std::string> save_workspace_pieces(const fs::path& data_dir,
                                                            const WorkspaceFileText& text,
                                                            const WorkspaceBounds& bounds,
                                                            const LastFile& last) {
  if (auto refused = beyond_bounds(
          text.size, [&text] { return text.compact_size; }, bounds)) {
    return std::unexpected(std::move(*refused));
  }
  return replace_workspace_file(data_dir, text.pieces, last);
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
