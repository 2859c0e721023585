// The statement rows of an account history: one row per entry in booking order, with the entry's
// signed amount, the ledger and available balances around it, the statement and sequence numbers
// it bears or that the next statement will bear, and the problems found in it. Every history
// page, preview and generation run takes its balances and numbers from these rows.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "standard/types.hpp"
#include "support/decimal.hpp"
#include "workspace/model.hpp"

namespace quorvane::drafting {

// One entry of a history with what the history makes of it. A computed zero is always a plain
// zero, never "-0".
struct StatementRow {
  std::uint64_t id = 0;
  std::chrono::year_month_day date{};
  standard::MessageType mt = standard::MessageType::MT900;
  std::string template_name;  // JSON key "template"
  bool initial = false;
  // MT900/MT910: the signed, rounded amount. Statements: the sum of the signed, rounded amounts
  // of the debits and credits they list.
  support::Decimal amount;
  support::Decimal opening_ledger;
  support::Decimal closing_ledger;
  support::Decimal closing_available;
  support::Decimal latest_ledger;
  support::Decimal latest_available;
  support::Decimal uncleared;
  std::vector<support::Decimal> forward;  // MT940/MT950 only
  std::chrono::year_month_day opening_date{};
  std::uint32_t statement_number = 0;
  std::uint32_t sequence_number = 0;
  std::vector<std::uint64_t> items;
  bool unreported = false;  // a debit or credit that no MT940/MT950 lists
  std::vector<std::string> problems;

  bool operator==(const StatementRow&) const = default;
};

// The rows of a history's entries in booking order (days by date, stable; entries in stored
// order). Never fails: what is wrong with an entry, a sum out of the decimal range included,
// becomes a problem text of its row. Linear in the number of entries and listed items.
std::vector<StatementRow> compute_statement(std::span<const workspace::HistoryDay> days,
                                            std::span<const workspace::MessageTemplate> templates,
                                            std::uint32_t statement_start,
                                            std::string_view currency);

// The same rows one at a time, in the same order, each handed to `visit` (which may take it
// apart) before the next is made: for callers that keep only part of every row.
void walk_statement(std::span<const workspace::HistoryDay> days,
                    std::span<const workspace::MessageTemplate> templates,
                    std::uint32_t statement_start, std::string_view currency,
                    const std::function<void(StatementRow&)>& visit);

}  // namespace quorvane::drafting
