// The request lines the boundary benchmarks send through the driver's protocol: validate of the
// shared corpus, and renderEntry of a workspace with one long history. Each comes compact, as the
// page's bridge writes it, and spaced, as Python's json.dumps and most scripts write it (a space
// after every "," and ":").
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "corpus.hpp"
#include "history.hpp"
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

// Each day: eight confirmations, then an MT942 and an MT940 that report them. Every entry holds
// the fields of the sample's entry of its message type, with their expressions.
inline HistoryShape render_entry_shape() {
  using standard::MessageType;
  return {
      std::chrono::year{2012} / 1 / 2, {MessageType::MT942, MessageType::MT940}, sample_entries()};
}

// renderEntry of the last statement of a history of `entries` entries.
inline std::string render_entry_request(std::int64_t entries, bool spaced) {
  workspace::AccountHistory history = bench_history(entries, render_entry_shape());
  const std::uint64_t statement_id = latest_id(history, standard::MessageType::MT940);
  const workspace::Workspace ws = bench_workspace(std::move(history));
  const nlohmann::json args = {{"workspace", workspace::workspace_to_value(ws)},
                               {"environment", kBenchEnvironment},
                               {"user", kBenchUser},
                               {"account", kBenchAccount},
                               {"history", kBenchHistory},
                               {"id", statement_id}};
  return request_line({{"engine", "renderEntry"}, {"args", args}}, spaced);
}

}  // namespace quorvane::bench
