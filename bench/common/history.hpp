// The benchmarks' one long history, as a busy account's looks: day after day, eight
// confirmations (every third a debit) and then the day's reports, each listing the day's
// confirmations. What an entry holds besides its id, amount and items (template, fields,
// balances) comes from the caller, so that one benchmark can give the sample's expressions and
// another bare templates, with the same days, ids and amounts.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standard/defaults.hpp"
#include "support/decimal.hpp"
#include "workspace/model.hpp"
#include "workspace/samples.hpp"

namespace quorvane::bench {

inline constexpr std::string_view kBenchEnvironment = "Bench";
inline constexpr std::string_view kBenchUser = "bench@example.com";
inline constexpr std::string_view kBenchHistory = "Bench";
// The bench user's one account, which uses the bench history.
inline constexpr std::string_view kBenchBic = "KAVRGB20XXX";
inline constexpr std::string_view kBenchAccountNumber = "12345678";
inline constexpr std::string_view kBenchAccount = "KAVRGB20XXX/12345678";

inline constexpr int kConfirmationsPerDay = 8;

// An entry of the given type before the history gives it its id, amount and items.
using EntryOf = std::function<workspace::Transaction(standard::MessageType)>;

struct HistoryShape {
  std::chrono::sys_days first_day;
  // The reports that close every day, in this order.
  std::vector<standard::MessageType> reports;
  EntryOf entry_of;
  // Days stored newest first, so that sorting them into booking order has work to do.
  bool newest_first = false;
};

// The template and fields of the sample workspace's first entry of each type, as entries made
// from the sample's templates hold them (expressions such as <!RegEx>... and <!Param:...>
// included); a type the sample lacks gets its default fields.
inline EntryOf sample_entries() {
  using standard::MessageType;
  std::map<MessageType, workspace::Transaction> first_of;
  for (const auto& history : workspace::sample_workspace().histories) {
    for (const auto& day : history.days) {
      for (const auto& entry : day.transactions) {
        workspace::Transaction bare;
        bare.template_name = entry.template_name;
        bare.fields = entry.fields;
        first_of.try_emplace(entry.mt, std::move(bare));
      }
    }
  }
  return [first_of = std::move(first_of)](MessageType mt) {
    if (const auto found = first_of.find(mt); found != first_of.end()) return found->second;
    workspace::Transaction entry;
    entry.fields = standard::default_fields(mt);
    return entry;
  };
}

// `entries` entries in all; the last day may stop short.
inline workspace::AccountHistory bench_history(std::int64_t entries, const HistoryShape& shape) {
  using standard::MessageType;
  workspace::AccountHistory history;
  history.name = kBenchHistory;
  std::uint64_t id = 1;
  auto next = [&](MessageType mt) {
    workspace::Transaction entry = shape.entry_of(mt);
    entry.id = id++;
    entry.mt = mt;
    return entry;
  };
  std::int64_t made = 0;
  for (std::chrono::sys_days date = shape.first_day; made < entries; date += std::chrono::days{1}) {
    workspace::HistoryDay day;
    day.date = std::chrono::year_month_day{date};
    std::vector<std::uint64_t> confirmations;
    for (int i = 0; i < kConfirmationsPerDay && made < entries; ++i, ++made) {
      workspace::Transaction entry = next(i % 3 == 0 ? MessageType::MT900 : MessageType::MT910);
      entry.amount = support::Decimal::from_parts(10000 + entry.id * 37 % 99991, 2, false).value();
      confirmations.push_back(entry.id);
      day.transactions.push_back(std::move(entry));
    }
    for (const MessageType mt : shape.reports) {
      if (made >= entries) break;
      workspace::Transaction entry = next(mt);
      entry.items = confirmations;
      day.transactions.push_back(std::move(entry));
      ++made;
    }
    history.days.push_back(std::move(day));
  }
  if (shape.newest_first) std::reverse(history.days.begin(), history.days.end());
  return history;
}

// The id of the history's latest entry of type `mt`; 0 when it has none.
inline std::uint64_t latest_id(const workspace::AccountHistory& history, standard::MessageType mt) {
  std::uint64_t latest = 0;
  for (const auto& day : history.days) {
    for (const auto& entry : day.transactions) {
      if (entry.mt == mt) latest = std::max(latest, entry.id);
    }
  }
  return latest;
}

// The sample workspace with `history` and the bench environment, whose one user has the bench
// account on it.
inline workspace::Workspace bench_workspace(workspace::AccountHistory history) {
  workspace::Workspace ws = workspace::sample_workspace();
  ws.histories.push_back(std::move(history));
  workspace::Environment environment;
  environment.name = kBenchEnvironment;
  environment.receiver_bic = "CRPTGB20XXX";
  environment.users.push_back(workspace::User{
      std::string(kBenchUser),
      {workspace::sample_account(kBenchBic, kBenchAccountNumber, "GBP", kBenchHistory)}});
  ws.environments.push_back(std::move(environment));
  return ws;
}

}  // namespace quorvane::bench
