// Rendering one history entry: an MT940 that reports 50 confirmations, with the sample
// workspace's richest statement template (statement lines with their 86, available and three
// forward balances). Its rows and history context are prepared once outside the loop, as a
// generation run prepares them per history; each call evaluates the template, evaluates the 50
// reported entries with their own seeds, assembles, validates and writes the FIN text. The
// baseline renders one of the reported confirmations, so the ratio shows what 50 statement lines
// cost against a single message of the same machinery.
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

constexpr std::uint64_t kLines = 50;
constexpr std::uint64_t kStatementId = kLines;

struct Setup {
  workspace::Workspace workspace;
  workspace::Account account;
  std::vector<drafting::StatementRow> rows;
  drafting::ParameterSet parameters;
  drafting::HistoryContext context;

  Setup() {
    workspace = workspace::sample_workspace();
    workspace::SampleHistory history;
    history.history.name = "Bench";
    history.add_day(std::chrono::year{2026} / std::chrono::October / 12);
    std::vector<std::uint64_t> items;
    for (std::uint64_t i = 0; i < kLines; ++i) {
      const bool debit = i % 3 == 0;
      workspace::Transaction& entry =
          workspace::add_sample_entry(history, debit ? MessageType::MT900 : MessageType::MT910,
                                      debit ? "900_basic+52A" : "910_basic+50K");
      entry.amount = support::Decimal::from_parts(100000 + i * 3719, 2, false).value();
      items.push_back(entry.id);
    }
    workspace::add_sample_entry(history, MessageType::MT940, "940_full+61+61_86+64+65+86").items =
        items;
    workspace.histories = {std::move(history.history)};
    account = workspace::sample_account("KAVRGB20XXX", "12345678", "GBP", "Bench");
    rows = drafting::compute_statement(workspace.histories[0].days, workspace.templates,
                                       workspace.settings.statement_start, account.currency);
    parameters = drafting::parameter_set_new(workspace.parameters);
    context = drafting::history_context_new(workspace, workspace.histories[0], rows, &parameters);
  }

  const workspace::Transaction& entry(std::uint64_t id) const {
    return *context.entry_by_id.at(id);
  }
};

void render_entry(benchmark::State& state, std::uint64_t id) {
  const Setup setup;
  const drafting::AccountContext account{"Demo", "demo@example.com", "", setup.account};
  const workspace::Transaction& entry = setup.entry(id);
  for (auto _ : state) {
    auto rendered = drafting::render_entry_fields(setup.context, account, entry, entry.fields);
    if (!rendered) {
      state.SkipWithError(rendered.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(rendered->fin.data());
  }
}

void BM_BaselineRenderConfirmation(benchmark::State& state) { render_entry(state, 0); }
BENCHMARK(BM_BaselineRenderConfirmation)->Unit(benchmark::kMicrosecond);

void BM_RenderStatement50Lines(benchmark::State& state) { render_entry(state, kStatementId); }
BENCHMARK(BM_RenderStatement50Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
