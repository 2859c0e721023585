// Generating a whole workspace in memory: one environment, ten users with ten accounts each, and
// every account with a history of its own, so a run computes one set of statement rows per
// account and renders every entry. The confirmations case holds only MT900 and MT910 entries;
// the statements case closes every day of ten entries with an MT940 that reports nine of them.
// Each case runs at two sizes, so the ratio of their times shows whether a run stays linear.
// The baseline renders one confirmation directly, with its history prepared outside the loop:
// the cost of a message without the walk around it.
#include "drafting/generate.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "drafting/entry.hpp"
#include "drafting/statement.hpp"
#include "workspace/model.hpp"
#include "workspace/samples.hpp"
#include "common/generation_workspace.hpp"

namespace {

using namespace quorvane;
using standard::MessageType;

using bench::generation_workspace;
using bench::kAccounts;
using bench::kEntriesPerDay;

void generate(benchmark::State& state, bool statements) {
  const auto entries = static_cast<std::uint64_t>(state.range(0));
  const workspace::Workspace ws = generation_workspace(entries, statements);
  std::size_t messages = 0;
  for (auto _ : state) {
    const drafting::GenerateResult result = drafting::generate_messages(ws, {}).value();
    if (result.messages.size() != entries || !result.notes.empty()) {
      state.SkipWithError(result.notes.empty() ? "missing messages" : result.notes[0].c_str());
      break;
    }
    messages += result.messages.size();
    benchmark::DoNotOptimize(result.messages.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(messages));
}

void BM_BaselineRenderOneConfirmation(benchmark::State& state) {
  const workspace::Workspace ws = generation_workspace(kAccounts * kEntriesPerDay, false);
  const workspace::Account& account = ws.environments[0].users[0].accounts[0];
  const auto rows = drafting::compute_statement(ws.histories[0].days, ws.templates,
                                                ws.settings.statement_start, account.currency);
  drafting::ParameterSet parameters = drafting::parameter_set_new(ws.parameters);
  const drafting::HistoryContext context =
      drafting::history_context_new(ws, ws.histories[0], rows, &parameters);
  const drafting::AccountContext account_context{ws.environments[0].name,
                                                 ws.environments[0].users[0].name,
                                                 ws.environments[0].receiver_bic, account};
  const workspace::Transaction& entry = *context.entry_by_id.at(1);
  for (auto _ : state) {
    auto rendered = drafting::render_entry_fields(context, account_context, entry, entry.fields);
    benchmark::DoNotOptimize(rendered->fin.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineRenderOneConfirmation);

void BM_GenerateConfirmations(benchmark::State& state) { generate(state, false); }
BENCHMARK(BM_GenerateConfirmations)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_GenerateWithDailyStatements(benchmark::State& state) { generate(state, true); }
BENCHMARK(BM_GenerateWithDailyStatements)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
