// Built-in values. Copies of the account's texts keep their stored form (no trimming or case
// change), so what an expression receives is what the user typed; only the logical terminals are
// normalised, because they must be valid addresses.
#include "drafting/builtins.hpp"

#include <array>

#include <fmt/format.h>

#include "standard/datefmt.hpp"
#include "standard/identifiers.hpp"
#include "standard/message_types.hpp"

namespace quorvane::drafting {

namespace {

constexpr std::array<BuiltinValueSpec, 13> kBuiltinValues = {{
    {"Date", "the message date, yyMMdd"},
    {"NextDate", "the day after the message date, yyMMdd"},
    {"EntryDate", "the message date, MMdd (61 entry date)"},
    {"OpeningDate", "date of the previous closing balance, yyMMdd"},
    {"AccountNumber", "the account number"},
    {"BIC", "BIC of the account servicing institution"},
    {"SenderLT", "that BIC as a 12-character logical terminal"},
    {"ReceiverLT", "the receiving gateway's logical terminal"},
    {"Currency", "the account currency"},
    {"Environment", "environment name"},
    {"User", "user name"},
    {"MessageType", "900, 910, 940, 942 or 950"},
    {"TransactionId", "id of the history entry"},
}};

// The calendar type reaches far beyond the years the system writes, so the day after any valid
// date exists (the day after 9999-12-31 is written "000101"). An invalid date has no next day.
std::string next_date_text(std::chrono::year_month_day date) {
  if (!date.ok()) return {};
  const std::chrono::year_month_day next{std::chrono::sys_days{date} + std::chrono::days{1}};
  return standard::format_date(next, "yyMMdd");
}

}  // namespace

std::span<const BuiltinValueSpec> builtin_value_specs() { return kBuiltinValues; }

CurrentValues entry_variables(const AccountContext& account, standard::MessageType mt,
                              std::chrono::year_month_day message_date,
                              std::chrono::year_month_day opening_date, std::uint64_t entry_id) {
  const workspace::Account& acct = account.account;
  std::string sender_lt = standard::logical_terminal_from_bic(acct.bic);
  // A gateway BIC that trims to nothing means the environment has none: the message then goes
  // to the account's own institution.
  std::string receiver_lt = standard::logical_terminal_from_bic(account.receiver_bic);
  if (receiver_lt.empty()) receiver_lt = sender_lt;

  CurrentValues values;
  values.emplace("Date", standard::format_date(message_date, "yyMMdd"));
  values.emplace("NextDate", next_date_text(message_date));
  values.emplace("EntryDate", standard::format_date(message_date, "MMdd"));
  values.emplace("OpeningDate", standard::format_date(opening_date, "yyMMdd"));
  values.emplace("AccountNumber", acct.number);
  values.emplace("BIC", acct.bic);
  values.emplace("SenderLT", std::move(sender_lt));
  values.emplace("ReceiverLT", std::move(receiver_lt));
  values.emplace("Currency", acct.currency);
  values.emplace("Environment", std::string(account.environment));
  values.emplace("User", std::string(account.user));
  values.emplace("MessageType", std::string(standard::message_type_number(mt)));
  values.emplace("TransactionId", fmt::format("{}", entry_id));
  return values;
}

CurrentValues draft_variables(const EditorContext& context, standard::MessageType mt) {
  workspace::Account account;
  account.bic = context.bic;
  account.number = context.account_number;
  account.currency = context.currency;
  const AccountContext account_context{.environment = {},
                                       .user = {},
                                       .receiver_bic = context.receiver_bic,
                                       .account = account};
  return entry_variables(account_context, mt, context.date, context.date, 0);
}

}  // namespace quorvane::drafting
