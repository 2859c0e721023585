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

namespace {

using namespace quorvane;
using standard::MessageType;

constexpr std::uint64_t kAccounts = 100;
constexpr std::uint64_t kAccountsPerUser = 10;
constexpr std::uint64_t kEntriesPerDay = 10;

// `entries` in all, spread evenly over the accounts.
workspace::Workspace bench_workspace(std::uint64_t entries, bool statements) {
  workspace::Workspace ws = workspace::sample_workspace();
  ws.environments = {workspace::Environment{"Bench", "CRPTGB20XXX", {}}};
  ws.histories.clear();
  const std::uint64_t per_account = entries / kAccounts;
  for (std::uint64_t a = 0; a < kAccounts; ++a) {
    workspace::SampleHistory history;
    history.history.name = "History " + std::to_string(a);
    std::chrono::sys_days day = std::chrono::year{2026} / std::chrono::January / 1;
    std::vector<std::uint64_t> items;
    for (std::uint64_t i = 0; i < per_account; ++i) {
      if (i % kEntriesPerDay == 0) {
        history.add_day(std::chrono::year_month_day{day});
        day += std::chrono::days{1};
      }
      if (statements && i % kEntriesPerDay == kEntriesPerDay - 1) {
        workspace::add_sample_entry(history, MessageType::MT940, "940_basic+61+64").items = items;
        items.clear();
        continue;
      }
      const bool debit = i % 2 == 0;
      workspace::Transaction& entry =
          workspace::add_sample_entry(history, debit ? MessageType::MT900 : MessageType::MT910,
                                      debit ? "900_basic+52A" : "910_basic+50K");
      entry.amount = support::Decimal::from_parts(10000 + (i * 7919) % 900000, 2, false).value();
      items.push_back(entry.id);
    }
    if (a % kAccountsPerUser == 0) {
      ws.environments[0].users.push_back(
          workspace::User{"user" + std::to_string(a / kAccountsPerUser) + "@example.com", {}});
    }
    ws.environments[0].users.back().accounts.push_back(workspace::sample_account(
        "KAVRGB20XXX", std::to_string(10000000 + a), "GBP", history.history.name));
    ws.histories.push_back(std::move(history.history));
  }
  return ws;
}

void generate(benchmark::State& state, bool statements) {
  const auto entries = static_cast<std::uint64_t>(state.range(0));
  const workspace::Workspace ws = bench_workspace(entries, statements);
  std::size_t messages = 0;
  for (auto _ : state) {
    const drafting::GenerateResult result = drafting::generate_messages(ws, {});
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
  const workspace::Workspace ws = bench_workspace(kAccounts * kEntriesPerDay, false);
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
