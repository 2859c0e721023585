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

class Decimal {
 public:
  static constexpr unsigned kMaxScale = 28;

  // Zero with scale 0.
  Decimal() = default;

  // coefficient must be below 2^96 and scale at most kMaxScale.
  static std::expected<Decimal, std::string> from_parts(unsigned __int128 coefficient,
                                                        unsigned scale, bool negative);
  static Decimal from_int(std::int64_t value);

  // Plain decimal text: optional "+" or "-", digits, at most one ".", digits. The scale is the
  // number of digits after the point; the sign of a zero is kept ("-0.00").
  static std::expected<Decimal, std::string> parse(std::string_view text);

  // Plain notation keeping the scale and a negative zero's sign: "12.50", "-0.00", "7".
  std::string to_string() const;

  unsigned __int128 coefficient() const { return coefficient_; }
  unsigned scale() const { return scale_; }
  // The sign bit, also for a zero written with "-".
  bool is_sign_negative() const { return negative_; }
  bool is_zero() const { return coefficient_ == 0; }
  // Below zero (a negative zero is not).
  bool is_negative() const { return negative_ && coefficient_ != 0; }

  Decimal negated() const;
  Decimal abs() const;

  // Exact sum and difference, with the larger scale of the two terms.
  std::expected<Decimal, std::string> add(const Decimal& other) const;
  std::expected<Decimal, std::string> sub(const Decimal& other) const;
  // Exact product, scale the sum of both scales (rounded to kMaxScale when above).
  std::expected<Decimal, std::string> mul(const Decimal& other) const;

  // Rounds half away from zero to at most `places` decimals; never adds places.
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
  unsigned __int128 coefficient_ = 0;
  unsigned scale_ = 0;
  bool negative_ = false;
};

}  // namespace quorvane::support
