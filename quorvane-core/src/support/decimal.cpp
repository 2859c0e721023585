// Decimal arithmetic works on a 256-bit scratch magnitude: two 96-bit coefficients multiply to
// under 2^192 and a coefficient scaled up by 10^28 stays under 2^190, so every exact result
// fits before it is rounded back into 96 bits. Rounding is always half away from zero, the one
// rule the system uses for amounts.
#include "support/decimal.hpp"
#include "support/text.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

namespace quorvane::support {

namespace {


// Unsigned 256-bit magnitude, little-endian 32-bit limbs.
struct Wide {
  std::array<std::uint32_t, 8> limb{};
};

Wide wide_from(Uint128 value) {
  Wide w;
  for (std::size_t i = 0; i < 4; ++i) {
    w.limb[i] = static_cast<std::uint32_t>(value >> (32 * i));
  }
  return w;
}

bool fits_coefficient(const Wide& w) {
  return std::all_of(w.limb.begin() + 3, w.limb.end(), [](std::uint32_t l) { return l == 0; });
}

Uint128 to_coefficient(const Wide& w) {
  Uint128 value = 0;
  for (std::size_t i = 3; i-- > 0;) value = (value << 32) | w.limb[i];
  return value;
}

bool is_zero(const Wide& w) {
  return std::all_of(w.limb.begin(), w.limb.end(), [](std::uint32_t l) { return l == 0; });
}

// Callers keep every value below 2^256, so the final carry is always zero.
void mul_small(Wide& w, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (auto& l : w.limb) {
    const std::uint64_t product = static_cast<std::uint64_t>(l) * factor + carry;
    l = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
}

void add_small(Wide& w, std::uint32_t value) {
  std::uint64_t carry = value;
  for (auto& l : w.limb) {
    if (carry == 0) break;
    const std::uint64_t sum = static_cast<std::uint64_t>(l) + carry;
    l = static_cast<std::uint32_t>(sum);
    carry = sum >> 32;
  }
}

void add_wide(Wide& a, const Wide& b) {
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < a.limb.size(); ++i) {
    const std::uint64_t sum = static_cast<std::uint64_t>(a.limb[i]) + b.limb[i] + carry;
    a.limb[i] = static_cast<std::uint32_t>(sum);
    carry = sum >> 32;
  }
}

// a -= b, with a >= b.
void sub_wide(Wide& a, const Wide& b) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.limb.size(); ++i) {
    std::int64_t diff = static_cast<std::int64_t>(a.limb[i]) - b.limb[i] - borrow;
    borrow = diff < 0 ? 1 : 0;
    if (diff < 0) diff += static_cast<std::int64_t>(1) << 32;
    a.limb[i] = static_cast<std::uint32_t>(diff);
  }
}

