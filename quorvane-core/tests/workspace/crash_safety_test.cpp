// A save must leave workspace.json whole whatever moment the process dies at, with another process
// saving into the same data folder at the same time: two child processes save changing
// workspaces over and over and are killed with SIGKILL at random moments; after every kill the
// file must exist, read, and be exactly one of the workspaces that were saved, and no save of
// either child may have failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "workspace/host.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_file.hpp"
#include "temp_folder.hpp"

namespace quorvane::workspace {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 200;
// Versions saved by the first child of round r are r * kStride + 1, r * kStride + 2, ..., those of
// the second r * kStride + kStride / 2 + 1, ...
constexpr std::uint64_t kStride = 1'000'000;

// Version n of the workspace: its number in the seed, and a size that changes from one version
// to the next, so that a file cut short or mixed from two saves cannot pass for a whole one.
Workspace version(const Workspace& base, std::uint64_t n) {
  Workspace workspace = base;
  workspace.settings.seed = n;
  workspace.environments.resize(1 + n % base.environments.size());
  workspace.histories.front().description =
      std::string(n * 7919 % 20000, static_cast<char>('a' + n % 26));
  return workspace;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Saves versions first, first + 1, ... until killed (or, should the parent be gone, after a
// while), telling the parent through `ready` just before the first save.
[[noreturn]] void save_forever(const fs::path& data, const Workspace& base, std::uint64_t first,
                               int ready) {
  const pid_t parent = ::getppid();
  const char byte = 1;
  if (::write(ready, &byte, 1) != 1) ::_exit(3);
  for (std::uint64_t n = first; n < first + kStride / 2 - 1 && ::getppid() == parent; ++n) {
    if (!save_workspace(data, version(base, n))) ::_exit(4);
  }
  ::_exit(0);
}

TEST(CrashSafety, WorkspaceFileSurvivesKillsDuringSaves) {
  const test_support::TempFolder folder("quorvane-crash");
  const fs::path data = folder.path() / "data";
  // One history and a few templates are enough: a smaller file saves faster, so the kills
  // take less time.
  Workspace base = sample_workspace();
  base.histories.resize(1);
  if (base.histories.front().days.size() > 3) base.histories.front().days.resize(3);
  if (base.templates.size() > 4) base.templates.resize(4);
  ASSERT_GE(base.environments.size(), 2u);

  // The first version comes from here; the time of a few saves sets the range of kill moments.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(save_workspace(data, version(base, 0)));
  const auto save_time =
      std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - start)
                                     .count() /
                                 4,
                             50);

  std::mt19937_64 random(20240229);
  std::uniform_int_distribution<std::int64_t> delay(0, 3 * save_time);
  int kills_with_temporary = 0;
  std::uint64_t last = 0;
  auto start_child = [&](std::uint64_t first) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return pid_t{-1};
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_ends[0]);
      save_forever(data, base, first, pipe_ends[1]);
    }
    ::close(pipe_ends[1]);
    char byte = 0;
    const bool started = child > 0 && ::read(pipe_ends[0], &byte, 1) == 1;
    ::close(pipe_ends[0]);
    return started ? child : pid_t{-1};
  };
  // A child that ended before its kill had a save refused (or the parent vanished).
  auto kill_child = [](pid_t child) {
    if (::kill(child, SIGKILL) != 0) return false;
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
  };
  auto temporary_left = [&] {
    for (const auto& entry : fs::directory_iterator(data)) {
      if (entry.path().filename().string().starts_with("workspace.json.tmp")) return true;
    }
    return false;
  };
  for (int round = 1; round <= kKills; ++round) {
    const std::uint64_t first = static_cast<std::uint64_t>(round) * kStride + 1;
    const pid_t one = start_child(first);
    ASSERT_GT(one, 0) << "the first child did not start";
    const pid_t two = start_child(first + kStride / 2);
    ASSERT_GT(two, 0) << "the second child did not start";
    ::usleep(static_cast<useconds_t>(delay(random)));
    ASSERT_TRUE(kill_child(one)) << "the first child ended on its own in round " << round;
    ::usleep(static_cast<useconds_t>(delay(random) / 4));
    ASSERT_TRUE(kill_child(two)) << "the second child ended on its own in round " << round;

    if (temporary_left()) ++kills_with_temporary;
    const fs::path file = data / "workspace.json";
    ASSERT_TRUE(fs::exists(file)) << "round " << round;
    const std::string text = read(file);
    const auto saved = workspace_from_json(text);
    ASSERT_TRUE(saved.has_value()) << "round " << round << ": " << saved.error();
    const std::uint64_t n = saved->settings.seed;
    // What the file held before this round, or one of this round's versions.
    const bool plausible = n == last || n / kStride == static_cast<std::uint64_t>(round);
    ASSERT_TRUE(plausible) << "round " << round << " found version " << n << " after " << last;
    ASSERT_EQ(text, workspace_to_pretty_json(version(base, n))) << "round " << round;
    last = n;
  }
  // The kills must have landed inside saves, or the test proved nothing.
  EXPECT_GT(kills_with_temporary, 0);
}

}  // namespace
}  // namespace quorvane::workspace
