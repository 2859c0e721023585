// The command boundary as the driver and the shell pay it: one request line in, one answer line
// out, through answer_driver_line in a warm process.
//
// - validate of the shared 10 MB MT940 corpus: MB/s of request text end to end, and the peak heap
//   of one request as a multiple of its size. BM_ValidationOnly runs the same split, read and
//   validation without any JSON, so the difference is what the boundary adds.
// - renderEntry of a workspace whose one history has 10,000 / 20,000 / 40,000 entries, each with
//   the default fields of its message type as a new entry has them (about 19 MB at 10,000).
//
// Baselines in the same run: reading the request text alone, once as a plain syntax scan (the
// engine's own text reader skipping the value) and once as a parse into an nlohmann tree.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/corpus.hpp"
#include "common/heap_peak.hpp"
#include "engine_driver.hpp"
#include "folders.hpp"
#include "standard/defaults.hpp"
#include "standard/fin.hpp"
#include "standard/validate.hpp"
#include "workspace/json_text.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_value.hpp"

namespace {

using namespace quorvane;
using nlohmann::json;
using standard::MessageType;

const std::expected<app::AppFolders, std::string> kNoFolders =
    std::unexpected(std::string("no folders in the benchmark"));

// ---- Requests ---------------------------------------------------------------------------------

const std::string& corpus() {
  static const std::string text =
      bench::corpus_mt940_text(bench::kCorpusSeed, bench::kCorpusMessages, bench::kCorpusLines);
  return text;
}

const std::string& validate_request() {
  static const std::string line =
      json{{"engine", "validate"}, {"args", {{"text", corpus()}}}}.dump();
  return line;
}

constexpr std::string_view kEnvironment = "Bench";
constexpr std::string_view kUser = "bench@example.com";
constexpr std::string_view kHistory = "Bench";

// Each day: eight confirmations, then an MT942 and an MT940 that report them; every entry holds
// the default fields of its message type, as the page creates it.
workspace::AccountHistory make_history(std::int64_t entries, std::uint64_t& statement_id) {
  const workspace::Workspace sample = workspace::sample_workspace();
  std::map<MessageType, std::string> template_of;
  for (const auto& day : sample.histories.front().days) {
    for (const auto& entry : day.transactions)
      template_of.try_emplace(entry.mt, entry.template_name);
  }
  workspace::AccountHistory history;
  history.name = kHistory;
  std::uint64_t id = 1;
  std::chrono::sys_days date = std::chrono::sys_days{std::chrono::year{2012} / 1 / 2};
  auto entry_of = [&](MessageType mt) {
    workspace::Transaction entry;
    entry.id = id++;
    entry.mt = mt;
    entry.template_name = template_of.count(mt) != 0 ? template_of.at(mt) : std::string();
    entry.fields = standard::default_fields(mt);
    return entry;
  };
  for (std::int64_t made = 0; made < entries; date += std::chrono::days{1}) {
    workspace::HistoryDay day;
    day.date = std::chrono::year_month_day{date};
    std::vector<std::uint64_t> items;
    for (int i = 0; i < 8 && made < entries; ++i, ++made) {
      workspace::Transaction entry = entry_of(i % 3 == 0 ? MessageType::MT900 : MessageType::MT910);
      entry.amount = support::Decimal::from_parts(10000 + entry.id * 37 % 99991, 2, false).value();
      items.push_back(entry.id);
      day.transactions.push_back(std::move(entry));
    }
    for (const MessageType mt : {MessageType::MT942, MessageType::MT940}) {
      if (made >= entries) continue;
      workspace::Transaction entry = entry_of(mt);
      entry.items = items;
      if (mt == MessageType::MT940) statement_id = entry.id;
      day.transactions.push_back(std::move(entry));
      ++made;
    }
    history.days.push_back(std::move(day));
  }
  return history;
}

const std::string& render_entry_request(std::int64_t entries) {
  static std::map<std::int64_t, std::string> cache;
  auto found = cache.find(entries);
  if (found != cache.end()) return found->second;
  workspace::Workspace ws = workspace::sample_workspace();
  std::uint64_t statement_id = 0;
  ws.histories.push_back(make_history(entries, statement_id));
  workspace::Environment environment;
  environment.name = kEnvironment;
  environment.receiver_bic = "CRPTGB20XXX";
  environment.users.push_back(workspace::User{
      std::string(kUser), {workspace::sample_account("KAVRGB20XXX", "12345678", "GBP", kHistory)}});
  ws.environments.push_back(std::move(environment));
  const json args = {{"workspace", workspace::workspace_to_value(ws)},
                     {"environment", kEnvironment},
                     {"user", kUser},
                     {"account", "KAVRGB20XXX/12345678"},
                     {"history", kHistory},
                     {"id", statement_id}};
  return cache.emplace(entries, json{{"engine", "renderEntry"}, {"args", args}}.dump())
      .first->second;
}

// ---- Measuring --------------------------------------------------------------------------------

void report_text(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["request_MB"] = static_cast<double>(text.size()) / 1e6;
}

void run_driver(benchmark::State& state, const std::string& line) {
  for (auto _ : state) {
    const std::string answer = app::answer_driver_line(line, kNoFolders);
    if (answer.starts_with("{\"error\"")) {
      state.SkipWithError(answer.substr(0, 300).c_str());
      return;
    }
    benchmark::DoNotOptimize(answer.size());
  }
  report_text(state, line);
  const std::int64_t peak = bench::peak_heap_bytes(
      [&] { benchmark::DoNotOptimize(app::answer_driver_line(line, kNoFolders).size()); });
  state.counters["peak_heap_x_request"] =
      static_cast<double>(peak) / static_cast<double>(line.size());
}

// Baseline: the engine's text reader walking the whole request without keeping anything.
void syntax_scan(benchmark::State& state, const std::string& line) {
  for (auto _ : state) {
    workspace::JsonTextReader in(line);
    const bool ok = in.skip_value() && in.end();
    if (!ok) {
      state.SkipWithError("the request is not JSON");
      return;
    }
  }
  report_text(state, line);
}

// Baseline: the request parsed into an nlohmann tree (and freed).
void tree_parse(benchmark::State& state, const std::string& line) {
  for (auto _ : state) {
    json value = json::parse(line);
    benchmark::DoNotOptimize(value.size());
  }
  report_text(state, line);
}

void BM_ValidateDriver(benchmark::State& state) { run_driver(state, validate_request()); }
BENCHMARK(BM_ValidateDriver)->Unit(benchmark::kMillisecond);

// Split, read and validate the corpus with no JSON at all: the validation's own share.
void BM_ValidationOnly(benchmark::State& state) {
  const std::string& text = corpus();
  for (auto _ : state) {
    std::size_t issues = 0;
    for (const auto& message : standard::split_fin_messages(text)) {
      issues += standard::validate_message(standard::read_fin(message)).size();
    }
    benchmark::DoNotOptimize(issues);
  }
  report_text(state, text);
}
BENCHMARK(BM_ValidationOnly)->Unit(benchmark::kMillisecond);

void BM_ValidateRequestScan(benchmark::State& state) { syntax_scan(state, validate_request()); }
BENCHMARK(BM_ValidateRequestScan)->Unit(benchmark::kMillisecond);

void BM_ValidateRequestTree(benchmark::State& state) { tree_parse(state, validate_request()); }
BENCHMARK(BM_ValidateRequestTree)->Unit(benchmark::kMillisecond);

void BM_RenderEntryDriver(benchmark::State& state) {
  run_driver(state, render_entry_request(state.range(0)));
}
BENCHMARK(BM_RenderEntryDriver)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_RenderEntryRequestScan(benchmark::State& state) {
  syntax_scan(state, render_entry_request(state.range(0)));
}
BENCHMARK(BM_RenderEntryRequestScan)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);

void BM_RenderEntryRequestTree(benchmark::State& state) {
  tree_parse(state, render_entry_request(state.range(0)));
}
BENCHMARK(BM_RenderEntryRequestTree)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
