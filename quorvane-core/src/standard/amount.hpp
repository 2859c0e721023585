// Amounts inside SWIFT fields: the accepted currency codes, each currency's minor units,
// reading an amount typed with a comma or a point, and writing one the way a field carries it
// (rounded half away from zero to the minor units, no sign, decimal comma).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/decimal.hpp"

namespace quorvane::standard {

// The 178 accepted ISO 4217 codes, in alphabetical order.
std::span<const std::string_view> currency_codes();
// Exact, case-sensitive membership of the whole text.
bool is_currency_code(std::string_view text);

struct MinorUnitsException {
  std::string_view code;
  unsigned minor_units;
};
// The currencies whose minor units are not 2 (0, 3 or 4 decimals).
std::span<const MinorUnitsException> minor_units_exceptions();
// Decimals of a currency: its exception, else 2 (also for an unknown text).
unsigned minor_units(std::string_view currency);

// Trims Unicode white space, reads "," as ".", drops one trailing point, then reads a plain
// decimal (optional sign, digits, at most one point). None when that is not a number.
std::optional<support::Decimal> parse_amount(std::string_view text);

// Rounds half away from zero to `places` decimals, never adding places; a non-zero negative
// value whose rounded magnitude is zero becomes zero without sign.
support::Decimal round_amount(const support::Decimal& amount, unsigned places);

// The amount as a field writes it: rounded to the currency's minor units, no sign, exactly that
// many decimals, "," as separator ("1234,50"; "101," for no minor units).
std::string format_amount(const support::Decimal& amount, std::string_view currency);

// "D" when the amount rounded to the currency's minor units is below zero, else "C".
std::string_view debit_credit_mark(const support::Decimal& amount, std::string_view currency);

}  // namespace quorvane::standard
