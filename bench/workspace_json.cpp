// Reading and writing a large workspace in both JSON forms: 100 environments x 10 users x 10
// accounts and 100 histories of 1,000 entries. Throughput is reported in bytes of JSON text per
// second; nlohmann's own parse and dump of the same text are the baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "workspace/workspace_file.hpp"
#include "workspace/workspace_value.hpp"

namespace {

using namespace quorvane::workspace;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// Builds 10,000 accounts and 100 histories of 200 days, each day holding four confirmations and
// one MT940 statement. Account numbers pad e*100+u*10+a to ten digits, so e=3, u=4, a=5 gives
// GB29NWBK60160000000345 and no two accounts share one.
Workspace large_workspace() {
  Workspace workspace;
  for (int e = 0; e < 100; ++e) {
    Environment environment{fmt::format("Environment {}", e), "GWBKGB2LXXX", {}};
    for (int u = 0; u < 10; ++u) {
      User user{fmt::format("User {}", u), {}};
      for (int a = 0; a < 10; ++a) {
        Account account{"KAVRGB20XXX", fmt::format("GB29NWBK6016{:010}", e * 100 + u * 10 + a),
                        "EUR", fmt::format("History {}", a), {}};
        // Accounts with a of 0, 3, 6 or 9 carry a used list, so accounts with and without one both
        // appear in the text.
        if (a % 3 == 0) account.used = {0, 1, 2, 3};
        user.accounts.push_back(std::move(account));
      }
      environment.users.push_back(std::move(user));
    }
    workspace.environments.push_back(std::move(environment));
  }
  for (int h = 0; h < 100; ++h) {
    AccountHistory history{fmt::format("History {}", h), "Debits, credits and statements", {}};
    // Ids restart at 0 in each history and rise by one per entry, which the statement's item list
    // relies on.
    std::uint64_t id = 0;
    for (int d = 0; d < 200; ++d) {
      HistoryDay history_day{std::chrono::sys_days{year{2025} / month{1} / day{1}} +
                                 std::chrono::days{d},
                             {}};
      for (int t = 0; t < 5; ++t) {
        Transaction entry;
        entry.id = id++;
        entry.template_name = t == 4 ? "Customer statement" : "Confirmation";
        if (t == 4) {
          entry.mt = MessageType::MT940;
          // The statement lists the ids of the day's four confirmations just before it: on day 0,
          // statement 4 lists 0 to 3.
          entry.items = {entry.id - 4, entry.id - 3, entry.id - 2, entry.id - 1};
          entry.forward = {*Decimal::parse("0.00"), *Decimal::parse("-150.25")};
          entry.fields["25_Component1"] = {"", "<!Param:Account>"};
        } else {
          // Entries 0 and 2 of each day are MT900; entries 1 and 3 are MT910.
          entry.mt = t % 2 == 0 ? MessageType::MT900 : MessageType::MT910;
          // Whole units are 1000 + 7h + t and cents are d mod 100 over two digits. Example:
          // history 2, entry 1, day 5 gives 1015.05.
          entry.amount = *Decimal::parse(fmt::format("{}.{:02}", 1000 + h * 7 + t, d % 100));
          entry.fields["21_Component1"] = {"NONREF", ""};
        }
        // Only the first entry of each history is initial.
        entry.initial = d == 0 && t == 0;
        entry.fields["20_Component1"] = {"", "REF<!RegEx>[A-Z0-9]{10}"};
        entry.fields["72_Line1"] = {"/BNF/Payment for invoice " + std::to_string(entry.id), ""};
        history_day.transactions.push_back(std::move(entry));
      }
      history.days.push_back(std::move(history_day));
    }
    workspace.histories.push_back(std::move(history));
  }
  // These template names match the template_name strings the entries carry.
  workspace.templates.push_back({"Confirmation", MessageType::MT900, "",
                                 {Tag::T20, Tag::T21, Tag::T25, Tag::T32A, Tag::T72}});
  workspace.templates.push_back({"Customer statement", MessageType::MT940, "",
                                 {Tag::T20, Tag::T25, Tag::T28C, Tag::T60F, Tag::T61,
                                  Tag::T61_86, Tag::T62F, Tag::T64, Tag::T65}});
  workspace.parameters.push_back({"Reference", NumberParameter{1001, 1, 6}});
  return workspace;
}

const Workspace& workspace() {
  // A function-local static is built once, on first call, and kept for the run, so the benchmark
  // loops time only reading or writing, never the building.
  static const Workspace kWorkspace = large_workspace();
  return kWorkspace;
}

const std::string& file_text() {
  static const std::string kText = workspace_to_pretty_json(workspace());
  return kText;
}

const nlohmann::json& value() {
  static const nlohmann::json kValue = workspace_to_value(workspace());
  return kValue;
}

const std::string& value_text() {
  // The value form's compact text serves as the byte measure for the value benchmarks and the
  // baselines, so their throughputs compare directly.
  static const std::string kText = value().dump();
  return kText;
}

void BM_FileRead(benchmark::State& state) {
  const std::string& text = file_text();
  for (auto _ : state) {
    auto read = workspace_from_json(text);
    // A failed read marks the benchmark as errored, using the reader's message.
    if (!read) state.SkipWithError(read.error().c_str());
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_FileWrite(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = workspace_to_pretty_json(workspace());
    // Every iteration writes the same workspace, so the last size stands for all of them.
    size = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Bytes are those of the value's compact JSON text.
void BM_ValueRead(benchmark::State& state) {
  const nlohmann::json& json = value();
  for (auto _ : state) {
    auto read = workspace_from_value(json);
    if (!read) state.SkipWithError(read.error().c_str());
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * value_text().size()));
}

void BM_ValueWrite(benchmark::State& state) {
  for (auto _ : state) {
    nlohmann::json json = workspace_to_value(workspace());
    benchmark::DoNotOptimize(json);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * value_text().size()));
}

// Baselines: nlohmann's own text parse and dump of the same value.
void BM_BaselineNlohmannParse(benchmark::State& state) {
  const std::string& text = value_text();
  for (auto _ : state) {
    auto json = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(json);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_BaselineNlohmannDump(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = value().dump();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * value_text().size()));
}

BENCHMARK(BM_FileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineNlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineNlohmannDump)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Initialize removes the library's own flags from argc and argv before any benchmark runs.
  benchmark::Initialize(&argc, argv);
  // Calling these first builds the workspace and both texts before any timing starts. The printed
  // sizes are what the throughputs are measured against.
  std::printf("file form: %zu bytes; value form (compact text): %zu bytes\n", file_text().size(),
              value_text().size());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
