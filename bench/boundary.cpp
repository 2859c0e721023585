// The command boundary as the driver and the shell pay it: one request line in, one answer line
// out, through answer_driver_line in a warm process.
//
// - validate of the shared 15 MB MT940 corpus: MB/s of request text end to end, and the peak heap
//   of one request as a multiple of its size. BM_ValidationOnly runs the same split, read and
//   validation without any JSON, so the difference is what the boundary adds.
// - renderEntry of a workspace whose one history has 10,000 / 20,000 / 40,000 entries, each with
//   the sample's fields and expressions for its message type.
// Each request runs compact and spaced (a space after every "," and ":", as json.dumps writes).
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

#include "common/heap_peak.hpp"
#include "common/requests.hpp"
#include "engine_driver.hpp"
#include "folders.hpp"
#include "standard/fin.hpp"
#include "standard/validate.hpp"
#include "workspace/json_text.hpp"

namespace {

using namespace quorvane;
using nlohmann::json;

const std::expected<app::AppFolders, std::string> kNoFolders =
    std::unexpected(std::string("no folders in the benchmark"));

// ---- Requests ---------------------------------------------------------------------------------
// Compact (arg 0) and spaced (arg 1) forms of each request, built once.

const std::string& corpus() { return bench::standard_corpus(); }

const std::string& validate_request(bool spaced = false) {
  static const std::string lines[2] = {bench::validate_request(false),
                                       bench::validate_request(true)};
  return lines[spaced ? 1 : 0];
}

const std::string& render_entry_request(std::int64_t entries, bool spaced = false) {
  static std::map<std::pair<std::int64_t, bool>, std::string> cache;
  auto found = cache.find({entries, spaced});
  if (found != cache.end()) return found->second;
  return cache.emplace(std::pair{entries, spaced}, bench::render_entry_request(entries, spaced))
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

void BM_ValidateDriver(benchmark::State& state) {
  run_driver(state, validate_request(state.range(0) != 0));
}
BENCHMARK(BM_ValidateDriver)->ArgName("spaced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
  run_driver(state, render_entry_request(state.range(0), state.range(1) != 0));
}
BENCHMARK(BM_RenderEntryDriver)
    ->ArgNames({"entries", "spaced"})
    ->ArgsProduct({{10000, 20000, 40000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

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
