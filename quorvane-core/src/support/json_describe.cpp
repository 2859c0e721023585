// Value descriptions. The float form follows the reading errors' own layout rather than the
// JSON writer's, so an error names the number the way the rest of its text does.
#include "support/json_describe.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "support/text.hpp"

namespace quorvane::support {

// The unsigned and signed forms word a number alike, so 5 reads "integer `5`" whichever of the two
// the parser stored it as.
std::string describe_unsigned(std::uint64_t value) { return fmt::format("integer `{}`", value); }

std::string describe_signed(std::int64_t value) { return fmt::format("integer `{}`", value); }

namespace {

// The shortest digits that read back as the same double, laid out as a person would write them:
// plain up to 16 integer digits or 4 leading fraction zeros, "1.5e300" beyond, and ".0" on a
// whole number.
std::string shortest_float(double value) {
  // A NaN is the one double unequal to itself; NaN and the infinities have no digits to lay out,
  // so they are named before any formatting.
  if (value != value) return "NaN";
  if (value == std::numeric_limits<double>::infinity()) return "inf";
  if (value == -std::numeric_limits<double>::infinity()) return "-inf";
  std::string out;
  // signbit is also set on negative zero, so -0.0 prints as "-0.0"; everything below works on the
  // magnitude alone.
  if (std::signbit(value)) {
    out += '-';
    value = -value;
  }
  if (value == 0) {
    out += "0.0";
    return out;
  }
  char buffer[64];
  // Scientific form with no precision gives the shortest digits that read back as the same double,
  // as one digit, an optional fraction and an exponent: 12.5 becomes "1.25e+01".
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string digits;
  // Dropping the point leaves the significant digits alone: "125" for 12.5.
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  // The '+' of a positive exponent is stepped over because from_chars does not accept it, while a
  // '-' is read as part of the number.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                  exponent);
  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // 10^(kk-1) <= value < 10^kk
  // kk counts the digits before the decimal point; k is how many zeros must follow the digits to
  // reach it, negative when the point falls inside them.
  const int k = kk - length;
  // Traced: 100 ("1", kk 3, k 2) gives "100.0"; 12.5 ("125", kk 2, k -1) gives "12.5"; 0.001 ("1",
  // kk -2) gives "0.001"; 1e-5 (kk -4) is still "0.00001"; 1e-6 and 1.5e300 fall to the last
  // branch as "1e-6" and "1.5e300".
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    // kk - 1 is the exponent to_chars gave, written without a '+'.
    out += fmt::format("e{}", kk - 1);
  }
  return out;
}

}  // namespace

std::string describe_float(double value) {
  return fmt::format("floating point `{}`", shortest_float(value));
}

std::string describe_string(std::string_view text) {
  const std::string quoted = quoted_value(text);
  std::string out = "string \"";
  // Room for the text plus the 8 bytes of `string "` and the closing quote; escapes may still grow
  // it.
  out.reserve(quoted.size() + 9);
  // quoted_value has already cut a long text down, so escaping runs over the bounded text.
  for (const char c : quoted) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", byte);
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string describe_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    // A discarded value is described as null too.
    case nlohmann::json::value_t::discarded:
      return "null";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_unsigned:
      return describe_unsigned(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_integer:
      return describe_signed(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_float:
      return describe_float(value.get<double>());
    case nlohmann::json::value_t::string:
      return describe_string(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::binary:
      return "byte array";
  }
  // Reached only for a type value outside the listed cases.
  return "null";
}

}  // namespace quorvane::support
