// Exact decimal numbers for amounts and balances: a 96-bit coefficient, a scale of 0 to 28
// decimals and a sign that is kept on zero (the system writes "-0.00" where a user typed it).
// Arithmetic is checked: a result out of range is an error value, never undefined behaviour.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quorvane::support {

// 128-bit unsigned integer; __extension__ keeps -Wpedantic quiet wherever this header is used.
__extension__ typedef unsigned __int128 Uint128;

class Decimal {
 public:
  static constexpr unsigned kMaxScale = 28;
  // 2^96 - 1 = 79228162514264337593543950335.
  static constexpr Uint128 kMaxCoefficient =
      (static_cast<Uint128>(1) << 96) - 1;

  // Zero with scale 0.
  Decimal() = default;

  // coefficient must be below 2^96 and scale at most kMaxScale.
  static std::expected<Decimal, std::string> from_parts(Uint128 coefficient,
                                                        unsigned scale, bool negative);
  static Decimal from_int(std::int64_t value);

  // Plain decimal text: optional "+" or "-", digits, at most one ".", digits. The scale is the
  // number of digits after the point; the sign of a zero is kept ("-0.00"). Digits may stand on
  // one side of the point only ("5.", ".5"); a text without any digit fails. When the fraction
  // holds more digits than fit (over 28, or too many for the coefficient), it is rounded half
  // away from zero to the most decimals that fit; when the integer digits alone do not fit, or
  // that rounding carries past the largest coefficient, parsing fails. No white space, no
  // exponent, no grouping.
  static std::expected<Decimal, std::string> parse(std::string_view text);

  // Plain notation keeping the scale and a negative zero's sign: "12.50", "-0.00", "7".
  std::string to_string() const;

  Uint128 coefficient() const { return coefficient_; }
  unsigned scale() const { return scale_; }
  // The sign bit, also for a zero written with "-".
  bool is_sign_negative() const { return negative_; }
  bool is_zero() const { return coefficient_ == 0; }
  // Below zero (a negative zero is not).
  bool is_negative() const { return negative_ && coefficient_ != 0; }

  Decimal negated() const;
  Decimal abs() const;

  // Exact sum and difference, with the larger scale of the two terms. When the exact result
  // needs more than 96 bits at that scale, it is rounded half away from zero to fewer decimals
  // (as 28-digit decimal arithmetic does); only a result whose integer part does not fit fails.
  std::expected<Decimal, std::string> add(const Decimal& other) const;
  std::expected<Decimal, std::string> sub(const Decimal& other) const;
  // Exact product, scale the sum of both scales (rounded half away from zero to kMaxScale when
  // above, and to fewer decimals when the coefficient would not fit); fails only when the
  // integer part does not fit.
  std::expected<Decimal, std::string> mul(const Decimal& other) const;

  // Rounds half away from zero to at most `places` decimals; never adds places. A non-zero
  // negative value whose rounded magnitude is zero becomes zero without sign (-0.004 -> 0.00);
  // a negative zero keeps its sign.
  Decimal round_half_away(unsigned places) const;
  // The same value written with exactly `places` decimals (rounding half away from zero when
  // fewer); an error when the coefficient would leave its range.
  std::expected<Decimal, std::string> with_scale(unsigned places) const;

  // Numeric comparison: 1.0 == 1.00 and -0 == 0.
  std::strong_ordering operator<=>(const Decimal& other) const;
  bool operator==(const Decimal& other) const { return (*this <=> other) == 0; }
  // Same value, scale and sign bit.
  bool identical(const Decimal& other) const {
    return coefficient_ == other.coefficient_ && scale_ == other.scale_ &&
           negative_ == other.negative_;
  }

 private:
  Uint128 coefficient_ = 0;
  unsigned scale_ = 0;
  bool negative_ = false;
};

}  // namespace quorvane::support
