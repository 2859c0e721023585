// The engine commands as the page calls them: renderEntry, validate and generate through
// call_command, with the sample workspace and with workspaces whose one large history holds
// 1,000, 10,000 and 100,000 entries. The engine is stateless, so every renderEntry reads the
// whole workspace value again: that reading is part of the figure, and the baseline
// BM_ReadWorkspace (reading the same value into records and nothing else) shows how much of it
// the render itself adds. BM_RenderEntryFromText also parses the JSON text first, as the shell
// does before it calls the engine. The live preview needs renderEntry within 16 ms at 1,000
// entries and within 100 ms at 10,000.
#include "api/commands.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "api/library.hpp"
#include "common/history.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_value.hpp"

namespace {

using namespace quorvane;
using nlohmann::json;
using standard::MessageType;

using bench::kBenchEnvironment;
using bench::kBenchUser;

// Each day: eight confirmations, then an MT940 that reports them; every entry made from the
// template of the sample's first history for its type, with that template's fields. (That
// history has no MT942, so the days have no interim report.)
bench::HistoryShape history_shape() {
  return {std::chrono::year{2012} / 1 / 2, {MessageType::MT940}, bench::sample_entries()};
}

// The workspace value and the id of its bench history's last MT940, which reports the
// confirmations of its day.
struct BenchWorkspace {
  json value;
  std::uint64_t latest_statement = 0;
};

// The sample workspace, plus (for entries > 0) the bench history and an account that uses it.
BenchWorkspace make_workspace(std::int64_t entries) {
  if (entries == 0) return {workspace::workspace_to_value(workspace::sample_workspace())};
  workspace::AccountHistory history = bench::bench_history(entries, history_shape());
  const std::uint64_t latest_statement = bench::latest_id(history, MessageType::MT940);
  return {workspace::workspace_to_value(bench::bench_workspace(std::move(history))),
          latest_statement};
}

const BenchWorkspace& workspace_of(std::int64_t entries) {
  static std::map<std::int64_t, BenchWorkspace> cache;
  auto found = cache.find(entries);
  if (found == cache.end()) found = cache.emplace(entries, make_workspace(entries)).first;
  return found->second;
}

json render_entry_args(std::int64_t entries) {
  const BenchWorkspace& ws = workspace_of(entries);
  if (entries == 0) {
    // The sample's demo account and the statement of its history's second day.
    return {{"workspace", ws.value},      {"environment", "Demo"},
            {"user", "demo@example.com"}, {"account", "KAVRGB20XXX/12345678"},
            {"history", "0001_BasicDay"}, {"id", 6}};
  }
  return {{"workspace", ws.value},
          {"environment", kBenchEnvironment},
          {"user", kBenchUser},
          {"account", bench::kBenchAccount},
          {"history", bench::kBenchHistory},
          {"id", ws.latest_statement}};
}

void run(benchmark::State& state, std::string_view command, const json& args) {
  for (auto _ : state) {
    auto answer = api::call_command(command, args);
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(answer->size());
  }
}

void BM_ReadWorkspace(benchmark::State& state) {
  const json& ws = workspace_of(state.range(0)).value;
  for (auto _ : state) {
    auto read = workspace::workspace_from_value(ws);
    benchmark::DoNotOptimize(read->histories.size());
  }
}
BENCHMARK(BM_ReadWorkspace)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_RenderEntry(benchmark::State& state) {
  run(state, "renderEntry", render_entry_args(state.range(0)));
}
BENCHMARK(BM_RenderEntry)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_RenderEntryFromText(benchmark::State& state) {
  const std::string text = render_entry_args(state.range(0)).dump();
  for (auto _ : state) {
    auto answer = api::call_command("renderEntry", json::parse(text));
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(answer->size());
  }
}
BENCHMARK(BM_RenderEntryFromText)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole library pasted at once: 68 messages cut apart, read and validated.
void BM_ValidateLibrary(benchmark::State& state) {
  std::string pasted;
  for (const api::SampleMessage& sample : api::sample_messages()) {
    pasted += sample.text;
    pasted += "\r\n";
  }
  run(state, "validate", json{{"text", pasted}});
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(api::sample_messages().size()));
}
BENCHMARK(BM_ValidateLibrary)->Unit(benchmark::kMillisecond);

// Every entry of every account in the workspace.
void BM_Generate(benchmark::State& state) {
  run(state, "generate",
      json{{"workspace", workspace_of(state.range(0)).value}, {"selection", json::object()}});
}
BENCHMARK(BM_Generate)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Only the bench account, so the figure is the large history alone.
void BM_GenerateBenchAccount(benchmark::State& state) {
  run(state, "generate",
      json{{"workspace", workspace_of(state.range(0)).value},
           {"selection", {{"environment", kBenchEnvironment}, {"user", kBenchUser}}}});
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GenerateBenchAccount)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
