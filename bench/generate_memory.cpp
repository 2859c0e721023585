// Memory of a generation run through the library: MT900 and MT910 entries spread over 100
// accounts (ten users with ten accounts each, one history per account), generated in one call.
// Each run reports
//   peak_bytes     the most heap live at once during the call (the workspace, built before it,
//                  is not counted; the answer is, since it is live when the call returns),
//   message_bytes  the size of the messages it returns: the FIN texts plus the paths of every
//                  returned Generated record (what a host must hold or write in any case),
//   peak_ratio     peak_bytes / message_bytes, the figure to keep within 2,
//   peak_per_entry peak_bytes / entries,
// and the wall time of the call. The baseline of the ratio is message_bytes itself, measured in
// the same run.
//
// 10,000 and 100,000 entries run by default. The 1,000,000-entry case builds a workspace of
// several GB and runs for minutes, so it is registered only when asked for:
//   bench_generate_memory --million [--benchmark_filter=Million]
#include "drafting/generate.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/generation_workspace.hpp"
#include "common/heap_peak.hpp"
#include "workspace/model.hpp"
#include "workspace/samples.hpp"

namespace {

using namespace quorvane;
using standard::MessageType;

// `entries` confirmations in all, spread evenly over the accounts, ten to a day.
workspace::Workspace confirmations_workspace(std::uint64_t entries) {
  return bench::generation_workspace(entries, false);
}

std::uint64_t message_bytes(const drafting::GenerateResult& result) {
  std::uint64_t bytes = 0;
  for (const workspace::Generated& message : result.messages) {
    bytes += message.fin.size() + message.path.size();
  }
  return bytes;
}

void BM_GenerateMemory(benchmark::State& state) {
  const auto entries = static_cast<std::uint64_t>(state.range(0));
  const workspace::Workspace ws = confirmations_workspace(entries);
  std::int64_t peak = 0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    bool complete = true;
    peak = bench::peak_heap_bytes([&] {
      const drafting::GenerateResult result = drafting::generate_messages(ws, {}).value();
      complete = result.messages.size() == entries && result.notes.empty();
      bytes = message_bytes(result);
    });
    if (!complete) {
      state.SkipWithError("generation left out messages or wrote notes");
      return;
    }
  }
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["message_bytes"] = static_cast<double>(bytes);
  state.counters["peak_ratio"] = static_cast<double>(peak) / static_cast<double>(bytes);
  state.counters["peak_per_entry"] = static_cast<double>(peak) / static_cast<double>(entries);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries));
}
BENCHMARK(BM_GenerateMemory)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  bool million = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--million") == 0) {
      million = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  if (million) {
    benchmark::RegisterBenchmark("BM_GenerateMemoryMillion", BM_GenerateMemory)
        ->Arg(1'000'000)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
