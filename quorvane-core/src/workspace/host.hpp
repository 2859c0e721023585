// The host operations: the file and workspace work behind the host commands that the interface
// reaches through the shell (their table and the reading of their arguments are api/host_commands).
// Each works only on the values handed in, the two folders the shell hands over and the file
// system, and fails with an error text for the user.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/budget.hpp"
#include "support/fileio.hpp"
#include "workspace/generated.hpp"
#include "workspace/json_value.hpp"
#include "workspace/model.hpp"

namespace quorvane::workspace {

// The name of the workspace file in its data folder.
inline constexpr std::string_view kWorkspaceFileName = "workspace.json";

// The bounds a saved workspace keeps, so that whatever is saved can be loaded again. The window
// receives a loaded workspace as compact JSON in one answer and sends it back in one request,
// both bounded by support::kMaxAnswerBytes (256 MiB): the workspace's compact JSON may take that
// less 64 KiB, room for the envelope of either (its command names and the file's path). The
// file's two-space layout takes about twice the bytes of the compact form for a workspace of
// many history entries, so the file may take twice the answer's bound: 512 MiB.
inline constexpr std::uint64_t kMaxWorkspaceJsonBytes = support::kMaxAnswerBytes - (64u << 10);
inline constexpr std::uint64_t kMaxWorkspaceFileBytes = 2 * support::kMaxAnswerBytes;
struct WorkspaceBounds {
  std::uint64_t file_bytes = kMaxWorkspaceFileBytes;
  std::uint64_t json_bytes = kMaxWorkspaceJsonBytes;
};

// A path as answer text; bytes that are not UTF-8 become U+FFFD so an answer stays valid JSON.
std::string path_text(const std::filesystem::path& path);

// The whole file as UTF-8 text, or "cannot read {path}: {reason}" with the path as passed.
std::expected<std::string, std::string> read_text_file(
    const std::string& path, std::uint64_t max_bytes = support::kMaxFileBytes);

// Writes the text over the file, creating missing folders; "cannot write {path}: {reason}".
// Only a regular file is written over: a FIFO, device or socket is refused at once.
std::expected<void, std::string> write_text_file(const std::string& path, const std::string& text);

// One file of write_text_files, its path relative to the folder.
struct FileText {
  std::string path;
  std::string text;
};

// Writes each file under `folder` (created first, also for no files) and stops at the first
// failure, the files before it staying; a path that would leave the folder is refused. Answers
// the number written.
std::expected<std::size_t, std::string> write_text_files(const std::string& folder,
                                                         std::span<const FileText> files);

// The workspace in a file the user picked, as its value for the window; "{path} is not a
// Quorvane workspace: {reason}" when the file reads but holds no workspace. A file or a
// workspace beyond the bounds is refused as one that cannot be read.
std::expected<Json, std::string> read_workspace_file(const std::string& path,
                                                     const WorkspaceBounds& bounds = {});

// The saved workspace of the data folder, as the application starts with it.
struct LoadedWorkspace {
  std::string path;                    // of workspace.json, as path_text writes it
  std::optional<std::string> warning;  // why a damaged file was replaced by the sample
  Workspace workspace;
  // workspace.json as the load left it: the file read, or none (no file, or a damaged one moved
  // aside). A save compares the file with it to find another program's change.
  support::FileIdentity file;
};

// The sample when there is no workspace.json yet (nothing is written then). A file that cannot
// be read as a workspace (larger than the bound included) is moved aside (see
// keep_damaged_workspace) and the sample answered with a warning that names the kept copy; when
// it cannot be moved, loading fails with a text that names the file and its folder and says what
// the user can do. A workspace.json that is a symbolic link is read through it; one whose target
// is missing (an unmounted share, say) fails the load, as a file that cannot be read does, rather
// than start over on the sample.
std::expected<LoadedWorkspace, std::string> load_workspace(const std::filesystem::path& data_dir,
                                                           const std::filesystem::path& output_dir,
                                                           const WorkspaceBounds& bounds = {});

// load_workspace's answer for the window, {"path", "warning", "workspace"}; a workspace whose
// compact JSON is beyond the bound fails with "cannot read {path}: {reason}".
std::expected<Json, std::string> load_workspace_answer(const std::filesystem::path& data_dir,
                                                       const std::filesystem::path& output_dir,
                                                       const WorkspaceBounds& bounds = {});

// The same answer for a workspace loaded already.
std::expected<Json, std::string> loaded_workspace_answer(LoadedWorkspace loaded,
                                                         const WorkspaceBounds& bounds = {});

// The workspace file that a save last read or wrote, to be found unchanged before it is
// replaced; none when nothing was read or written yet, and then nothing is checked.
using LastFile = std::optional<support::FileIdentity>;

// What a save of the workspace file left: the file it wrote, and where another program had put
// a version of its own in place of the file last read or written, the warning that names where
// that version was kept.
struct SavedFile {
  support::FileIdentity file;
  std::optional<std::string> warning;
};

// The sample with the default output folder, saved over the workspace, and the save.
struct ResetWorkspace {
  Workspace sample;
  SavedFile saved;
};

// Saves the sample with the default output folder over the workspace (checked against `last`
// as save_workspace checks) and answers it.
std::expected<ResetWorkspace, std::string> reset_workspace(const std::filesystem::path& data_dir,
                                                           const std::filesystem::path& output_dir,
                                                           const LastFile& last = std::nullopt);

// The folder generated messages go to, and its text as the answers and errors show it.
struct OutputFolder {
  std::filesystem::path path;
  std::string text;
};

// The folder the user typed, or the default output folder when the text is blank.
std::expected<OutputFolder, std::string> generated_output_folder(
    const std::filesystem::path& output_dir, const std::string& folder_text);

// Whether generation could write into the folder, asked before any generation runs: the folder,
// or where it is missing the nearest folder above it that exists, must be a folder in which a
// file can be made. Nothing is created and nothing stays (see probe_writable_folder). Fails with
// the text a failed generation gives, "cannot write to {folder}: {reason}".
std::expected<void, std::string> check_output_folder(const OutputFolder& folder);

// write_generated_files into the folder, answering how many were written; its failure reads
// "cannot write to {folder}: {reason}".
std::expected<std::size_t, std::string> write_generated(const OutputFolder& folder,
                                                        std::span<const Generated> messages);

// Writes the workspace file through a temporary file of its own ("workspace.json.tmp" and a
// random ending), flushed to disk and renamed over "workspace.json", with the folder flushed
// after the rename. When workspace.json is a symbolic link, the link stays and its target is
// replaced the same way, the temporary file beside it. Saves never overlap, within one process
// or across processes: each holds an advisory lock on the folder it renames in, under which it
// also removes the temporary files that a killed save left. The data folder is created private
// (0700) and refused when every user may write into it; the file is its owner's alone (0600).
// A workspace beyond the bounds is refused before anything is written, so a saved workspace is
// one that loads. Errors are the system's text alone, or the reason for such a refusal.
// Under the lock, just before the rename, the file is compared with `last`: a file that is no
// longer that one (another program renamed a file over it or rewrote it) is first moved aside
// beside it as "workspace.json.{time}.changed-outside" (named as keep_damaged_workspace names,
// never over an earlier copy), and the answer's warning names it. A file that is gone is simply
// written again.
std::expected<SavedFile, std::string> save_workspace(const std::filesystem::path& data_dir,
                                                     const Workspace& workspace,
                                                     const WorkspaceBounds& bounds = {},
                                                     const LastFile& last = std::nullopt);

// save_workspace of the workspace's file text, as workspace_to_pretty_json writes it (the saves
// that put that text together from its parts hand it in whole).
std::expected<SavedFile, std::string> save_workspace_text(const std::filesystem::path& data_dir,
                                                          const std::string& text,
                                                          const WorkspaceBounds& bounds = {},
                                                          const LastFile& last = std::nullopt);

// A workspace's file text as pieces that follow one another, with the bytes it takes in all and
// as compact JSON (compact_json_size of the whole text), known before a byte is put together.
struct WorkspaceFileText {
  std::vector<std::string_view> pieces;
  std::uint64_t size = 0;
  std::uint64_t compact_size = 0;
};

// save_workspace_text of the text the pieces make up, written from the pieces themselves.
std::expected<SavedFile, std::string> save_workspace_pieces(const std::filesystem::path& data_dir,
                                                            const WorkspaceFileText& text,
                                                            const WorkspaceBounds& bounds = {},
                                                            const LastFile& last = std::nullopt);

// The refusal of a workspace whose file would take `file_bytes` bytes, beyond the bound.
std::string workspace_file_too_large(std::uint64_t file_bytes, const WorkspaceBounds& bounds);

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
