// Rendering's hot paths. Statement computation over histories of 1,000, 10,000 and 100,000
// entries: the cost per entry (items_per_second) must stay flat as the history grows. The
// baseline walks the same history in booking order and adds up its amounts, the least any
// computation over it does, so the ratio shows what the balances, numbers and id sets cost.
// faults_per_entry counts the minor page faults of a call: glibc maps a result above 32 MB (the
// rows of 100,000 entries) afresh on every call, and first touching those pages is kernel time
// that the smaller histories, whose rows reuse warm heap memory, do not pay in a loop.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/history.hpp"
#include "drafting/statement.hpp"
#include "support/decimal.hpp"
#include "workspace/csvio.hpp"
#include "workspace/model.hpp"

namespace {

using namespace quorvane;
using standard::MessageType;
using standard::Tag;
using support::Decimal;

std::vector<workspace::MessageTemplate> bench_templates() {
  return {
      {"Debit", MessageType::MT900, "", {Tag::T20, Tag::T21, Tag::T25, Tag::T32A}},
      {"Credit", MessageType::MT910, "", {Tag::T20, Tag::T21, Tag::T25, Tag::T32A}},
      {"Interim", MessageType::MT942, "", {Tag::T20, Tag::T25, Tag::T28C, Tag::T34F, Tag::T61}},
      {"Statement",
       MessageType::MT940,
       "",
       {Tag::T20, Tag::T25, Tag::T28C, Tag::T60F, Tag::T61, Tag::T61_86, Tag::T62F, Tag::T64}},
  };
}

// Entries of the templates above without fields; each statement carries an uncleared amount
// and a forward balance.
workspace::Transaction bench_entry(MessageType mt) {
  workspace::Transaction entry;
  for (const workspace::MessageTemplate& t : bench_templates()) {
    if (t.mt == mt) entry.template_name = t.name;
  }
  if (mt == MessageType::MT940) {
    entry.uncleared = Decimal::from_parts(1250, 2, false).value();
    entry.forward = {Decimal::from_parts(500, 2, false).value()};
  }
  return entry;
}

// Each day: debits and credits with two-decimal amounts, an MT942 listing the day's entries so
// far, and an MT940 booking them. Days are stored newest first, so the sort into booking order
// has work to do.
workspace::AccountHistory make_history(std::int64_t entries) {
  return bench::bench_history(entries, {std::chrono::year{2020} / 1 / 1,
                                        {MessageType::MT942, MessageType::MT940},
                                        bench_entry,
                                        true});
}

const workspace::AccountHistory& history_of(std::int64_t entries) {
  static std::map<std::int64_t, workspace::AccountHistory> cache;
  auto found = cache.find(entries);
  if (found == cache.end()) found = cache.emplace(entries, make_history(entries)).first;
  return found->second;
}

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void BM_BaselineSumAmounts(benchmark::State& state) {
  const workspace::AccountHistory& history = history_of(state.range(0));
  for (auto _ : state) {
    std::vector<const workspace::HistoryDay*> order;
    order.reserve(history.days.size());
    for (const auto& day : history.days) order.push_back(&day);
    workspace::sort_days_by_date_for_statement(order);
    Decimal total;
    for (const workspace::HistoryDay* day : order) {
      for (const workspace::Transaction& entry : day->transactions) {
        total = total.add(entry.amount).value();
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BaselineSumAmounts)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ComputeStatement(benchmark::State& state) {
  const workspace::AccountHistory& history = history_of(state.range(0));
  const std::vector<workspace::MessageTemplate> templates = bench_templates();
  const long faults_before = minor_faults();
  for (auto _ : state) {
    auto rows = drafting::compute_statement(history.days, templates, 1, "EUR");
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["faults_per_entry"] =
      benchmark::Counter(static_cast<double>(minor_faults() - faults_before) /
                         static_cast<double>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_ComputeStatement)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// TODO(render): "render one MT940 entry with 50 statement lines" goes here, once rendering a
// history entry exists: an MT940 listing 50 confirmations, its rows computed once outside the
// loop, the render (template evaluation, the 50 reported entries, assembly, validation, FIN
// text) timed per call.
// ---------------------------------------------------------------------------------------------

}  // namespace

BENCHMARK_MAIN();
