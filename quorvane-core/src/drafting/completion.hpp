// The values that follow from an account's balances and statement lines (balance components,
// totals, floor limits, forward value dates), written the same way whether a draft completes its
// own balances or a history entry takes them from the account history. Internal to drafting.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "standard/spec.hpp"
#include "standard/types.hpp"
#include "support/decimal.hpp"

namespace quorvane::drafting {

// Where the written values go. A draft's completion also records each key it sets; a history
// entry does not.
class ValueSink {
 public:
  virtual void set(std::string key, std::string text) = 0;
  // The key is left without a value and `reason` stands as its error.
  virtual void fail(const std::string& key, std::string_view reason) = 0;

 protected:
  ~ValueSink() = default;
};

// What a key holds instead of an amount that leaves the decimal range (a sum of many amounts).
inline constexpr std::string_view kAmountOutOfRange = "amount out of range";

// The first smallest amount; zero for an empty list.
support::Decimal smallest_amount(std::span<const support::Decimal> amounts);

// The sum, or none beyond the decimal range.
std::optional<support::Decimal> checked_sum(std::span<const support::Decimal> amounts);

// The mark ("D" below zero after rounding to the currency's decimals, else "C"), the currency
// and the unsigned amount of a balance field, "#n" for occurrence n >= 1.
void write_balance_components(ValueSink& sink, std::string_view currency, standard::Tag tag,
                              unsigned occurrence, const support::Decimal& amount);

// The value date of forward balance `n` (the date of 65, occurrence n): `base` plus n + 1
// days, or "date out of range".
void write_forward_date(ValueSink& sink, std::chrono::year_month_day base, std::size_t n);

// A total field (90D or 90C): the count, the currency and the sum of `amounts` ("amount out of
// range" beyond the decimal range).
void write_total(ValueSink& sink, standard::Tag tag, std::string_view currency,
                 std::span<const support::Decimal> amounts);

// `limits` occurrences of 34F: with two, the smallest debit marked "D" then the smallest credit
// marked "C"; otherwise each the smallest of all amounts, unmarked.
void write_floor_limits(ValueSink& sink, std::string_view currency, std::size_t limits,
                        std::span<const support::Decimal> debits,
                        std::span<const support::Decimal> credits);

}  // namespace quorvane::drafting
