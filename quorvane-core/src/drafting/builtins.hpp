// The built-in values of a render: the thirteen facts of the message being rendered (its dates,
// account, logical terminals, environment, user, type and entry id) that field expressions reach
// by name before any parameter. A render computes them once and makes them the current values of
// its evaluation context.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "drafting/eval.hpp"
#include "standard/types.hpp"
#include "workspace/model.hpp"

namespace quorvane::drafting {

// The account a message is rendered for, borrowed from the caller for the render.
struct AccountContext {
  std::string_view environment;   // may be empty
  std::string_view user;          // may be empty
  std::string_view receiver_bic;  // the environment's gateway; may be blank
  const workspace::Account& account;  // read: bic, number, currency
};

// The message editor's render context: the date and account data from which a draft's built-in
// values are made. Never stored in a draft.
struct EditorContext {
  std::chrono::year_month_day date{};
  std::string account_number;
  std::string bic;
  std::string receiver_bic;  // may be blank
  std::string currency;

  bool operator==(const EditorContext&) const = default;
};

// A built-in value's name and the description the interface shows for it.
struct BuiltinValueSpec {
  std::string_view name;
  std::string_view description;
};

// The thirteen built-in values in the order the interface lists them.
std::span<const BuiltinValueSpec> builtin_value_specs();

// The thirteen values, by name: Date, NextDate, EntryDate and OpeningDate from the two dates,
// AccountNumber, BIC, Currency, Environment and User copied, SenderLT and ReceiverLT as logical
// terminals (ReceiverLT falls back to the account's BIC when the receiver BIC is blank),
// MessageType as "900" .. "950", TransactionId in decimal. Never fails.
CurrentValues entry_variables(const AccountContext& account, standard::MessageType mt,
                              std::chrono::year_month_day message_date,
                              std::chrono::year_month_day opening_date, std::uint64_t entry_id);

// The values of a draft: no environment or user, the context's date as both message and opening
// date, entry id 0.
CurrentValues draft_variables(const EditorContext& context, standard::MessageType mt);

}  // namespace quorvane::drafting
