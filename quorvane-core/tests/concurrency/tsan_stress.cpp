// Concurrency check, built with ThreadSanitizer by scripts/tsan-check.sh: the engine commands
// that the interface runs side by side (renderEntry, generate, validate, evaluate) from 8 threads
// at once over one shared sample workspace, while 4 threads save workspaces into one data folder
// through the host commands and one more loads it. Every answer must equal the answer of the
// same call made alone, every load must find a whole workspace, and the file left at the end
// must be one of those saved. Exits non-zero on any difference; ThreadSanitizer reports races.
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "api/commands.hpp"
#include "api/library.hpp"
#include "api/host_commands.hpp"
#include "workspace/model.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_value.hpp"

namespace {

using namespace quorvane;
using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr int kEngineThreads = 8;
constexpr int kSaveThreads = 4;
constexpr int kRounds = 3;
constexpr int kSavesPerThread = 12;

struct Call {
  std::string name;
  Json args;
  std::string expected;  // the answer (or "error: " and the text) of the call made alone
};

std::string outcome(const std::string& name, const Json& args) {
  const auto answer = api::call_command(name, args);
  return answer ? answer->dump() : "error: " + answer.error();
}

// Calls that share the one workspace value: previews of entries from several accounts, a
// generation run of one user, validation of library messages and seeded evaluations.
std::vector<Call> calls(const Json& workspace_value, const workspace::Workspace& sample) {
  std::vector<Call> out;
  int previews = 0;
  for (const auto& environment : sample.environments) {
    for (const auto& user : environment.users) {
      for (const auto& account : user.accounts) {
        for (const auto& history : sample.histories) {
          if (history.name != account.history || history.days.empty() || previews >= 6) continue;
          const auto& day = history.days[history.days.size() / 2];
          if (day.transactions.empty()) continue;
          out.push_back({"renderEntry",
                         {{"workspace", workspace_value},
                          {"environment", environment.name},
                          {"user", user.name},
                          {"account", workspace::account_key(account)},
                          {"history", history.name},
                          {"id", day.transactions.front().id}},
                         {}});
          ++previews;
        }
      }
    }
  }
  const auto& environment = sample.environments.front();
  out.push_back({"generate",
                 {{"workspace", workspace_value},
                  {"selection",
                   {{"environment", environment.name}, {"user", environment.users.front().name}}}},
                 {}});
  const auto library = api::sample_messages();
  for (std::size_t i = 0; i < library.size(); i += 9) {
    out.push_back({"validate", {{"text", std::string(library[i].text)}}, {}});
  }
  out.push_back({"evaluate",
                 {{"expr", "[!r]<!RegEx:r>[A-Z]{4}\\d{2} <!RegEx:r> <!Param:MessageDate>"},
                  {"parameters", workspace_value["parameters"]},
                  {"context", {{"MessageDate", "240229"}}},
                  {"row", 3},
                  {"seed", 99}},
                 {}});
  for (const auto& parameter : sample.parameters) {
    out.push_back({"evaluate",
                   {{"expr", "<!Param:" + parameter.name + ">"},
                    {"parameters", workspace_value["parameters"]},
                    {"row", 2},
                    {"seed", 1}},
                   {}});
  }
  for (Call& call : out) call.expected = outcome(call.name, call.args);
  return out;
}

workspace::Workspace saved_version(const workspace::Workspace& base, int thread, int n) {
  workspace::Workspace version = base;
  version.settings.seed = static_cast<std::uint64_t>(thread * 1000 + n);
  version.environments.resize(1 + static_cast<std::size_t>(n) % base.environments.size());
  return version;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/quorvane-tsan-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 2;
  const fs::path root = pattern;
  const fs::path data = root / "data";
  const fs::path output = root / "out";

  const workspace::Workspace sample = workspace::sample_workspace();
  const Json workspace_value = workspace::workspace_to_value(sample);
  const std::vector<Call> work = calls(workspace_value, sample);
  std::printf("tsan_stress: %zu calls, %d engine threads, %d saving threads\n", work.size(),
              kEngineThreads, kSaveThreads);
  // Every call answers when made alone; a shared failure would prove little.
  for (const Call& call : work) {
    if (call.expected.starts_with("error: ")) {
      std::fprintf(stderr, "tsan_stress: %s failed alone: %s\n", call.name.c_str(),
                   call.expected.c_str());
      return 1;
    }
  }

  std::atomic<int> failures{0};
  std::atomic<bool> saving{true};
  std::vector<std::thread> threads;
  for (int t = 0; t < kEngineThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Each thread walks the calls from its own starting point, so different commands overlap.
        for (std::size_t i = 0; i < work.size(); ++i) {
          const Call& call = work[(i + static_cast<std::size_t>(t) * 3) % work.size()];
          if (outcome(call.name, call.args) != call.expected) {
            std::fprintf(stderr, "tsan_stress: %s answered differently on thread %d\n",
                         call.name.c_str(), t);
            ++failures;
          }
        }
      }
    });
  }
  std::vector<workspace::Workspace> versions;
  std::vector<std::thread> savers;
  for (int t = 0; t < kSaveThreads; ++t) {
    savers.emplace_back([&, t] {
      for (int n = 0; n < kSavesPerThread; ++n) {
        const Json args = {
            {"workspace", workspace::workspace_to_value(saved_version(sample, t, n))}};
        const auto saved = api::call_host_command(data, output, "saveWorkspace", args);
        if (!saved) {
          std::fprintf(stderr, "tsan_stress: save failed: %s\n", saved.error().c_str());
          ++failures;
        }
      }
    });
  }
  std::thread loader([&] {
    while (saving) {
      const auto loaded = api::call_host_command(data, output, "loadWorkspace", nullptr);
      if (!loaded || !(*loaded)["warning"].is_null()) {
        std::fprintf(stderr, "tsan_stress: a load during saves failed: %s\n",
                     loaded ? (*loaded)["warning"].dump().c_str() : loaded.error().c_str());
        ++failures;
      }
    }
  });
  for (std::thread& saver : savers) saver.join();
  saving = false;
  loader.join();
  for (std::thread& thread : threads) thread.join();

  // The file left is one thread's last save.
  const auto loaded = api::call_host_command(data, output, "loadWorkspace", nullptr);
  bool found = false;
  if (loaded) {
    const auto workspace = workspace::workspace_from_value((*loaded)["workspace"]);
    for (int t = 0; t < kSaveThreads && workspace; ++t) {
      found = found || *workspace == saved_version(sample, t, kSavesPerThread - 1);
    }
  }
  if (!found) {
    std::fprintf(stderr, "tsan_stress: the saved workspace is none of the last saves\n");
    ++failures;
  }
  // Damaged copies and temporary files have names of their own: only the workspace may remain.
  for (const auto& entry : fs::directory_iterator(data)) {
    if (entry.path().filename() != "workspace.json") {
      std::fprintf(stderr, "tsan_stress: %s was left behind\n", entry.path().c_str());
      ++failures;
    }
  }
  fs::remove_all(root);
  std::printf("tsan_stress: %s\n", failures == 0 ? "every answer matched" : "FAILED");
  return failures == 0 ? 0 : 1;
}