int compare_wide(const Wide& a, const Wide& b) {
  for (std::size_t i = a.limb.size(); i-- > 0;) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

// w /= divisor; answers the remainder.
std::uint32_t div_small(Wide& w, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (std::size_t i = w.limb.size(); i-- > 0;) {
    const std::uint64_t current = (remainder << 32) | w.limb[i];
    w.limb[i] = static_cast<std::uint32_t>(current / divisor);
    remainder = current % divisor;
  }
  return static_cast<std::uint32_t>(remainder);
}

void scale_up(Wide& w, unsigned digits) {
  for (; digits >= 9; digits -= 9) mul_small(w, 1'000'000'000u);
  for (; digits > 0; --digits) mul_small(w, 10u);
}

Wide mul_wide(Uint128 a, Uint128 b) {
  Wide product;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto factor = static_cast<std::uint32_t>(b >> (32 * i));
    if (factor == 0) continue;
    Wide part = wide_from(a);
    mul_small(part, factor);
    // Shift by whole limbs; a and b are below 2^96, so nothing falls off the top.
    for (std::size_t j = part.limb.size(); j-- > 0;) {
      part.limb[j] = j >= i ? part.limb[j - i] : 0;
    }
    add_wide(product, part);
  }
  return product;
}

// Drops `digits` decimal digits, rounding half away from zero: the first digit dropped alone
// decides, since a remainder of at least one half is exactly "that digit is 5 or more".
Wide drop_digits(Wide w, unsigned digits) {
  std::uint32_t last = 0;
  for (unsigned i = 0; i < digits; ++i) last = div_small(w, 10);
  if (digits > 0 && last >= 5) add_small(w, 1);
  return w;
}

struct Exact {
  Wide magnitude;
  unsigned scale = 0;
  bool negative = false;
};

// Brings an exact value into range: at most kMaxScale decimals and a coefficient below 2^96,
// giving up decimals (rounded) only as far as needed. None when even the integer part is too big.
std::optional<Decimal> fit(const Exact& exact) {
  unsigned drop = exact.scale > Decimal::kMaxScale ? exact.scale - Decimal::kMaxScale : 0;
  for (; drop <= exact.scale; ++drop) {
    const Wide rounded = drop_digits(exact.magnitude, drop);
    if (!fits_coefficient(rounded)) continue;
    const Uint128 coefficient = to_coefficient(rounded);
    // A non-zero value rounded to zero has no sign left to keep.
    const bool negative = exact.negative && (coefficient != 0 || is_zero(exact.magnitude));
    return Decimal::from_parts(coefficient, exact.scale - drop, negative).value();
  }
  return std::nullopt;
}

Exact exact_at_scale(const Decimal& d, unsigned scale) {
  Exact e{wide_from(d.coefficient()), scale, d.is_sign_negative()};
  scale_up(e.magnitude, scale - d.scale());
  return e;
}


// 10^0 to 10^kMaxScale: a scale difference never exceeds kMaxScale.
constexpr std::array<Uint128, Decimal::kMaxScale + 1> kPowersOfTen = [] {
  std::array<Uint128, Decimal::kMaxScale + 1> powers{};
  Uint128 power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// The coefficient written with `digits` more decimals, when that still fits a coefficient.
std::optional<Uint128> scaled_up_fitting(Uint128 coefficient, unsigned digits) {
  if (digits == 0) return coefficient;
  Uint128 scaled = 0;
  if (__builtin_mul_overflow(coefficient, kPowersOfTen[digits], &scaled) ||
      scaled > Decimal::kMaxCoefficient) {
    return std::nullopt;
  }
  return scaled;
}

// The sum when both terms and the result fit a coefficient at the larger scale as they stand
// (no rounding); none otherwise, leaving the case to the general path of add.
std::optional<Decimal> add_in_range(const Decimal& x, const Decimal& y) {
  const unsigned scale = std::max(x.scale(), y.scale());
  const auto a = scaled_up_fitting(x.coefficient(), scale - x.scale());
  const auto b = scaled_up_fitting(y.coefficient(), scale - y.scale());
  if (!a || !b) return std::nullopt;
  Uint128 coefficient = 0;
  bool negative = false;
  if (x.is_sign_negative() == y.is_sign_negative()) {
    // Both terms are below 2^96, so their sum cannot overflow 128 bits.
    coefficient = *a + *b;
    if (coefficient > Decimal::kMaxCoefficient) return std::nullopt;
    negative = x.is_sign_negative();
  } else if (*a > *b) {
    coefficient = *a - *b;
    negative = x.is_sign_negative();
  } else if (*a < *b) {
    coefficient = *b - *a;
    negative = y.is_sign_negative();
  }
  // Equal magnitudes of opposite signs give zero without sign, even -0 + 0.
  return Decimal::from_parts(coefficient, scale, negative).value();
}

}  // namespace

std::expected<Decimal, std::string> Decimal::from_parts(Uint128 coefficient, unsigned scale,
                                                         bool negative) {
  if (coefficient > kMaxCoefficient) {
    return std::unexpected("the coefficient of a decimal number must be below 2^96");
  }
  if (scale > kMaxScale) {
    return std::unexpected(
        fmt::format("a decimal number has at most {} decimals, not {}", kMaxScale, scale));
  }
  Decimal d;
  d.coefficient_ = coefficient;
  d.scale_ = scale;
  d.negative_ = negative;
  return d;
}

Decimal Decimal::from_int(std::int64_t value) {
  Decimal d;
  d.negative_ = value < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN well defined.
  const auto magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  d.coefficient_ = magnitude;
  return d;
}

std::expected<Decimal, std::string> Decimal::parse(std::string_view text) {
  const auto not_a_number = [&] {
    return std::unexpected(fmt::format("\"{}\" is not a decimal number", quoted_value(text)));
  };
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  const std::string_view body = text.substr(pos);
  const std::size_t point = body.find('.');
  const std::string_view integer_digits = body.substr(0, point);
  const std::string_view fraction_digits =
      point == std::string_view::npos ? std::string_view{} : body.substr(point + 1);
  if (integer_digits.empty() && fraction_digits.empty()) return not_a_number();
  if (!std::all_of(integer_digits.begin(), integer_digits.end(), is_ascii_digit) ||
      !std::all_of(fraction_digits.begin(), fraction_digits.end(), is_ascii_digit)) {
    return not_a_number();
  }

  const std::string_view significant =
      integer_digits.substr(std::min(integer_digits.find_first_not_of('0'), integer_digits.size()));
  // 29 digits are the most a 96-bit coefficient holds; checking first bounds the work below.
  const auto too_large = [&] {
    return std::unexpected(
        fmt::format("\"{}\" is too large for a decimal number", quoted_value(text)));
  };
  if (significant.size() > 29) return too_large();

  // Most numbers have few digits: they fit 64 bits and need no rounding, so they are read
  // straight into the coefficient.
  if (significant.size() + fraction_digits.size() <= 18) {
    std::uint64_t coefficient = 0;
    for (const char c : significant) coefficient = coefficient * 10 + static_cast<unsigned>(c - '0');
    for (const char c : fraction_digits) coefficient = coefficient * 10 + static_cast<unsigned>(c - '0');
    Decimal d;
    d.coefficient_ = coefficient;
    d.scale_ = static_cast<unsigned>(fraction_digits.size());
    d.negative_ = negative;
    return d;
  }

  Exact exact;
  exact.negative = negative;
  for (const char c : significant) {
    mul_small(exact.magnitude, 10);
    add_small(exact.magnitude, static_cast<std::uint32_t>(c - '0'));
  }
  // One digit past the largest scale is all that half-away rounding needs to see.
  const std::size_t kept = std::min<std::size_t>(fraction_digits.size(), kMaxScale + 1);
  for (const char c : fraction_digits.substr(0, kept)) {
    mul_small(exact.magnitude, 10);
    add_small(exact.magnitude, static_cast<std::uint32_t>(c - '0'));
  }
  exact.scale = static_cast<unsigned>(kept);
  if (auto fitted = fit(exact)) return *fitted;
  return too_large();
}

std::string Decimal::to_string() const {
  std::string digits;
  Uint128 value = coefficient_;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  while (digits.size() <= scale_) digits.push_back('0');
  std::reverse(digits.begin(), digits.end());
  if (scale_ > 0) digits.insert(digits.size() - scale_, 1, '.');
  if (negative_) digits.insert(digits.begin(), '-');
  return digits;
}

Decimal Decimal::negated() const {
  Decimal d = *this;
  d.negative_ = !negative_;
  return d;
}

Decimal Decimal::abs() const {
  Decimal d = *this;
  d.negative_ = false;
  return d;
}

std::expected<Decimal, std::string> Decimal::add(const Decimal& other) const {
  // Most sums need neither more than 128 bits on the way nor any rounding; the general path
  // below gives the same result for them, at several times the cost.
  if (auto sum = add_in_range(*this, other)) return *sum;
  const unsigned scale = std::max(scale_, other.scale_);
  Exact a = exact_at_scale(*this, scale);
  const Exact b = exact_at_scale(other, scale);
  if (a.negative == b.negative) {
    add_wide(a.magnitude, b.magnitude);
  } else {
    const int order = compare_wide(a.magnitude, b.magnitude);
    if (order == 0) {
      a.magnitude = Wide{};
      a.negative = false;
    } else if (order > 0) {
      sub_wide(a.magnitude, b.magnitude);
    } else {
      Wide difference = b.magnitude;
      sub_wide(difference, a.magnitude);
      a.magnitude = difference;
      a.negative = b.negative;
    }
  }
  if (auto fitted = fit(a)) return *fitted;
  return std::unexpected(fmt::format("the sum of {} and {} is too large for a decimal number",
                                     to_string(), other.to_string()));
}

std::expected<Decimal, std::string> Decimal::sub(const Decimal& other) const {
  auto result = add(other.negated());
  if (!result) {
    return std::unexpected(
        fmt::format("the difference of {} and {} is too large for a decimal number", to_string(),
                    other.to_string()));
  }
  return result;
}

std::expected<Decimal, std::string> Decimal::mul(const Decimal& other) const {
  const Exact product{mul_wide(coefficient_, other.coefficient_), scale_ + other.scale_,
                      negative_ != other.negative_};
  if (auto fitted = fit(product)) return *fitted;
  return std::unexpected(fmt::format("the product of {} and {} is too large for a decimal number",
                                     to_string(), other.to_string()));
}

Decimal Decimal::round_half_away(unsigned places) const {
  if (scale_ <= places) return *this;
  const Exact exact{wide_from(coefficient_), scale_, negative_};
  const Wide rounded = drop_digits(exact.magnitude, scale_ - places);
  // Rounding a coefficient below 2^96 to fewer digits never makes it larger.
  Decimal d;
  d.coefficient_ = to_coefficient(rounded);
  d.scale_ = places;
  d.negative_ = negative_ && (d.coefficient_ != 0 || coefficient_ == 0);
  return d;
}

std::expected<Decimal, std::string> Decimal::with_scale(unsigned places) const {
  if (places > kMaxScale) {
    return std::unexpected(
        fmt::format("a decimal number has at most {} decimals, not {}", kMaxScale, places));
  }
  if (places <= scale_) return round_half_away(places);
  const Exact exact = exact_at_scale(*this, places);
  if (!fits_coefficient(exact.magnitude)) {
    return std::unexpected(fmt::format("{} is too large to be written with {} decimals",
                                       to_string(), places));
  }
  return from_parts(to_coefficient(exact.magnitude), places, negative_);
}

std::strong_ordering Decimal::operator<=>(const Decimal& other) const {
  if (is_zero() && other.is_zero()) return std::strong_ordering::equal;
  const bool a_negative = is_negative();
  const bool b_negative = other.is_negative();
  if (a_negative != b_negative) {
    return a_negative ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  const unsigned scale = std::max(scale_, other.scale_);
  const int order =
      compare_wide(exact_at_scale(*this, scale).magnitude, exact_at_scale(other, scale).magnitude);
  const int signed_order = a_negative ? -order : order;
  if (signed_order < 0) return std::strong_ordering::less;
  if (signed_order > 0) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

}  // namespace quorvane::support
