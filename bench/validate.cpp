// Validation throughput: reading and validating corpora of clean MT940 statements of 5 (about
// 1 KB), 20, 50 and 500 lines and of MT900 confirmations, one message per iteration. Reports the FIN
// bytes and messages per second and, measured once outside the timed loop, the peak heap that one
// message takes while it is read and validated, as a multiple of its text's size.
//
// BM_PastedCorpus takes the shared 15 MB corpus as one pasted text through split, read and
// validate, and measures in the same run a plain scan of that text (split into messages and
// fields, decode every statement-line amount, check every balance) as its baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "standard/components.hpp"
#include "standard/fin.hpp"
#include "standard/validate.hpp"
#include "common/corpus.hpp"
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
BENCHMARK(BM_ReadAndValidate)->Arg(-1)->Arg(5)->Arg(20)->Arg(50)->Arg(500)->ArgName("lines");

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


// ---- The pasted corpus and its plain-scan baseline ----------------------------------------------

// Amount "123,45" as hundredths; the corpus always writes two decimals.
std::int64_t scan_cents(std::string_view text) {
  std::int64_t units = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != ','; ++i) units = units * 10 + (text[i] - '0');
  std::int64_t cents = 0;
  int decimals = 0;
  for (++i; i < text.size() && decimals < 2; ++i, ++decimals) cents = cents * 10 + (text[i] - '0');
  for (; decimals < 2; ++decimals) cents *= 10;
  return units * 100 + cents;
}

std::size_t amount_end(std::string_view text, std::size_t at) {
  while (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == ',')) ++at;
  return at;
}

// A balance value "C250313EUR123,45": signed hundredths.
std::int64_t scan_balance(std::string_view value) {
  const std::int64_t cents = scan_cents(value.substr(10, amount_end(value, 10) - 10));
  return value[0] == 'D' ? -cents : cents;
}

// A statement line "2503140314D123,45NTRF...": signed hundredths.
std::int64_t scan_statement_line(std::string_view value) {
  std::size_t at = 6;
  if (at < value.size() && value[at] >= '0' && value[at] <= '9') at += 4;
  bool credit = true;
  if (value[at] == 'R') {
    credit = value[at + 1] == 'D';
    at += 2;
  } else {
    credit = value[at] == 'C';
    ++at;
  }
  if (value[at] >= 'A' && value[at] <= 'Z') ++at;
  const std::int64_t cents = scan_cents(value.substr(at, amount_end(value, at) - at));
  return credit ? cents : -cents;
}

struct PlainScan {
  std::size_t messages = 0;
  std::size_t fields = 0;
  std::size_t unbalanced = 0;
};

// Splits the pasted text into messages at "-}" and each block 4 into fields at CR LF ":", adds
// up the statement lines and compares opening plus movements with the closing balance.
PlainScan plain_scan(std::string_view text) {
  PlainScan scan;
  std::size_t at = 0;
  while (true) {
    const std::size_t block4 = text.find("{4:\r\n", at);
    if (block4 == std::string_view::npos) break;
    const std::size_t end = text.find("\r\n-}", block4);
    if (end == std::string_view::npos) break;
    ++scan.messages;
    std::int64_t opening = 0;
    std::int64_t closing = 0;
    std::int64_t movements = 0;
    std::size_t field = block4 + 5;
    while (field < end) {
      // The field runs to the next line that starts with ":".
      std::size_t next = text.find("\r\n:", field);
      if (next == std::string_view::npos || next > end) next = end;
      const std::string_view line = text.substr(field, next - field);
      const std::size_t colon = line.find(':', 1);
      const std::string_view tag = line.substr(1, colon - 1);
      const std::string_view value = line.substr(colon + 1);
      ++scan.fields;
      if (tag == "61") {
        movements += scan_statement_line(value);
      } else if (tag == "60F") {
        opening = scan_balance(value);
      } else if (tag == "62F") {
        closing = scan_balance(value);
      }
      field = next + 2;
    }
    if (opening + movements != closing) ++scan.unbalanced;
    at = end + 4;
  }
  return scan;
}

const std::string& pasted_corpus() {
  static const std::string text = quorvane::bench::corpus_mt940_text(
      quorvane::bench::kCorpusSeed, quorvane::bench::kCorpusMessages, quorvane::bench::kCorpusLines);
  return text;
}

// Seconds per pass of `work` over the corpus, the best of `passes`.
template <typename Work>
double best_seconds(int passes, Work work) {
  double best = 1e30;
  for (int i = 0; i < passes; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

std::size_t validate_pasted(std::string_view text) {
  std::size_t findings = 0;
  for (const auto& piece : quorvane::standard::split_fin_messages(text)) {
    const FinMessage message = read_fin(piece);
    findings += validate_message(message).size();
  }
  return findings;
}

void BM_PlainScan(benchmark::State& state) {
  const std::string& text = pasted_corpus();
  for (auto _ : state) {
    PlainScan scan = plain_scan(text);
    benchmark::DoNotOptimize(scan);
  }
  const PlainScan scan = plain_scan(text);
  if (scan.messages != quorvane::bench::kCorpusMessages || scan.unbalanced != 0) {
    state.SkipWithError("the plain scan does not read the corpus");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

// One iteration is the whole pasted corpus. Counters: MB/s of split+read+validate and of the
// plain scan, both timed here (best pass), their ratio, and the peak heap of one whole pass and
// of the largest single message, as multiples of the text they took.
void BM_PastedCorpus(benchmark::State& state) {
  const std::string& text = pasted_corpus();
  if (validate_pasted(text) != 0) {
    state.SkipWithError("the corpus is not clean");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(validate_pasted(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());

  const double megabytes = static_cast<double>(text.size()) / 1e6;
  const double validate_seconds = best_seconds(8, [&] { benchmark::DoNotOptimize(validate_pasted(text)); });
  const double plain_seconds = best_seconds(10, [&] {
    PlainScan scan = plain_scan(text);
    benchmark::DoNotOptimize(scan);
  });
  state.counters["input_MB"] = megabytes;
  state.counters["validate_MBps"] = megabytes / validate_seconds;
  state.counters["plain_scan_MBps"] = megabytes / plain_seconds;
  state.counters["plain_over_validate"] = validate_seconds / plain_seconds;
  state.counters["peak_heap_x_input"] =
      peak_ratio(text, [&] { benchmark::DoNotOptimize(validate_pasted(text)); });
  double worst_message = 0;
  std::size_t checked = 0;
  for (const auto& piece : quorvane::standard::split_fin_messages(text)) {
    const std::string message_text(piece);
    worst_message = std::max(worst_message, peak_ratio(message_text, [&] {
      const FinMessage message = read_fin(message_text);
      benchmark::DoNotOptimize(validate_message(message));
    }));
    if (++checked == 200) break;
  }
  state.counters["message_peak_heap_x_input"] = worst_message;
}
BENCHMARK(BM_PastedCorpus)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
