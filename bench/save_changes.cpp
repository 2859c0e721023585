// A save of one changed amount in a very large workspace, from the changes to the file on disk,
// as the host makes it after an automatic save: the workspace file named on the command line (a
// copy of it is saved into a scratch folder) is loaded under a label, its parts built, then one
// entry's amount is changed and the changes saved, over and over. Each save is timed whole
// (median and 95th percentile), and once more step by step in two ways: putting the parts
// together into one text, measuring it against the bounds and writing it, then the flushes and
// the rename, beside writing from the parts themselves as the host does, so that a slow step
// shows as such and the two ways can be compared.
//
//   bench_save_changes /tmp/lw/w100k/workspace.json [saves] [scratch folder]
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fileio.hpp"
#include "workspace/host.hpp"
#include "workspace/saved_parts.hpp"
#include "workspace/workspace_file.hpp"
#include "workspace/workspace_value.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;
using namespace quorvane::workspace;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The history with the most days, and the day in its middle: the change lands among many kept
// parts, as a change in a long history does.
struct Target {
  std::size_t history = 0;
  std::size_t day = 0;
};

Target pick_target(const Workspace& workspace) {
  Target target;
  for (std::size_t h = 0; h < workspace.histories.size(); ++h) {
    if (workspace.histories[h].days.size() > workspace.histories[target.history].days.size()) {
      target.history = h;
    }
  }
  target.day = workspace.histories[target.history].days.size() / 2;
  return target;
}

// The changes a page sends for the day with its first entry's amount set to `amount`: every
// other part named by its place in the last save.
Json one_amount_changes(const Workspace& workspace, const Target& target, HistoryDay day,
                        std::string_view amount) {
  for (Transaction& entry : day.transactions) {
    if (entry.mt == MessageType::MT900 || entry.mt == MessageType::MT910) {
      entry.amount = *Decimal::parse(amount);
      break;
    }
  }
  AccountHistory one{workspace.histories[target.history].name,
                     workspace.histories[target.history].description,
                     {std::move(day)}};
  Json day_value = history_to_value(one)["days"][0];
  Json histories = Json::array();
  std::size_t first_day = 0;
  for (std::size_t h = 0; h < workspace.histories.size(); ++h) {
    const std::size_t count = workspace.histories[h].days.size();
    if (h != target.history) {
      histories.push_back(h);
    } else {
      Json days = Json::array();
      for (std::size_t d = 0; d < count; ++d) {
        days.push_back(d == target.day ? day_value : Json(first_day + d));
      }
      histories.push_back(Json{{"history", h}, {"days", std::move(days)}});
    }
    first_day += count;
  }
  return Json{{"top", 0}, {"histories", std::move(histories)}};
}

void report(std::string_view what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  const double p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
  fmt::print("{:<44} median {:8.1f} ms   p95 {:8.1f} ms   ({} runs)\n", what, median, p95,
             times.size());
}

// Step by step from one text of the parts: the text, the bounds, a temporary file written,
// flushed, renamed, the folder flushed.
void steps(const fs::path& folder, const WorkspaceParts& parts, std::vector<double>* times) {
  auto at = Clock::now();
  std::string text = workspace_parts_text(parts);
  times[0].push_back(ms_since(at));
  at = Clock::now();
  volatile std::uint64_t compact = compact_json_size(text);
  (void)compact;
  times[1].push_back(ms_since(at));
  const fs::path temporary = folder / "workspace.json.tmpbench";
  const fs::path target = folder / "workspace.json";
  at = Clock::now();
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  times[2].push_back(ms_since(at));
  at = Clock::now();
  ::fsync(fd);
  ::close(fd);
  times[3].push_back(ms_since(at));
  at = Clock::now();
  ::rename(temporary.c_str(), target.c_str());
  times[4].push_back(ms_since(at));
  at = Clock::now();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::fsync(dir);
  ::close(dir);
  times[5].push_back(ms_since(at));
  at = Clock::now();
  std::string().swap(text);
  times[6].push_back(ms_since(at));
}

