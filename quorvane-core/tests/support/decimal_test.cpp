/*
 * Tests Decimal, a signed value made of a coefficient no larger than kMaxCoefficient and a scale
 * of 0 to 28 decimals, with a sign flag that zero can keep. The cases cover parsing and printing,
 * building from parts and integers, add, sub and mul with their rounding and overflow errors,
 * rounding to places, rescaling, comparison and sign changes. One test checks add and sub on
 * random operands against exact_sum_text, a digit-string reference whose result goes through
 * parse, so both sides share one rounding rule.
 */
#include "support/decimal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>

namespace quorvane::support {

// Readable failure output.
void PrintTo(const Decimal& d, std::ostream* os) { *os << d.to_string(); }

namespace {

// The largest coefficient, 2^96 − 1; at scale 0 it is the largest magnitude a Decimal holds.
const std::string kMax = "79228162514264337593543950335";

// Parses text that must be valid: a failure counts as a test failure, and a default Decimal is
// returned so the calling test can go on.
Decimal dec(const std::string& text) {
  auto parsed = Decimal::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text << ": " << parsed.error();
  return parsed.value_or(Decimal{});
}

TEST(DecimalParse, KeepsScaleAndSignAndPrintsBack) {
  struct Case {
    std::string text;
    std::string printed;
    unsigned scale;
  };
  // The scale is the number of digits typed after the point, so "5." gives scale 0 and "12.50"
  // gives 2, while leading integer zeros are dropped.
  const Case cases[] = {
      {"0", "0", 0},
      {"7", "7", 0},
      {"+7", "7", 0},
      {"-5", "-5", 0},
      {"12.50", "12.50", 2},
      {"-0.00", "-0.00", 2},
      {"-0", "-0", 0},
      {"+0.0", "0.0", 1},
      {"007.50", "7.50", 2},
      {".5", "0.5", 1},
      {"5.", "5", 0},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001", 28},
      {kMax, kMax, 0},
      {"-" + kMax, "-" + kMax, 0},
      {"7.9228162514264337593543950335", "7.9228162514264337593543950335", 28},
      {"000000000000000000000000000000000001.5", "1.5", 1},
      // Around the most digits read in 64 bits (18) and the first that are not.
      {"999999999999999999", "999999999999999999", 0},
      {"9999999999999999999", "9999999999999999999", 0},
      {"-99999999.9999999999", "-99999999.9999999999", 10},
      {"-99999999.99999999999", "-99999999.99999999999", 11},
      {"0.000000000000000001", "0.000000000000000001", 18},
      {"-00.0000000000000000001", "-0.0000000000000000001", 19},
  };
  for (const auto& c : cases) {
    const auto parsed = Decimal::parse(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->to_string(), c.printed) << c.text;
    EXPECT_EQ(parsed->scale(), c.scale) << c.text;
  }
}

// The sign flag and the value are separate: -0.00 reports a negative sign yet is neither below
// zero nor unequal to 0.
TEST(DecimalParse, NegativeZeroKeepsItsSignButIsNotBelowZero) {
  const Decimal d = dec("-0.00");
  EXPECT_TRUE(d.is_sign_negative());
  EXPECT_TRUE(d.is_zero());
  EXPECT_FALSE(d.is_negative());
  EXPECT_EQ(d, dec("0"));
}

TEST(DecimalParse, RejectsWhatIsNotAPlainDecimal) {
  const char* const texts[] = {"",    "-",   "+",   ".",     "-.",   "1.2.3", "1,5", " 1",
                               "1 ",  "1e5", "--1", "+-1",   "0x10", "1 000", "abc", "1.-2",
                               "\xD9\xA1"};  // ARABIC-INDIC DIGIT ONE
  for (const char* text : texts) {
    const auto parsed = Decimal::parse(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error(), "\"" + std::string(text) + "\" is not a decimal number");
  }
}

TEST(DecimalParse, RoundsSurplusDecimalsAndRefusesTooLargeIntegers) {
  struct Case {
    std::string text;
    std::string printed;
  };
  // Fractional digits beyond what fits are rounded half away from zero.
  const Case rounded[] = {
      {"0.12345678901234567890123456789", "0.1234567890123456789012345679"},
      {"-0.00000000000000000000000000005", "-0.0000000000000000000000000001"},
      {"0.00000000000000000000000000004", "0.0000000000000000000000000000"},
      {"9999999999999999999999999999.99", "10000000000000000000000000000"},
      {kMax + ".4", kMax},
      {"1." + std::string(10000, '0') + "1", "1.0000000000000000000000000000"},
  };
  // In "9999999999999999999999999999.99" scale 1 would need 29 nines, above kMax, so the value is
  // rounded to scale 0 and .99 carries it to 10^28.
  for (const auto& c : rounded) {
    const auto parsed = Decimal::parse(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed->to_string(), c.printed);
  }
  // The refusal quotes a long text by its start only.
  const std::pair<std::string, std::string> too_large[] = {
      {"79228162514264337593543950336", "79228162514264337593543950336"},
      {kMax + ".5", kMax + ".5"},
      {"100000000000000000000000000000", "100000000000000000000000000000"},
      {std::string(5000, '9'), std::string(200, '9') + "\u2026"}};
  // kMax + ".5" fails where kMax + ".4" succeeds, because rounding .5 away from zero lifts the
  // coefficient past kMax; 5000 nines are quoted as their first 200 and an ellipsis.
  for (const auto& [text, shown] : too_large) {
    const auto parsed = Decimal::parse(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error(), "\"" + shown + "\" is too large for a decimal number");
  }
}

TEST(DecimalParts, CheckRangesAndBuildIntegers) {
  EXPECT_FALSE(Decimal::from_parts(Decimal::kMaxCoefficient + 1, 0, false).has_value());
  EXPECT_FALSE(Decimal::from_parts(1, 29, false).has_value());
  EXPECT_EQ(Decimal::from_parts(Decimal::kMaxCoefficient, 28, true)->to_string(),
            "-7.9228162514264337593543950335");
  // INT64_MIN has magnitude 2^63, which no int64 holds but the coefficient does.
  EXPECT_EQ(Decimal::from_int(INT64_MIN).to_string(), "-9223372036854775808");
  EXPECT_EQ(Decimal::from_int(42).to_string(), "42");
}

TEST(DecimalArithmetic, AddSubMulAreExactWithTheExpectedScale) {
  struct Case {
    std::string a;
    char op;
    std::string b;
    std::string result;
  };
  // Add and sub keep the larger scale, mul the sum of scales: 1.5 * -2 has scale 1, 0.1 * 0.1
  // scale 2. Here a zero sum prints negative only where both terms carry the negative sign. When
  // the exact sum is too long, 1.0000000000000000000000000001 + 10000 keeps 24 decimals, since
  // 10001 with 25 decimals would be 30 digits, over kMax.
  const Case cases[] = {
      {"1.5", '+', "2.25", "3.75"},
      {"1.10", '+', "2", "3.10"},
      {"-1", '+', "0.5", "-0.5"},
      {"0.1", '+', "-0.1", "0.0"},
      {"-0.00", '+', "-0", "-0.00"},
      {"-0.00", '+', "0", "0.00"},
      {"5", '-', "7.5", "-2.5"},
      {"-5", '-', "-5", "0"},
      {"0", '-', "0.00", "0.00"},
      {"1.5", '*', "-2", "-3.0"},
      {"0.1", '*', "0.1", "0.01"},
      {"-98765.4321", '*', "12345678901234567.891", "-1219326311248285321211.4007011"},
      {kMax, '-', kMax, "0"},
      {"-" + kMax, '+', "1", "-79228162514264337593543950334"},
      // Exact results with too many digits lose decimals, rounded half away from zero.
      {"1.0000000000000000000000000001", '+', "10000", "10001.000000000000000000000000"},
      {"0.00000000000001", '*', "0.000000000000015", "0.0000000000000000000000000002"},
      {"1.2345678901234567890123456789", '*', "1.2345678901234567890123456789",
       "1.5241578753238836750495351563"},
  };
  // In the mul case 0.00000000000001 * 0.000000000000015 the exact scale would be 29, so 1.5e-28
  // rounds half away to 2 at scale 28.
  for (const auto& c : cases) {
    const Decimal a = dec(c.a);
    const Decimal b = dec(c.b);
    const auto result = c.op == '+' ? a.add(b) : c.op == '-' ? a.sub(b) : a.mul(b);
    ASSERT_TRUE(result.has_value()) << c.a << c.op << c.b << ": " << result.error();
    EXPECT_EQ(result->to_string(), c.result) << c.a << c.op << c.b;
  }
}

TEST(DecimalArithmetic, OverflowIsAnErrorValue) {
  const Decimal max = dec(kMax);
  const Decimal min = dec("-" + kMax);
  // Overflow errors name the operation and both operands; max + 0.5 fails because its exact sum
  // needs 30 digits at scale 1, and rounding to scale 0 gives kMax + 1.
  EXPECT_EQ(max.add(dec("1")).error(),
            "the sum of " + kMax + " and 1 is too large for a decimal number");
  EXPECT_FALSE(max.add(dec("0.5")).has_value());  // rounds up past the largest coefficient
  EXPECT_TRUE(max.add(dec("0.4")).has_value());
  EXPECT_EQ(min.sub(dec("1")).error(),
            "the difference of -" + kMax + " and 1 is too large for a decimal number");
  EXPECT_FALSE(max.mul(dec("2")).has_value());
  EXPECT_FALSE(min.mul(min).has_value());
  EXPECT_EQ(max.mul(dec("-1"))->to_string(), "-" + kMax);
}

// The exact sum of two decimals written as plain text, digit by digit: an independent reference
// for add, whose rounding of a too-long result is the one that parse applies to such a text.
std::string exact_sum_text(const Decimal& a, const Decimal& b) {
  // Both terms are written at the larger scale so their digits line up at the point.
  const unsigned scale = std::max(a.scale(), b.scale());
  // Magnitude digits, most significant first, written with `scale` decimals.
  const auto digits = [&](const Decimal& d) {
    // Dropping sign and point leaves the coefficient digits, and appended zeros rescale them: 1.5
    // at scale 3 becomes 1500.
    std::string text = d.abs().to_string();
    std::erase(text, '.');
    text.append(scale - d.scale(), '0');
    return text;
  };
  std::string x = digits(a);
  std::string y = digits(b);
  // The extra leading digit holds a final carry: 9 + 9 at width 2 gives 18.
  const std::size_t width = std::max(x.size(), y.size()) + 1;
  x.insert(0, width - x.size(), '0');
  y.insert(0, width - y.size(), '0');
  std::string magnitude(width, '0');
  // Like signs keep a's sign, so -0 plus -0 stays negative, as add does in the cases above.
  bool negative = a.is_sign_negative();
  if (a.is_sign_negative() == b.is_sign_negative()) {
    int carry = 0;
    for (std::size_t i = width; i-- > 0;) {
      const int sum = (x[i] - '0') + (y[i] - '0') + carry;
      magnitude[i] = static_cast<char>('0' + sum % 10);
      carry = sum / 10;
    }
  } else {
    // At equal width with leading zeros, string order is numeric order; the larger magnitude sets
    // the sign, and equal magnitudes give positive zero.
    if (x < y) {
      std::swap(x, y);
      negative = b.is_sign_negative();
    } else if (x == y) {
      negative = false;
    }
    int borrow = 0;
    for (std::size_t i = width; i-- > 0;) {
      int difference = (x[i] - '0') - (y[i] - '0') - borrow;
      borrow = difference < 0 ? 1 : 0;
      // A negative difference takes a borrow and gets 10 back: 3 - 7 gives -4, borrow 1, digit 6.
      magnitude[i] = static_cast<char>('0' + difference + 10 * borrow);
    }
  }
  // Each term's printed form has a digit before its point, so the magnitude has more than scale
  // digits and the point lands inside it.
  if (scale > 0) magnitude.insert(magnitude.size() - scale, 1, '.');
  return (negative ? "-" : "") + magnitude;
}

// Sums that fit take a shortcut; sums that carry past 96 bits, or whose terms only fit at their
// own scale, take the general path. Both must give what exact arithmetic and the documented
// rounding give, with the same scale and sign.
TEST(DecimalArithmetic, AddAndSubAgreeWithExactArithmeticOnEveryPath) {
  std::mt19937_64 rng(96);
  const auto draw = [&] {
    // Coefficients of every size up to the largest, so that scaling and carrying cross 2^96.
    const unsigned bits = static_cast<unsigned>(rng() % 97);
    Uint128 coefficient = (static_cast<Uint128>(rng()) << 64) | rng();
    coefficient = bits == 0 ? 0 : coefficient >> (128 - bits);
    // One draw in eight sits within 2 of the largest coefficient, where sums overflow or round
    // past it.
    if (rng() % 8 == 0) coefficient = Decimal::kMaxCoefficient - rng() % 3;
    // Most draws take scale 0 to 2; one in four may take any scale up to 28.
    const unsigned scale =
        rng() % 4 == 0 ? static_cast<unsigned>(rng() % 29) : static_cast<unsigned>(rng() % 3);
    return Decimal::from_parts(coefficient, scale, rng() % 2 == 0).value();
  };
  for (int i = 0; i < 20000; ++i) {
    const Decimal a = draw();
    const Decimal b = draw();
    for (const bool subtract : {false, true}) {
      // Subtraction is checked as adding the negated b, so one reference serves both operations.
      const Decimal term = subtract ? b.negated() : b;
      const auto expected = Decimal::parse(exact_sum_text(a, term));
      const auto result = subtract ? a.sub(b) : a.add(b);
      // Failure must match too: the reference fails exactly when parse finds the exact text too
      // large.
      ASSERT_EQ(result.has_value(), expected.has_value())
          << a.to_string() << (subtract ? " - " : " + ") << b.to_string();
      if (!result) continue;
      // identical, unlike ==, also requires equal scale and sign, as the comparison test shows.
      EXPECT_TRUE(result->identical(*expected))
          << a.to_string() << (subtract ? " - " : " + ") << b.to_string() << " = "
          << result->to_string() << ", expected " << expected->to_string();
    }
  }
}

TEST(DecimalRounding, RoundsHalfAwayFromZeroAndNeverAddsPlaces) {
  struct Case {
    std::string value;
    unsigned places;
    std::string rounded;
  };
  // Rounding never raises the scale: 1.2 to two places stays 1.2. 1.005 rounds up to 1.01 because
  // the value is held exactly in decimal, and 99.995 carries into a new integer digit.
  const Case cases[] = {
      // No decimals.
      {"2.5", 0, "3"},
      {"-2.5", 0, "-3"},
      {"2.49", 0, "2"},
      {"-0.5", 0, "-1"},
      {"100.5", 0, "101"},
      // Two decimals.
      {"0.125", 2, "0.13"},
      {"-0.125", 2, "-0.13"},
      {"1.005", 2, "1.01"},
      {"1.2349", 2, "1.23"},
      {"99.995", 2, "100.00"},
      {"1.2", 2, "1.2"},
      // A non-zero value rounding to zero loses its sign; a typed negative zero keeps it.
      {"-0.004", 2, "0.00"},
      {"-0.005", 2, "-0.01"},
      {"-0.00", 2, "-0.00"},
      {"-0.000", 2, "-0.00"},
      // Three and four decimals.
      {"0.0005", 3, "0.001"},
      {"12.3456", 3, "12.346"},
      {"-12.3455", 3, "-12.346"},
      {"0.12345", 4, "0.1235"},
      {"-0.00005", 4, "-0.0001"},
      {"0.00004", 4, "0.0000"},
      {"7922816251426433759354395033.5", 0, "7922816251426433759354395034"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dec(c.value).round_half_away(c.places).to_string(), c.rounded)
        << c.value << " to " << c.places;
  }
}

TEST(DecimalRounding, WithScaleWritesExactlyThatManyDecimals) {
  // with_scale pads or rounds to exactly that scale; it fails for scales above 28 and where
  // padding overflows, as kMax with one decimal would need ten times kMax as coefficient.
  EXPECT_EQ(dec("1.5").with_scale(3)->to_string(), "1.500");
  EXPECT_EQ(dec("-0").with_scale(2)->to_string(), "-0.00");
  EXPECT_EQ(dec("1.555").with_scale(2)->to_string(), "1.56");
  EXPECT_EQ(dec("12").with_scale(0)->to_string(), "12");
  EXPECT_FALSE(dec(kMax).with_scale(1).has_value());
  EXPECT_FALSE(dec("1").with_scale(29).has_value());
  EXPECT_EQ(dec("1").with_scale(28)->to_string(), "1.0000000000000000000000000000");
}

TEST(DecimalComparison, ComparesValuesAcrossScalesAndSigns) {
  // == compares values across scales and signs of zero, while identical compares the stored form.
  EXPECT_EQ(dec("1.0"), dec("1.00"));
  EXPECT_FALSE(dec("1.0").identical(dec("1.00")));
  EXPECT_EQ(dec("-0"), dec("0.000"));
  EXPECT_FALSE(dec("-0").identical(dec("0")));
  EXPECT_LT(dec("-1"), dec("0"));
  EXPECT_LT(dec("-2"), dec("-1.5"));
  EXPECT_LT(dec("-0.00"), dec("0.01"));
  EXPECT_GT(dec("-0.00"), dec("-0.01"));
  EXPECT_LT(dec("0.1"), dec("0.1000000000000000000000000001"));
  EXPECT_GT(dec(kMax), dec("79228162514264337593543950334"));
  EXPECT_LT(dec("-" + kMax), dec("-7.9228162514264337593543950335"));
  EXPECT_GT(dec("10"), dec("9.999999999999999999999999999"));
}

TEST(DecimalSign, NegateAndAbsOnlyTouchTheSign) {
  EXPECT_EQ(dec("1.50").negated().to_string(), "-1.50");
  EXPECT_EQ(dec("-1.50").abs().to_string(), "1.50");
  // negated flips the sign flag even on zero, giving -0.0.
  EXPECT_EQ(dec("0.0").negated().to_string(), "-0.0");
}

}  // namespace
}  // namespace quorvane::support
