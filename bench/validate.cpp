// Validation throughput: reading and validating corpora of clean MT940 statements of 20, 50
// and 500 lines and of MT900 confirmations, one message per iteration. Reports the FIN bytes
// and messages per second and, measured once outside the timed loop, the peak heap that one
// message takes while it is read and validated, as a multiple of its text's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "standard/components.hpp"
#include "standard/fin.hpp"
#include "standard/validate.hpp"
#include "common/heap_peak.hpp"

namespace {

using quorvane::standard::FinMessage;
using quorvane::standard::read_fin;
using quorvane::standard::validate_message;

// ---- Corpus -----------------------------------------------------------------------------------

std::string amount_text(std::int64_t cents) {
  return fmt::format("{},{:02}", cents / 100, cents % 100);
}

std::string header(std::string_view type) {
  return fmt::format(
      "{{1:F01BANKBEBBAXXX0000000000}}{{2:O{}1200250314BANKDEFFAXXX00000000002503141200N}}{{4:\r\n",
      type);
}

// A statement whose lines alternate debits and credits of varying size and add up exactly.
std::string mt940(int number, int lines) {
  std::string text = header("940");
  const std::int64_t opening = 1'000'000'00;
  std::int64_t balance = opening;
  text += fmt::format(":20:STMT{:08}\r\n:25:DE44500105175407324931\r\n:28C:{:05}/001\r\n", number,
                      number % 100000);
  text += fmt::format(":60F:C250313EUR{}\r\n", amount_text(opening));
  for (int i = 0; i < lines; ++i) {
    const std::int64_t cents = 100 + (static_cast<std::int64_t>(number) * 7919 + i * 104729) % 5'000'00;
    const bool debit = i % 2 == 0;
    balance += debit ? -cents : cents;
    text += fmt::format(":61:2503140314{}{}NTRFREF{:06}-{:04}//BANK{:08}\r\nINVOICE {:06} SETTLEMENT\r\n",
                        debit ? "D" : "C", amount_text(cents), number % 1000000, i, i, i);
    text += fmt::format(":86:PAYMENT FOR INVOICE {:06} ACCOUNT 12345678\r\nCUSTOMER NAME {:04} "
                        "LINE TWO OF THE NARRATIVE\r\n",
                        i, number % 10000);
  }
  text += fmt::format(":62F:C250314EUR{}\r\n:64:C250314EUR{}\r\n", amount_text(balance),
                      amount_text(balance));
  text += ":86:END OF STATEMENT\r\n-}";
  return text;
}

std::string mt900(int number) {
  std::string text = header("900");
  text += fmt::format(
      ":20:C{:010}\r\n:21:REL{:08}\r\n:25:9-9876543\r\n:13D:2503141200+0100\r\n"
      ":32A:250314USD{}\r\n:52A:/D/12345678\r\nBANKDEFF\r\n:72:/ACC/TEST MESSAGE {}\r\n"
      "//CONTINUED\r\n-}}",
      number, number, amount_text(100 + number % 100000), number);
  return text;
}

std::vector<std::string> corpus(int count, int lines) {
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) texts.push_back(lines < 0 ? mt900(i) : mt940(i, lines));
  return texts;
}

// ---- Benchmarks -------------------------------------------------------------------------------

// Peak live heap of `work`, as a multiple of the text's size.
template <typename Work>
double peak_ratio(const std::string& text, Work work) {
  return static_cast<double>(quorvane::bench::peak_heap_bytes(work)) /
         static_cast<double>(text.size());
}

// range(0): statement lines per MT940, or -1 for MT900.
void BM_ReadAndValidate(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::vector<std::string> texts = corpus(lines >= 500 ? 16 : 64, lines);
  // Build the shared tables and check that the corpus is clean before timing.
  for (const std::string& text : texts) {
    if (!validate_message(read_fin(text)).empty()) {
      state.SkipWithError("the corpus is not clean");
      return;
    }
  }
  std::size_t bytes = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string& text = texts[next];
    next = next + 1 == texts.size() ? 0 : next + 1;
    const FinMessage message = read_fin(text);
    auto issues = validate_message(message);
    benchmark::DoNotOptimize(issues);
    bytes += text.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations());
  state.counters["msg_bytes"] = static_cast<double>(texts[0].size());
  state.counters["peak_heap_x_input"] = peak_ratio(texts[0], [&] {
    const FinMessage message = read_fin(texts[0]);
    benchmark::DoNotOptimize(validate_message(message));
  });
}
BENCHMARK(BM_ReadAndValidate)->Arg(-1)->Arg(20)->Arg(50)->Arg(500)->ArgName("lines");

// The same without reading, to show what validation alone costs.
void BM_ValidateOnly(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::vector<std::string> texts = corpus(lines >= 500 ? 16 : 64, lines);
  std::vector<FinMessage> messages;
  for (const std::string& text : texts) messages.push_back(read_fin(text));
  std::size_t bytes = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    auto issues = validate_message(messages[next]);
    benchmark::DoNotOptimize(issues);
    bytes += texts[next].size();
    next = next + 1 == texts.size() ? 0 : next + 1;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations());
  state.counters["peak_heap_x_input"] =
      peak_ratio(texts[0], [&] { benchmark::DoNotOptimize(validate_message(messages[0])); });
}
BENCHMARK(BM_ValidateOnly)->Arg(-1)->Arg(20)->Arg(50)->Arg(500)->ArgName("lines");

// Baselines in the same run: reading alone, and reading with the splitting of every field into
// components that validation builds on.
void BM_ReadOnly(benchmark::State& state) {
  const std::vector<std::string> texts = corpus(state.range(0) >= 500 ? 16 : 64,
                                                static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    const FinMessage message = read_fin(texts[next]);
    benchmark::DoNotOptimize(message);
    bytes += texts[next].size();
    next = next + 1 == texts.size() ? 0 : next + 1;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadOnly)->Arg(-1)->Arg(20)->Arg(50)->Arg(500)->ArgName("lines");

void BM_SplitOnly(benchmark::State& state) {
  const std::vector<std::string> texts = corpus(state.range(0) >= 500 ? 16 : 64,
                                                static_cast<int>(state.range(0)));
  std::vector<FinMessage> messages;
  for (const std::string& text : texts) messages.push_back(read_fin(text));
  const auto type = state.range(0) < 0 ? quorvane::standard::MessageType::MT900
                                       : quorvane::standard::MessageType::MT940;
  std::size_t bytes = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    const FinMessage& message = messages[next];
    const auto tags = quorvane::standard::field_tag_occurrences(message.fields, type);
    quorvane::standard::FieldValues values;
    for (std::size_t i = 0; i < message.fields.size(); ++i) {
      if (!tags[i]) continue;
      benchmark::DoNotOptimize(quorvane::standard::split_components(
          tags[i]->tag, message.fields[i].value, tags[i]->occurrence, values));
      values.clear();
    }
    bytes += texts[next].size();
    next = next + 1 == texts.size() ? 0 : next + 1;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitOnly)->Arg(-1)->Arg(20)->Arg(50)->Arg(500)->ArgName("lines");

}  // namespace

BENCHMARK_MAIN();
