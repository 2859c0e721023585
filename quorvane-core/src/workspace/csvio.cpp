// CSV import and export of accounts, datasets and account histories. Imports work on a copy and
// hand it over only when every row was read, and they find environments, users, accounts and
// days through hash indexes so that a long file costs time in proportion to its rows.
#include "workspace/csvio.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "standard/amount.hpp"
#include "standard/defaults.hpp"
#include "standard/message_types.hpp"
#include "support/date.hpp"
#include "support/text.hpp"

namespace quorvane::workspace {
namespace {

using support::CsvRow;

// Only ASCII letters change; other bytes are left as they are, so UTF-8 text stays intact.
std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Texts of different lengths are never equal; "TRUE", "True" and "true" all match "true".
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Unsigned 64-bit decimal: digits only, one leading "+" allowed.
std::optional<std::uint64_t> parse_id(std::string_view text) {
  // No white space is trimmed here. "+" alone, "-1", "12a" and a value above 2^64-1 (from_chars
  // reports it out of range) all give none.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, support::is_ascii_digit);
}

// Day and month of one or two digits, the year of one to four digits (more after a sign), taken
// as written: 1/2/24 is the year 24.
std::optional<std::chrono::year_month_day> parse_day_month_year(std::string_view text) {
  // "1/2/24" gives day 1, month 2, year 24. A third "/" ends up in the year part and fails the
  // digit check.
  std::size_t first = text.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t second = text.find('/', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view day = text.substr(0, first);
  std::string_view month = text.substr(first + 1, second - first - 1);
  std::string_view year = text.substr(second + 1);
  if (!all_digits(day) || day.size() > 2 || !all_digits(month) || month.size() > 2) {
    return std::nullopt;
  }
  bool negative = false;
  if (year.starts_with('+') || year.starts_with('-')) {
    negative = year.front() == '-';
    year.remove_prefix(1);
    // A sign allows more digits; beyond nine no year of the calendar is left to name.
    if (year.size() > 9) return std::nullopt;
  } else if (year.size() > 4) {
    return std::nullopt;
  }
  if (!all_digits(year)) return std::nullopt;
  int year_value = 0;
  // The result is not checked because the digit check and the nine-digit bound leave nothing that
  // fails to parse or overflow an int.
  std::from_chars(year.data(), year.data() + year.size(), year_value);
  if (negative) year_value = -year_value;
  auto number = [](std::string_view digits) {
    unsigned value = 0;
    // Day and month have at most two digits, so this parse cannot fail.
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
  };
  return support::make_date(year_value, number(month), number(day));
}

std::string format_day_month_year(std::chrono::year_month_day date) {
  // Day and month are padded to two digits and the year to four: 5 March 2024 gives "05/03/2024",
  // and year 24 gives "0024". A negative year keeps its sign within the width ("-005"), which
  // parse_day_month_year reads back as -5.
  return fmt::format("{:02}/{:02}/{:04}", static_cast<unsigned>(date.day()),
                     static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
}

// A number as digits that name its value alone: no "+", no leading zeros, no trailing zeros
// of a fraction, no point without a fraction, "0" for any zero. Only for texts parse_amount read.
std::string value_digits(std::string_view text) {
  // "+007.50" gives "7.5", "12" gives "12." (both sides of a comparison get the point), and
  // "0.000" or "-0" gives "0". A comma counts as the point.
  text = support::trim(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  const std::size_t point = text.find_first_of(".,");
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
  // When the fraction is all zeros, find_last_not_of returns npos, and npos + 1 wraps to 0,
  // leaving the fraction empty.
  fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);
  if (whole.empty() && fraction.empty()) return "0";
  return fmt::format("{}{}.{}", negative ? "-" : "", whole, fraction);
}

std::expected<Decimal, std::string> number_field(std::size_t line, std::string_view column,
                                                 const std::string& field) {
  auto amount = standard::parse_amount(field);
  if (!amount) {
    return std::unexpected(fmt::format("line {}: {} \"{}\" is not a number", line, column,
                                       support::quoted_value(field)));
  }
  // Reading rounds a fraction longer than a decimal keeps; an import that rounded would change
  // a figure of the history without a word, so such a line is refused instead.
  if (value_digits(amount->to_string()) != value_digits(field)) {
    return std::unexpected(fmt::format(
        "line {}: {} \"{}\" has more digits than the workspace keeps exactly: at most 28 "
        "decimals, and its digits without the point at most 79228162514264337593543950335",
        line, column, support::quoted_value(field)));
  }
  return *amount;
}

// One history row into an entry (the checks of a row in their fixed order, up to the day).
std::expected<Transaction, std::string> entry_from_row(const CsvRow& row, std::size_t line,
                                                       std::chrono::year_month_day& date) {
  // The five columns every row needs: id, date, message type, template name and the initial flag.
  if (row.size() < 5) {
    return std::unexpected(
        fmt::format("line {}: expected at least 5 fields, found {}", line, row.size()));
  }
  auto id = parse_id(row[0]);
  if (!id)
    return std::unexpected(
        fmt::format("line {}: id \"{}\" is not a number", line, support::quoted_value(row[0])));
  auto parsed_date = parse_day_month_year(row[1]);
  if (!parsed_date) {
    return std::unexpected(
        fmt::format("line {}: date \"{}\" is not dd/mm/yyyy", line, support::quoted_value(row[1])));
  }
  // Set as soon as the date parses; the caller reads it only when an entry comes back.
  date = *parsed_date;
  auto type = standard::message_type_code(row[2]);
  if (!type) {
    return std::unexpected(fmt::format("line {}: message type \"{}\" is not supported", line,
                                       support::quoted_value(row[2])));
  }
  Transaction entry;
  entry.id = *id;
  entry.mt = *type;
  entry.template_name = row[3];
  // Anything but "true" in any case, the empty field included, reads as false.
  entry.initial = equals_ignoring_ascii_case(row[4], "true");
  // The fields come from the type's defaults, not from the file.
  entry.fields = standard::default_fields(*type);
  const std::string_view type_name = standard::message_type_name(*type);

  if (!standard::is_statement(*type)) {
    if (row.size() < 6) {
      return std::unexpected(fmt::format("line {}: {} needs an amount", line, type_name));
    }
    auto amount = number_field(line, "amount", row[5]);
    if (!amount) return std::unexpected(amount.error());
    // Only the magnitude is stored; the direction comes from the message type, which is how export
    // writes a debit as negative and an import of that row gives back the same entry.
    entry.amount = amount->abs();
    return entry;
  }

  // Every statement type needs all 11 columns, even where the forward-balance columns are not
  // read.
  if (row.size() < 11) {
    return std::unexpected(
        fmt::format("line {}: {} needs 11 fields, found {}", line, type_name, row.size()));
  }
  auto ledger = number_field(line, "closing ledger", row[5]);
  if (!ledger) return std::unexpected(ledger.error());
  auto available = number_field(line, "closing available", row[6]);
  if (!available) return std::unexpected(available.error());
  entry.ledger_adjustment = *ledger;
  // The available column holds the uncleared amount negated; export negates it back, so the two
  // agree.
  entry.uncleared = available->negated();
  if (*type == MessageType::MT940) {
    // Columns 7, 8 and 9 hold the three forward balances.
    for (std::size_t column = 7; column < 10; ++column) {
      auto forward = number_field(line, "forward balance", row[column]);
      if (!forward) return std::unexpected(forward.error());
      entry.forward.push_back(*forward);
    }
  }
  // Ids are separated by "|". Empty or blank pieces are skipped, so the trailing "|" export writes
  // and "1||2" are both accepted; "3| 7|" gives 3 and 7.
  std::string_view items = row[10];
  for (;;) {
    std::size_t bar = items.find('|');
    std::string_view piece = items.substr(0, bar);
    std::string_view trimmed = support::trim(piece);
    if (!trimmed.empty()) {
      auto item = parse_id(trimmed);
      if (!item) {
        return std::unexpected(fmt::format("line {}: statement entry \"{}\" is not an id", line,
                                           support::quoted_value(piece)));
      }
      entry.items.push_back(*item);
    }
    if (bar == std::string_view::npos) break;
    items.remove_prefix(bar + 1);
  }
  return entry;
}

// Compares dates only, so a stable sort keeps days of the same date in their existing order.
bool date_less(const HistoryDay& a, const HistoryDay& b) { return a.date < b.date; }

}  // namespace

// `offset` lets dataset rows, which put environment and user first, share this reader. Fields past
// offset + 4 are ignored. BIC and currency are upper-cased, while number and history are kept as
// written.
std::expected<Account, std::string> account_from_row(const CsvRow& row, std::size_t offset,
                                                     std::size_t row_number) {
  if (row.size() < offset + 4) {
    return std::unexpected(
        fmt::format("line {}: expected {} fields, found {}", row_number, offset + 4, row.size()));
  }
  Account account;
  account.bic = ascii_upper(row[offset]);
  account.number = row[offset + 1];
  account.currency = ascii_upper(row[offset + 2]);
  account.history = row[offset + 3];
  return account;
}

std::expected<std::vector<Account>, std::string> import_accounts_csv(std::string_view text) {
  auto rows = support::read_csv_rows(text);
  if (!rows) return std::unexpected(rows.error());
  std::vector<Account> accounts;
  accounts.reserve(rows->size());
  // Row numbers count CSV rows from 1.
  for (std::size_t i = 0; i < rows->size(); ++i) {
    auto account = account_from_row((*rows)[i], 0, i + 1);
    // The first bad row ends the import with its error and no accounts are returned.
    if (!account) return std::unexpected(account.error());
    accounts.push_back(std::move(*account));
  }
  return accounts;
}

std::string export_accounts_csv(std::span<const Account> accounts) {
  std::vector<CsvRow> rows;
  rows.reserve(accounts.size());
  for (const Account& account : accounts) {
    // Columns are in the order account_from_row reads with offset 0.
    rows.push_back({account.bic, account.number, account.currency, account.history});
  }
  return support::write_csv_rows(rows);
}

std::expected<std::size_t, std::string> import_dataset_csv(std::vector<Environment>& environments,
                                                           std::string_view text) {
  auto rows = support::read_csv_rows(text);
  if (!rows) return std::unexpected(rows.error());

  // Indexes keep the first match of each name or key, as a scan in list order would find it.
  struct UserIndex {
    bool built = false;
    std::unordered_map<std::string, std::size_t> accounts;
  };
  struct EnvironmentIndex {
    bool built = false;
    std::unordered_map<std::string, std::size_t> users;
    std::vector<UserIndex> user_indexes;
  };
  // All changes go into this copy; the caller's list is replaced only after the last row, so a
  // failing row leaves it untouched.
  std::vector<Environment> result = environments;
  std::unordered_map<std::string, std::size_t> by_name;
  // try_emplace keeps the first environment of a repeated name.
  for (std::size_t i = 0; i < result.size(); ++i) by_name.try_emplace(result[i].name, i);
  // Parallel to `result`: entry k indexes environment k, and it is grown whenever an environment
  // is added.
  std::vector<EnvironmentIndex> indexes(result.size());

  for (std::size_t i = 0; i < rows->size(); ++i) {
    const CsvRow& row = (*rows)[i];
    // Called before row[0] and row[1] are read, so its field-count check guarantees those columns
    // exist.
    auto account = account_from_row(row, 2, i + 1);
    if (!account) return std::unexpected(account.error());

    // A new name is mapped to result.size(), the position push_back is about to give it.
    auto [env_it, new_environment] = by_name.try_emplace(row[0], result.size());
    if (new_environment) {
      result.push_back(Environment{.name = row[0], .receiver_bic = {}, .users = {}});
      indexes.emplace_back();
    }
    // The references are taken fresh after any push_back on each row; held across rows, they could
    // dangle after `result` or `indexes` reallocates.
    Environment& environment = result[env_it->second];
    EnvironmentIndex& env_index = indexes[env_it->second];
    // Built on first use, only for environments the file touches; the same holds for users below.
    if (!env_index.built) {
      for (std::size_t u = 0; u < environment.users.size(); ++u) {
        env_index.users.try_emplace(environment.users[u].name, u);
      }
      env_index.user_indexes.resize(environment.users.size());
      env_index.built = true;
    }

    // The same pattern one level down: a new user gets the index it is about to be pushed to.
    auto [user_it, new_user] = env_index.users.try_emplace(row[1], environment.users.size());
    if (new_user) {
      environment.users.push_back(User{.name = row[1], .accounts = {}});
      env_index.user_indexes.emplace_back();
    }
    User& user = environment.users[user_it->second];
    UserIndex& user_index = env_index.user_indexes[user_it->second];
    if (!user_index.built) {
      for (std::size_t a = 0; a < user.accounts.size(); ++a) {
        user_index.accounts.try_emplace(account_key(user.accounts[a]), a);
      }
      user_index.built = true;
    }

    auto [account_it, new_account] =
        user_index.accounts.try_emplace(account_key(*account), user.accounts.size());
    // A new key appends the account. A known key takes every field from the row but keeps the old
    // account's `used`.
    if (new_account) {
      user.accounts.push_back(std::move(*account));
    } else {
      Account& old = user.accounts[account_it->second];
      account->used = std::move(old.used);
      old = std::move(*account);
    }
  }
  environments = std::move(result);
  // Counts every row, those that replaced an account included.
  return rows->size();
}

std::string export_dataset_csv(std::span<const Environment> environments) {
  std::vector<CsvRow> rows;
  for (const Environment& environment : environments) {
    for (const User& user : environment.users) {
      for (const Account& account : user.accounts) {
        // Six columns in the order import_dataset_csv reads them back with offset 2.
        rows.push_back({environment.name, user.name, account.bic, account.number, account.currency,
                        account.history});
      }
    }
  }
  return support::write_csv_rows(rows);
}

std::expected<std::vector<std::string>, std::string> csv_columns(const std::string& path) {
  auto records = support::read_csv_file_records(path, 1);
  if (!records) return std::unexpected(records.error());
  // A file with no records has no columns.
  if (records->empty()) return std::vector<std::string>{};
  return std::move(records->front());
}

std::expected<std::size_t, std::string> import_history_csv(AccountHistory& history,
                                                           std::string_view text) {
  auto rows = support::read_csv_rows(text);
  if (!rows) return std::unexpected(rows.error());

  // Works on a copy; history.days changes only after every row has been read.
  std::vector<HistoryDay> days = history.days;
  // Keys days by their count since the epoch; if two days share a date, the first is used.
  std::unordered_map<std::int64_t, std::size_t> day_by_date;  // days since the epoch -> first day
  for (std::size_t d = 0; d < days.size(); ++d) {
    day_by_date.try_emplace(std::chrono::sys_days(days[d].date).time_since_epoch().count(), d);
  }
  // Built per day on the first row that reaches it, loaded with that day's existing ids. Ids must
  // be unique within a day only: a second id 5 on 1 February 2024 fails with "entry 5 already
  // exists on 01/02/2024", while the same id on another day is accepted.
  std::unordered_map<std::size_t, std::unordered_set<std::uint64_t>> ids_by_day;

  for (std::size_t i = 0; i < rows->size(); ++i) {
    const std::size_t line = i + 1;
    std::chrono::year_month_day date{};
    auto entry = entry_from_row((*rows)[i], line, date);
    if (!entry) return std::unexpected(entry.error());

    // A new date gets index days.size(), the slot the push below fills.
    auto [day_it, new_day] = day_by_date.try_emplace(
        std::chrono::sys_days(date).time_since_epoch().count(), days.size());
    if (new_day) days.push_back(HistoryDay{.date = date, .transactions = {}});
    const std::size_t day_index = day_it->second;
    auto [ids_it, first_visit] = ids_by_day.try_emplace(day_index);
    if (first_visit) {
      for (const Transaction& existing : days[day_index].transactions) {
        ids_it->second.insert(existing.id);
      }
    }
    // Catches a clash with an entry already in the history as well as one earlier in the file.
    if (!ids_it->second.insert(entry->id).second) {
      return std::unexpected(fmt::format("line {}: entry {} already exists on {}", line, entry->id,
                                         format_day_month_year(date)));
    }
    days[day_index].transactions.push_back(std::move(*entry));
  }
  // New days were appended at the end; the stable sort moves them into date order and keeps days
  // of the same date in order.
  sort_days_by_date(days);
  history.days = std::move(days);
  return rows->size();
}

std::string export_history_csv(const AccountHistory& history) {
  // Sorts pointers, because the history is const and its own order must not change.
  std::vector<const HistoryDay*> days;
  days.reserve(history.days.size());
  for (const HistoryDay& day : history.days) days.push_back(&day);
  sort_days_by_date(days);

  std::vector<CsvRow> rows;
  for (const HistoryDay* day : days) {
    for (const Transaction& entry : day->transactions) {
      CsvRow row = {std::to_string(entry.id), format_day_month_year(day->date),
                    std::string(standard::message_type_name(entry.mt)), entry.template_name,
                    entry.initial ? "true" : "false"};
      if (!standard::is_statement(entry.mt)) {
        Decimal amount = entry.amount.abs();
        // A debit is written negative; import takes the magnitude back.
        if (standard::direction(entry.mt) == standard::Direction::Debit) amount = amount.negated();
        row.push_back(amount.to_string());
      } else {
        row.push_back(entry.ledger_adjustment.to_string());
        row.push_back(entry.uncleared.negated().to_string());
        for (std::size_t f = 0; f < 3; ++f) {
          // A missing forward balance is written as "0", so every statement row has the 11 fields
          // import needs.
          row.push_back(f < entry.forward.size() ? entry.forward[f].to_string() : "0");
        }
        std::string items;
        for (std::uint64_t item : entry.items) {
          items += std::to_string(item);
          // Each id, the last included, is followed by "|"; import skips the empty piece after the
          // last one.
          items.push_back('|');
        }
        row.push_back(std::move(items));
      }
      rows.push_back(std::move(row));
    }
  }
  return support::write_csv_rows(rows);
}

void sort_days_by_date(std::vector<HistoryDay>& days) { std::ranges::stable_sort(days, date_less); }

void sort_days_by_date(std::span<const HistoryDay*> days) {
  std::ranges::stable_sort(
      days, [](const HistoryDay* a, const HistoryDay* b) { return date_less(*a, *b); });
}

// Gives the same order as sort_days_by_date.
void sort_days_by_date_for_statement(std::span<const HistoryDay*> days) { sort_days_by_date(days); }

// Shifts a day back only past days with a strictly later date, so days of the same date keep their
// order. The work grows with the number of out-of-order pairs: linear on days already in order,
// quadratic at worst.
void insertion_sort_days_by_date(std::span<const HistoryDay*> days) {
  for (std::size_t i = 1; i < days.size(); ++i) {
    const HistoryDay* moving = days[i];
    std::size_t j = i;
    for (; j > 0 && date_less(*moving, *days[j - 1]); --j) days[j] = days[j - 1];
    days[j] = moving;
  }
}

}  // namespace quorvane::workspace
