// Completed values. A draft's completion and a history entry both write through these functions
// (and form their keys with standard::component_key, by the component's role), so they can never
// disagree on which component carries the mark, the currency or the amount.
#include "drafting/completion.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <vector>

#include "standard/amount.hpp"
#include "standard/components.hpp"
#include "standard/datefmt.hpp"
#include "standard/message_types.hpp"
#include "standard/spec.hpp"
#include "support/date.hpp"

namespace quorvane::drafting {

namespace {

using standard::Role;
using standard::Tag;
using support::Decimal;

}  // namespace

// Keeps a pointer to the best amount so far and replaces it only on a strict less-than, so the
// earliest of equal minima wins: for [5, 3, 3] the first 3 is returned. The empty check comes
// before front() is read.
Decimal smallest_amount(std::span<const Decimal> amounts) {
  if (amounts.empty()) return Decimal();
  const Decimal* best = &amounts.front();
  for (const Decimal& amount : amounts) {
    if (amount < *best) best = &amount;
  }
  return *best;
}

// Starts from a default Decimal and stops at the first add that leaves the range; no partial sum
// is returned. An empty span gives the default Decimal.
std::optional<Decimal> checked_sum(std::span<const Decimal> amounts) {
  Decimal sum;
  for (const Decimal& amount : amounts) {
    auto next = sum.add(amount);
    if (!next) return std::nullopt;
    sum = *next;
  }
  return sum;
}

// All three keys share the tag and occurrence, so a balance's mark, currency and amount always
// land on the same component set. The mark is taken from the signed amount.
void write_balance_components(ValueSink& sink, std::string_view currency, standard::Tag tag,
                              unsigned occurrence, const Decimal& amount) {
  sink.set(component_key(tag, Role::Mark, occurrence),
           std::string(standard::debit_credit_mark(amount, currency)));
  sink.set(component_key(tag, Role::Currency, occurrence), std::string(currency));
  sink.set(component_key(tag, Role::Amount, occurrence), standard::format_amount(amount, currency));
}

// The key is built before the date is computed so that a failure is reported under the same key.
// Forward balance n = 0 is dated one day after `base`, and n = 2 three days after.
void write_forward_date(ValueSink& sink, std::chrono::year_month_day base, std::size_t n) {
  std::string key = component_key(Tag::T65, Role::Date, static_cast<unsigned>(n));
  if (auto date = support::add_days(base, static_cast<std::int64_t>(n) + 1)) {
    sink.set(std::move(key), standard::format_date(*date, "yyMMdd"));
  } else {
    sink.fail(key, "date out of range");
  }
}

void write_total(ValueSink& sink, Tag tag, std::string_view currency,
                 std::span<const Decimal> amounts) {
  // The count is the number of amounts and is written even when their sum leaves the range. Only
  // the amount key then fails.
  sink.set(component_key(tag, Role::EntryCount, 0), fmt::format("{}", amounts.size()));
  sink.set(component_key(tag, Role::Currency, 0), std::string(currency));
  std::string amount_key = component_key(tag, Role::Amount, 0);
  if (auto sum = checked_sum(amounts)) {
    sink.set(std::move(amount_key), standard::format_amount(*sum, currency));
  } else {
    sink.fail(amount_key, kAmountOutOfRange);
  }
}

// Example: with limits 1, debits [40, 10] and credits [25], all becomes [40, 10, 25] and the
// single occurrence is 10, unmarked. With limits 0 nothing is written.
void write_floor_limits(ValueSink& sink, std::string_view currency, std::size_t limits,
                        std::span<const Decimal> debits, std::span<const Decimal> credits) {
  std::vector<Decimal> all;
  // The combined list is only needed when the limits are not split into a debit and a credit
  // limit.
  if (limits != 2) {
    all.assign(debits.begin(), debits.end());
    all.insert(all.end(), credits.begin(), credits.end());
  }
  for (std::size_t n = 0; n < limits; ++n) {
    const auto occurrence = static_cast<unsigned>(n);
    // Stays empty unless there are two limits, and the empty mark is still written so the key
    // exists.
    std::string_view mark;
    Decimal amount;
    if (limits == 2) {
      mark = n == 0 ? "D" : "C";
      // With two limits and no debits, smallest_amount of the empty span gives the "D" limit a
      // zero amount.
      amount = smallest_amount(n == 0 ? debits : credits);
    } else {
      amount = smallest_amount(all);
    }
    sink.set(component_key(Tag::T34F, Role::Currency, occurrence), std::string(currency));
    sink.set(component_key(Tag::T34F, Role::Mark, occurrence), std::string(mark));
    sink.set(component_key(Tag::T34F, Role::Amount, occurrence), standard::format_amount(amount, currency));
  }
}

}  // namespace quorvane::drafting
