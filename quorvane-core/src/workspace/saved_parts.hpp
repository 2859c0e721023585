// Saves that carry what changed. The host keeps the file text of the last saved workspace cut
// into parts (the text around the list of histories, each history's text around its days, and
// each day, all laid out at their depth in the file), so that a save names the parts it did not
// change by their place in that last save and sends only the changed ones, which are read by the
// workspace's own value readers. The file is written whole from the parts, with the very bytes
// that a save of the whole workspace writes.
//
// How a save reaches the disk on this side (the page's side: ui/src/lib/workspace-saves.ts):
//  1. The host command (api/host_commands.cpp) hands saveWorkspace or saveWorkspaceChanges to the
//     caller's SavedWorkspace, with the label the page gives the new state.
//  2. save_changes refuses changes on any state but the one held (the page then saves whole),
//     builds the loaded parts if a load left them to build, and reads the changes against them
//     (apply_workspace_changes); save_whole cuts the workspace into its parts.
//  3. save_workspace_pieces (workspace/host) writes the file from the parts, under the folder's
//     lock: a temporary file, synced; then, where workspace.json is no longer the file last read
//     or written here, another program's version kept aside; then the rename over it.
//  4. Only once the file is written are the new parts held, under the new label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/host.hpp"
#include "workspace/json_value.hpp"
#include "workspace/model.hpp"

namespace quorvane::workspace {

// A part's file text and the bytes it takes as compact JSON (compact_json_size of the text),
// measured once when the part is made: a save measures the whole file by adding them up.
struct SavedText {
  std::string text;
  std::uint64_t compact_size = 0;
};

// A record's file text cut where the value of one of its lists stands; compact_size counts both.
struct TextAround {
  std::string before;
  std::string after;
  std::uint64_t compact_size = 0;
};

// Parts are shared between the states that hold them: a save that keeps a part copies no text.
using PartText = std::shared_ptr<const SavedText>;
using PartAround = std::shared_ptr<const TextAround>;

struct HistoryParts {
  PartAround around;  // the history's text around its days
  std::vector<PartText> days;
};

struct WorkspaceParts {
  PartAround around;  // the workspace's text around its histories
  std::vector<HistoryParts> histories;
};

// The parts of a workspace's file text.
WorkspaceParts workspace_parts(const Workspace& workspace);

// The bytes the parts put together take: the size of workspace_parts_text.
std::uint64_t workspace_parts_size(const WorkspaceParts& parts);

// The file text the parts make up: workspace_to_pretty_json of the workspace they came from.
std::string workspace_parts_text(const WorkspaceParts& parts);

// The same text as pieces that point into the parts (which must outlive them), with its size
// and the size of its compact JSON.
WorkspaceFileText workspace_parts_file(const WorkspaceParts& parts);

// The parts of the changes read against `base`. The changes are
//   {"top": TOP, "histories": [HISTORY, ...]}
// where TOP is the workspace with an empty list of histories, and each HISTORY either the
// number of a history of `base` kept as it is, or {"history": H, "days": [DAY, ...]}, H being
// the history without days and each DAY a day. Any of these given as a number instead stands
// for that part of `base` (the top as 0, a history's own part by its history's number, a day by
// its place among the days of all histories of `base` in order). Each history of `base` is named
// at most once, kept or by its own part (the changes move histories; a copy has a name of its
// own, so it gives its own part), histories of `base` that read alike being one part that may
// be named as often as `base` holds it. A day may be named any number of times: a copied day
// reads alike. A value is read by the workspace's value readers with their error texts; a file
// that would pass `bounds` is refused as a whole save would refuse it.
std::expected<WorkspaceParts, std::string> apply_workspace_changes(
    const WorkspaceParts& base, const Json& changes, const WorkspaceBounds& bounds = {});

// What a save through a holder did: whether it wrote the file (a save of changes on a state
// not held writes nothing), and the warning for the user when another program's version of the
// file was kept aside first (see save_workspace).
struct SaveOutcome {
  bool written = false;
  std::optional<std::string> warning;
};

// A load that a holder held, handed over by hand_over_load.
struct HandedLoad {
  std::optional<Workspace> workspace;  // whose parts were still to be built
  LastFile file;                       // the file as the load left it
};

// What the host holds of the last workspace it saved: the parts and the label the page gave
// that state. The page names the label its changes build on; changes on any other state (the
// page was loaded again, another window saved, the workspace was reset) are refused, and the
// page then saves the whole workspace. Saves through one holder run one at a time.
// The holder also keeps the identity of the workspace file as its last load or save left it:
// each save checks the file against it (see save_workspace), so that another program's version
// is kept, never overwritten unseen. A holder that has neither read nor written checks nothing.
class SavedWorkspace {
 public:
  // A whole save; with a label the parts are held under it, without one nothing is held.
  std::expected<SaveOutcome, std::string> save_whole(const std::filesystem::path& data_dir,
                                                     const Workspace& workspace,
                                                     std::string_view label,
                                                     const WorkspaceBounds& bounds = {});

  // A save of changes on the state labelled `base`, held afterwards as `label`. Not written,
  // with nothing written, when `base` is not the state held. A failed write keeps the state held.
  std::expected<SaveOutcome, std::string> save_changes(const std::filesystem::path& data_dir,
                                                       std::string_view base,
                                                       std::string_view label, const Json& changes,
                                                       const WorkspaceBounds& bounds = {});

  // Saves the sample over the workspace (reset_workspace) with other saves held off; holds no
  // parts afterwards.
  std::expected<ResetWorkspace, std::string> reset(const std::filesystem::path& data_dir,
                                                   const std::filesystem::path& output_dir);

  // Holds the workspace just loaded under `label` (not empty), as save_whole would hold it,
  // without writing anything: the file on disk may be laid out otherwise or have been repaired,
  // and the first save of changes writes it whole from these parts, as a whole save would. The
  // parts are built by build_loaded_parts, or by a save of changes that comes before it. `file`
  // is the workspace file as the load left it.
  void hold_loaded(std::string_view label, Workspace workspace, const support::FileIdentity& file);

  // Notes the workspace file as a load without a label left it; the parts held stay.
  void note_loaded(const support::FileIdentity& file);

  // Builds the parts of the workspace held by hold_loaded, when that is still to be done: the
  // loading answers first, and the work follows it.
  void build_loaded_parts();

  // Whether build_loaded_parts has work to do; false, without waiting, while another thread
  // holds the state (it is then building the parts already, or saving, which builds them first).
  bool loaded_parts_pending();

  // The workspace held by hold_loaded whose parts are still to be built (none when there is
  // none) and the file the last load or save left, handed over: nothing is held afterwards.
  HandedLoad hand_over_load();

  // Holds a load handed over by another holder as a load of its own under `label` would be
  // held: with a label and a workspace as hold_loaded holds it, otherwise as note_loaded notes
  // its file.
  void hold_handed_load(std::string_view label, HandedLoad load);

 private:
  void forget();
  void build_loaded_parts_locked();  // with mutex_ held

  std::mutex mutex_;
  std::string label_;  // empty: no state is held
  WorkspaceParts parts_;
  std::optional<Workspace> loaded_;  // whose parts parts_ stands for, until they are built
  LastFile file_;
};

}  // namespace quorvane::workspace
