// The engine commands as the page calls them: renderEntry, validate and generate through
// call_command, with the sample workspace and with workspaces whose one large history holds
// 1,000, 10,000 and 100,000 entries. The engine is stateless, so every renderEntry reads the
// whole workspace value again: that reading is part of the figure, and the baseline
// BM_ReadWorkspace (reading the same value into records and nothing else) shows how much of it
// the render itself adds. BM_RenderEntryFromText also parses the JSON text first, as the shell
// does before it calls the engine. The live preview needs renderEntry within 16 ms at 1,000
// entries and within 100 ms at 10,000.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/commands.hpp"
#include "api/library.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_value.hpp"

namespace {

using namespace quorvane;
using nlohmann::json;
using standard::MessageType;
using support::Decimal;

constexpr std::string_view kEnvironment = "Bench";
constexpr std::string_view kUser = "bench@example.com";
constexpr std::string_view kHistory = "Bench";

// Each day: eight confirmations with the sample templates' fields, then an MT942 and an MT940
// that report them, as a busy account's history looks.
workspace::AccountHistory make_history(std::int64_t entries) {
  const workspace::Workspace sample = workspace::sample_workspace();
  // Fields and templates of the sample's first history, by message type.
  std::map<MessageType, workspace::Transaction> pattern;
  for (const auto& day : sample.histories.front().days) {
    for (const auto& entry : day.transactions) pattern.try_emplace(entry.mt, entry);
  }
  workspace::AccountHistory history;
  history.name = kHistory;
  std::uint64_t id = 1;
  std::chrono::sys_days date = std::chrono::sys_days{std::chrono::year{2012} / 1 / 2};
  for (std::int64_t made = 0; made < entries; date += std::chrono::days{1}) {
    workspace::HistoryDay day;
    day.date = std::chrono::year_month_day{date};
    std::vector<std::uint64_t> items;
    for (int i = 0; i < 8 && made < entries; ++i, ++made) {
      workspace::Transaction entry = pattern.at(i % 3 == 0 ? MessageType::MT900 : MessageType::MT910);
      entry.id = id++;
      entry.amount = Decimal::from_parts(10000 + entry.id * 37 % 99991, 2, false).value();
      items.push_back(entry.id);
      day.transactions.push_back(std::move(entry));
    }
    for (const MessageType mt : {MessageType::MT942, MessageType::MT940}) {
      if (made >= entries || pattern.count(mt) == 0) continue;
      workspace::Transaction entry = pattern.at(mt);
      entry.id = id++;
      entry.items = items;
      day.transactions.push_back(std::move(entry));
      ++made;
    }
    history.days.push_back(std::move(day));
  }
  return history;
}

// The sample workspace, plus (for entries > 0) the bench history and an account that uses it.
json make_workspace(std::int64_t entries) {
  workspace::Workspace ws = workspace::sample_workspace();
  if (entries > 0) {
    ws.histories.push_back(make_history(entries));
    workspace::Environment environment;
    environment.name = kEnvironment;
    environment.receiver_bic = "CRPTGB20XXX";
    environment.users.push_back(workspace::User{
        std::string(kUser),
        {workspace::sample_account("KAVRGB20XXX", "12345678", "GBP", kHistory)}});
    ws.environments.push_back(std::move(environment));
  }
  return workspace::workspace_to_value(ws);
}

const json& workspace_of(std::int64_t entries) {
  static std::map<std::int64_t, json> cache;
  auto found = cache.find(entries);
  if (found == cache.end()) found = cache.emplace(entries, make_workspace(entries)).first;
  return found->second;
}

// The history's last MT940: it reports the confirmations of its day.
std::uint64_t last_statement_id(const json& ws) {
  for (const json& history : ws.at("histories")) {
    if (history.at("name") != kHistory) continue;
    const json& days = history.at("days");
    for (auto day = days.rbegin(); day != days.rend(); ++day) {
      for (const json& entry : day->at("transactions")) {
        if (entry.at("mt") == "MT940") return entry.at("id").get<std::uint64_t>();
      }
    }
  }
  return 0;
}

json render_entry_args(std::int64_t entries) {
  const json& ws = workspace_of(entries);
  if (entries == 0) {
    // The sample's demo account and the statement of its history's second day.
    return {{"workspace", ws},           {"environment", "Demo"}, {"user", "demo@example.com"},
            {"account", "KAVRGB20XXX/12345678"}, {"history", "0001_BasicDay"}, {"id", 6}};
  }
  return {{"workspace", ws},       {"environment", kEnvironment}, {"user", kUser},
          {"account", "KAVRGB20XXX/12345678"}, {"history", kHistory},
          {"id", last_statement_id(ws)}};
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
  const json& ws = workspace_of(state.range(0));
  for (auto _ : state) {
    auto read = workspace::workspace_from_value(ws);
    benchmark::DoNotOptimize(read->histories.size());
  }
}
BENCHMARK(BM_ReadWorkspace)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RenderEntry(benchmark::State& state) {
  run(state, "renderEntry", render_entry_args(state.range(0)));
}
BENCHMARK(BM_RenderEntry)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
  run(state, "generate", json{{"workspace", workspace_of(state.range(0))}, {"selection", json::object()}});
}
BENCHMARK(BM_Generate)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Only the bench account, so the figure is the large history alone.
void BM_GenerateBenchAccount(benchmark::State& state) {
  run(state, "generate",
      json{{"workspace", workspace_of(state.range(0))},
           {"selection", {{"environment", kEnvironment}, {"user", kUser}}}});
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GenerateBenchAccount)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
