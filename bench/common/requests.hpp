// The request lines the boundary benchmarks send through the driver's protocol: validate of the
// shared corpus, and renderEntry of a workspace with one long history. Each comes compact, as the
// page's bridge writes it, and spaced, as Python's json.dumps and most scripts write it (a space
// after every "," and ":").
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "corpus.hpp"
#include "standard/defaults.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::bench {

// `compact` with a space after every "," and ":" that stands between tokens.
inline std::string spaced_json(std::string_view compact) {
  std::string out;
  out.reserve(compact.size() + compact.size() / 8);
  bool in_string = false;
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    out += c;
    if (in_string) {
      if (c == '\\') {
        out += compact[++i];
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == ',' || c == ':') {
      out += ' ';
    }
  }
  return out;
}

inline std::string request_line(const nlohmann::json& request, bool spaced) {
  const std::string compact = request.dump();
  return spaced ? spaced_json(compact) : compact;
}

inline const std::string& standard_corpus() {
  static const std::string text = corpus_mt940_text(kCorpusSeed, kCorpusMessages, kCorpusLines);
  return text;
}

inline std::string validate_request(bool spaced) {
  return request_line({{"engine", "validate"}, {"args", {{"text", standard_corpus()}}}}, spaced);
}

inline constexpr std::string_view kBenchEnvironment = "Bench";
inline constexpr std::string_view kBenchUser = "bench@example.com";
inline constexpr std::string_view kBenchHistory = "Bench";

// Each day: eight confirmations, then an MT942 and an MT940 that report them. Every entry holds
// the fields of the sample's entry of its message type, with their expressions (<!RegEx>...,
// <!Param:...>), as entries made from the sample's templates hold them.
inline workspace::AccountHistory bench_history(std::int64_t entries, std::uint64_t& statement_id) {
  using standard::MessageType;
  const workspace::Workspace sample = workspace::sample_workspace();
  std::map<MessageType, const workspace::Transaction*> sample_of;
  for (const auto& history : sample.histories) {
    for (const auto& day : history.days) {
      for (const auto& entry : day.transactions) sample_of.try_emplace(entry.mt, &entry);
    }
  }
  workspace::AccountHistory history;
  history.name = kBenchHistory;
  std::uint64_t id = 1;
  std::chrono::sys_days date = std::chrono::sys_days{std::chrono::year{2012} / 1 / 2};
  auto entry_of = [&](MessageType mt) {
    workspace::Transaction entry;
    if (const auto found = sample_of.find(mt); found != sample_of.end()) {
      entry.template_name = found->second->template_name;
      entry.fields = found->second->fields;
    } else {
      entry.fields = standard::default_fields(mt);
    }
    entry.id = id++;
    entry.mt = mt;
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

// renderEntry of the last statement of a history of `entries` entries.
inline std::string render_entry_request(std::int64_t entries, bool spaced) {
  workspace::Workspace ws = workspace::sample_workspace();
  std::uint64_t statement_id = 0;
  ws.histories.push_back(bench_history(entries, statement_id));
  workspace::Environment environment;
  environment.name = kBenchEnvironment;
  environment.receiver_bic = "CRPTGB20XXX";
  environment.users.push_back(workspace::User{
      std::string(kBenchUser),
      {workspace::sample_account("KAVRGB20XXX", "12345678", "GBP", kBenchHistory)}});
  ws.environments.push_back(std::move(environment));
  const nlohmann::json args = {{"workspace", workspace::workspace_to_value(ws)},
                               {"environment", kBenchEnvironment},
                               {"user", kBenchUser},
                               {"account", "KAVRGB20XXX/12345678"},
                               {"history", kBenchHistory},
                               {"id", statement_id}};
  return request_line({{"engine", "renderEntry"}, {"args", args}}, spaced);
}

}  // namespace quorvane::bench