// Step by step as the host saves: pieces that point into the parts, written to a
// temporary file that is flushed, renamed, the folder flushed.
void piece_steps(const fs::path& folder, const WorkspaceParts& parts, std::vector<double>* times) {
  auto at = Clock::now();
  WorkspaceFileText file = workspace_parts_file(parts);
  times[0].push_back(ms_since(at));
  at = Clock::now();
  auto temporary = support::write_unique_file(folder, "workspace.json.tmp", file.pieces);
  times[1].push_back(ms_since(at));
  at = Clock::now();
  (void)support::rename_file(*temporary, folder / "workspace.json");
  times[2].push_back(ms_since(at));
  at = Clock::now();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::fsync(dir);
  ::close(dir);
  times[3].push_back(ms_since(at));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fmt::print(stderr, "usage: {} WORKSPACE.json [saves] [scratch folder]\n", argv[0]);
    return 2;
  }
  const int saves = argc > 2 ? std::stoi(argv[2]) : 10;
  const fs::path folder = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "save-bench";
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0700);

  auto text = support::read_whole_file(argv[1], std::uint64_t{1} << 31);
  if (!text) {
    fmt::print(stderr, "cannot read {}: {}\n", argv[1], text.error());
    return 1;
  }
  auto loaded = workspace_from_json(*text);
  if (!loaded) {
    fmt::print(stderr, "cannot read {}: {}\n", argv[1], loaded.error());
    return 1;
  }
  std::string().swap(*text);
  const Target target = pick_target(*loaded);
  const HistoryDay day = loaded->histories[target.history].days[target.day];
  const std::vector<Json> changes = {one_amount_changes(*loaded, target, day, "1234.56"),
                                     one_amount_changes(*loaded, target, day, "6543.21")};

  auto built = Clock::now();
  WorkspaceParts base = workspace_parts(*loaded);
  fmt::print("building the parts of the loaded workspace: {:.1f} ms\n", ms_since(built));

  SavedWorkspace saved;
  if (auto whole = saved.save_whole(folder, *loaded, "0"); !whole) {
    fmt::print(stderr, "the first save failed: {}\n", whole.error());
    return 1;
  }
  const std::uint64_t size = fs::file_size(folder / "workspace.json");
  fmt::print("{} histories, day {} of history {}; the file takes {} bytes\n",
             loaded->histories.size(), target.day, target.history, size);

  std::vector<double> whole;
  std::vector<double> step_times[7];
  for (int n = 0; n < saves; ++n) {
    auto at = Clock::now();
    auto done =
        saved.save_changes(folder, std::to_string(n), std::to_string(n + 1), changes[n % 2]);
    whole.push_back(ms_since(at));
    if (!done || !done->written) {
      fmt::print(stderr, "save {} failed: {}\n", n, done ? "refused" : done.error());
      return 1;
    }
  }
  report("save of one changed amount", whole);

  // The same saves, once more step by step, from the parts applied on their own.
  std::vector<double> apply;
  for (int n = 0; n < saves; ++n) {
    auto at = Clock::now();
    auto parts = apply_workspace_changes(base, changes[n % 2]);
    apply.push_back(ms_since(at));
    steps(folder, *parts, step_times);
  }
  report("  reading the changes into parts", apply);
  const char* names[] = {"  one text of the parts",
                         "  its compact size (bounds)",
                         "  write(2) of the text",
                         "  fsync and close of the file",
                         "  rename",
                         "  fsync of the folder",
                         "  freeing the text"};
  for (int i = 0; i < 7; ++i) report(names[i], step_times[i]);

  std::vector<double> piece_times[4];
  for (int n = 0; n < saves; ++n) {
    auto parts = apply_workspace_changes(base, changes[n % 2]);
    piece_steps(folder, *parts, piece_times);
  }
  const char* piece_names[] = {"  pieces of the parts", "  written and flushed from the pieces",
                               "  rename", "  fsync of the folder"};
  for (int i = 0; i < 4; ++i) report(piece_names[i], piece_times[i]);
  return 0;
}
