// The generation benchmarks' workspace: one environment, ten users with ten accounts each, and
// every account with a history of its own holding an even share of the entries, ten to a day.
// Confirmations alternate MT900 and MT910; with statements, every day closes with an MT940 that
// reports the day's other entries.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "workspace/model.hpp"
#include "workspace/samples.hpp"

namespace quorvane::bench {

using standard::MessageType;

inline constexpr std::uint64_t kAccounts = 100;
inline constexpr std::uint64_t kAccountsPerUser = 10;
inline constexpr std::uint64_t kEntriesPerDay = 10;

// `entries` in all, spread evenly over the accounts.
inline workspace::Workspace generation_workspace(std::uint64_t entries, bool statements) {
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

}  // namespace quorvane::bench
