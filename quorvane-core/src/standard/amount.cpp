// Amount reading and writing for SWIFT fields. The sign never appears in a field (it travels in
// the debit/credit mark), so writing drops it after rounding to the currency's minor units.
#include "standard/amount.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "support/text.hpp"

namespace quorvane::standard {

namespace {

using support::Decimal;

// is_currency_code binary-searches the packed form of this list, so it must stay in byte order.
// The static_assert on kPackedCurrencyCodes checks that order, and the array size must equal the
// number of codes.
constexpr std::array<std::string_view, 178> kCurrencyCodes = {
    "AED", "AFN", "ALL", "AMD", "AOA", "ARS", "AUD", "AWG", "AZN", "BAM", "BBD", "BDT", "BGN",
    "BHD", "BIF", "BMD", "BND", "BOB", "BOV", "BRL", "BSD", "BTN", "BWP", "BYN", "BZD", "CAD",
    "CDF", "CHE", "CHF", "CHW", "CLF", "CLP", "CNY", "COP", "COU", "CRC", "CUP", "CVE", "CZK",
    "DJF", "DKK", "DOP", "DZD", "EGP", "ERN", "ETB", "EUR", "FJD", "FKP", "GBP", "GEL", "GHS",
    "GIP", "GMD", "GNF", "GTQ", "GYD", "HKD", "HNL", "HTG", "HUF", "IDR", "ILS", "INR", "IQD",
    "IRR", "ISK", "JMD", "JOD", "JPY", "KES", "KGS", "KHR", "KMF", "KPW", "KRW", "KWD", "KYD",
    "KZT", "LAK", "LBP", "LKR", "LRD", "LSL", "LYD", "MAD", "MDL", "MGA", "MKD", "MMK", "MNT",
    "MOP", "MRU", "MUR", "MVR", "MWK", "MXN", "MXV", "MYR", "MZN", "NAD", "NGN", "NIO", "NOK",
    "NPR", "NZD", "OMR", "PAB", "PEN", "PGK", "PHP", "PKR", "PLN", "PYG", "QAR", "RON", "RSD",
    "RUB", "RWF", "SAR", "SBD", "SCR", "SDG", "SEK", "SGD", "SHP", "SLE", "SOS", "SRD", "SSP",
    "STN", "SVC", "SYP", "SZL", "THB", "TJS", "TMT", "TND", "TOP", "TRY", "TTD", "TWD", "TZS",
    "UAH", "UGX", "USD", "USN", "UYI", "UYU", "UYW", "UZS", "VED", "VES", "VND", "VUV", "WST",
    "XAF", "XAG", "XAU", "XBA", "XBB", "XBC", "XBD", "XCD", "XCG", "XDR", "XOF", "XPD", "XPF",
    "XPT", "XSU", "XTS", "XUA", "XXX", "YER", "ZAR", "ZMW", "ZWG"};

// minor_units scans this list linearly, so its order does not matter. Any code not listed here has
// 2 minor units.
constexpr std::array<MinorUnitsException, 26> kMinorUnitsExceptions = {{
    {"BIF", 0}, {"CLP", 0}, {"DJF", 0}, {"GNF", 0}, {"ISK", 0}, {"JPY", 0}, {"KMF", 0},
    {"KRW", 0}, {"PYG", 0}, {"RWF", 0}, {"UGX", 0}, {"UYI", 0}, {"VND", 0}, {"VUV", 0},
    {"XAF", 0}, {"XOF", 0}, {"XPF", 0},
    {"BHD", 3}, {"IQD", 3}, {"JOD", 3}, {"KWD", 3}, {"LYD", 3}, {"OMR", 3}, {"TND", 3},
    {"CLF", 4}, {"UYW", 4},
}};

// A three-letter code as one number whose order is the codes' byte order, so that the lookups
// made for every amount compare numbers instead of texts.
constexpr std::uint32_t packed_code(std::string_view code) {
  // The first byte takes the highest bits, so comparing numbers gives the same result as comparing
  // bytes. For example, "EUR" packs to 0x45 << 16 | 0x55 << 8 | 0x52 = 0x455552. code must have at
  // least three characters, and every caller checks that its size is 3.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
         static_cast<unsigned char>(code[2]);
}

constexpr auto kPackedCurrencyCodes = [] {
  std::array<std::uint32_t, kCurrencyCodes.size()> packed{};
  for (std::size_t i = 0; i < kCurrencyCodes.size(); ++i) packed[i] = packed_code(kCurrencyCodes[i]);
  return packed;
}();
static_assert(std::ranges::all_of(kCurrencyCodes, [](std::string_view c) { return c.size() == 3; }));
// This guards the sorted order that the binary search in is_currency_code needs.
static_assert(std::ranges::is_sorted(kPackedCurrencyCodes));

constexpr auto kPackedExceptions = [] {
  std::array<std::uint32_t, kMinorUnitsExceptions.size()> packed{};
  for (std::size_t i = 0; i < kMinorUnitsExceptions.size(); ++i) {
    packed[i] = packed_code(kMinorUnitsExceptions[i].code);
  }
  return packed;
}();
static_assert(std::ranges::all_of(kMinorUnitsExceptions,
                                  [](const MinorUnitsException& e) { return e.code.size() == 3; }));

}  // namespace

std::span<const std::string_view> currency_codes() { return kCurrencyCodes; }

bool is_currency_code(std::string_view text) {
  // The size check keeps packed_code in bounds. It also rejects "EURO", which would otherwise pack
  // the same as "EUR".
  return text.size() == 3 && std::ranges::binary_search(kPackedCurrencyCodes, packed_code(text));
}

std::span<const MinorUnitsException> minor_units_exceptions() { return kMinorUnitsExceptions; }

unsigned minor_units(std::string_view currency) {
  // A text that is not three characters long gets the default without being packed.
  if (currency.size() != 3) return 2;
  const std::uint32_t code = packed_code(currency);
  for (std::size_t i = 0; i < kPackedExceptions.size(); ++i) {
    if (kPackedExceptions[i] == code) return kMinorUnitsExceptions[i].minor_units;
  }
  return 2;
}

std::optional<Decimal> parse_amount(std::string_view text) {
  text = support::trim(text);
  if (text.empty()) return std::nullopt;
  // Every amount of a statement is read, so a usual one is normalised on the stack.
  std::array<char, 48> small;
  std::string large;
  char* normalised = small.data();
  // A text longer than the 48-byte stack buffer is normalised in a heap string instead.
  if (text.size() > small.size()) {
    large.resize(text.size());
    normalised = large.data();
  }
  std::size_t size = 0;
  // Each comma becomes a point, so "12,50" is read as "12.50".
  for (const char c : text) normalised[size++] = c == ',' ? '.' : c;
  // Trimming left at least one character, so size - 1 is valid here. "100," becomes "100.", which
  // becomes "100". A lone "," ends up empty and is rejected on the next line.
  if (normalised[size - 1] == '.') --size;
  if (size == 0) return std::nullopt;
  auto parsed = Decimal::parse(std::string_view(normalised, size));
  if (!parsed) return std::nullopt;
  return *parsed;
}

Decimal round_amount(const Decimal& amount, unsigned places) {
  return amount.round_half_away(places);
}

std::string format_amount(const Decimal& amount, std::string_view currency) {
  const unsigned places = minor_units(currency);
  // The sign is dropped only after rounding, because debit_credit_mark carries it separately.
  const Decimal rounded = round_amount(amount, places).abs();
  // Appending zeros can only fail for a coefficient near 2^96; the digits are then written
  // out by hand so that no amount is ever lost.
  std::string text;
  // with_scale pads the rounded value to exactly places decimals.
  if (auto exact = rounded.with_scale(places)) {
    text = exact->to_string();
  } else {
    text = rounded.to_string();
    const std::size_t point = text.find('.');
    // For example, "12.5" with 2 places has its point at 2 and 1 decimal, so one zero is added to
    // give "12.50". "101" gains a point and two zeros.
    const std::size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
    if (point == std::string::npos) text += '.';
    text.append(places - decimals, '0');
  }
  // With no minor units the field still ends in a separator, so "101" is written as "101,".
  if (places == 0) {
    text += ',';
  } else {
    std::replace(text.begin(), text.end(), '.', ',');
  }
  return text;
}

std::string_view debit_credit_mark(const Decimal& amount, std::string_view currency) {
  // The mark is taken from the rounded value, so it matches the digits that format_amount writes
  // for the same amount and currency.
  return round_amount(amount, minor_units(currency)).is_negative() ? "D" : "C";
}

}  // namespace quorvane::standard
