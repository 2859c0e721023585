// Accounts, datasets (environment, user, account rows) and account histories as CSV text in the
// project's one dialect, and the column names of a CSV file for file parameters. Imports stop at
// the first bad row with a "line {}: ..." text and leave the caller's records untouched.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/csv.hpp"
#include "workspace/model.hpp"

namespace quorvane::workspace {

// One account from the four fields of `row` from `offset` on (0 for accounts, 2 for datasets):
// bic and currency upper-cased (ASCII), number and history unchanged, no used ids.
// row_number (1-based) only names the row in "line {}: expected {} fields, found {}".
std::expected<Account, std::string> account_from_row(const support::CsvRow& row, std::size_t offset,
                                                     std::size_t row_number);

// Rows bic, number, currency, history; the accounts in row order, nothing merged.
std::expected<std::vector<Account>, std::string> import_accounts_csv(std::string_view text);
std::string export_accounts_csv(std::span<const Account> accounts);

// Rows environment, user, bic, number, currency, history merged into `environments`: the
// environment and user found by exact name or appended, an account with the same key replaced
// in place (keeping its used ids), else appended. Answers the number of rows; on failure
// `environments` is left as it was.
std::expected<std::size_t, std::string> import_dataset_csv(std::vector<Environment>& environments,
                                                           std::string_view text);
std::string export_dataset_csv(std::span<const Environment> environments);

// The first row of the CSV file at `path`, untrimmed; empty for a file without rows. Only a
// regular file is read ("cannot read {}: {}" otherwise).
std::expected<std::vector<std::string>, std::string> csv_columns(const std::string& path);

// Adds one entry per row to `history` (days found by date or appended, then all days sorted by
// date). Answers the number of entries added; on failure `history` is left as it was.
std::expected<std::size_t, std::string> import_history_csv(AccountHistory& history,
                                                           std::string_view text);
// One row per entry, days in date order, entries in stored order.
std::string export_history_csv(const AccountHistory& history);

// Stable sorts by date: days of equal date keep their order.
void sort_days_by_date(std::vector<HistoryDay>& days);
void sort_days_by_date(std::span<const HistoryDay*> days);
// The statement computation's names for the same order over a list of references.
void sort_days_by_date_for_statement(std::span<const HistoryDay*> days);
void insertion_sort_days_by_date(std::span<const HistoryDay*> days);

}  // namespace quorvane::workspace
