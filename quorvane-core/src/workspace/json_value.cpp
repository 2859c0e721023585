// The field-type rules of the JSON value form and their texts. The texts are the ones users see
// in warnings and error answers, so each one is built in exactly one place here.
#include "workspace/json_value.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "standard/message_types.hpp"
#include "support/date.hpp"
#include "support/text.hpp"

namespace quorvane::workspace {

// ---------------------------------------------------------------------------------------------
// Error texts.

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string duplicate_field(std::string_view key) {
  return fmt::format("duplicate field `{}`", key);
}

// The name goes through support::quoted_value before it is wrapped in backticks, while the listed
// names are inserted as they are. Zero, one and two names return early with their own wording. For
// example, the name X with {"A", "B", "C"} gives "unknown variant `…`, expected one of `A`, `B`,
// `C`", where the quoted part is whatever quoted_value makes of X.
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string out = fmt::format("unknown variant `{}`, ", support::quoted_value(name));
  switch (names.size()) {
    case 0:
      out += "there are no variants";
      return out;
    case 1:
      out += fmt::format("expected `{}`", names[0]);
      return out;
    case 2:
      out += fmt::format("expected `{}` or `{}`", names[0], names[1]);
      return out;
    default:
      break;
  }
  // Reached only for three or more names: each one is back-quoted and separated by ", ", with no
  // "or" before the last.
  out += "expected one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

std::string record_expected(std::string_view record_name) {
  return fmt::format("struct {}", record_name);
}

// field_count is the total number of declared fields, not the number of required ones, so the text
// names the full length even when the trailing fields are optional.
std::string record_length_expected(std::string_view record_name, std::size_t field_count) {
  return fmt::format("struct {} with {} elements", record_name, field_count);
}

// ---------------------------------------------------------------------------------------------
// Texts held in strings.

namespace {

// Splits at the first "e" or "E". The part before it must parse as a plain Decimal, and the part
// after it is an optional sign and a uint32 exponent. A negative exponent raises the scale. A
// positive one first uses up the scale, then multiplies the coefficient by ten for what remains:
// "1.25e1" gives 125 at scale 1 (12.5), "1.5e3" gives 15→150→1500 at scale 0, and "2e-3" gives 2
// at scale 3 (0.002).
std::optional<Decimal> parse_scientific(std::string_view text) {
  const std::size_t e = text.find_first_of("eE");
  // Without an exponent marker there is nothing more to try, because the caller already tried
  // plain notation.
  if (e == std::string_view::npos) return std::nullopt;
  auto base = Decimal::parse(text.substr(0, e));
  if (!base) return std::nullopt;
  std::string_view exponent_text = text.substr(e + 1);
  bool negative = false;
  if (!exponent_text.empty() && (exponent_text[0] == '-' || exponent_text[0] == '+')) {
    negative = exponent_text[0] == '-';
    exponent_text.remove_prefix(1);
  }
  // Rejects "1e", "1e+" and "1e-", which have a sign but no digits.
  if (exponent_text.empty()) return std::nullopt;
  std::uint32_t exponent = 0;
  // from_chars fails on a second sign and on a value above uint32. The end check rejects trailing
  // text such as "1e3x".
  const auto [end, error] = std::from_chars(exponent_text.data(),
                                            exponent_text.data() + exponent_text.size(), exponent);
  if (error != std::errc() || end != exponent_text.data() + exponent_text.size()) {
    return std::nullopt;
  }
  const unsigned scale = base->scale();
  if (negative) {
    // Written as a subtraction so that a huge exponent cannot wrap scale + exponent before the
    // comparison.
    if (exponent > Decimal::kMaxScale - scale) return std::nullopt;
    auto value = Decimal::from_parts(base->coefficient(), scale + exponent,
                                     base->is_sign_negative());
    if (!value) return std::nullopt;
    return *value;
  }
  // The exponent is fully absorbed by the existing scale, so the coefficient stays unchanged:
  // "1.25e2" gives 125 at scale 0.
  if (exponent <= scale) {
    auto value = Decimal::from_parts(base->coefficient(), scale - exponent,
                                     base->is_sign_negative());
    if (!value) return std::nullopt;
    return *value;
  }
  support::Uint128 coefficient = base->coefficient();
  // Runs exponent - scale times. A zero coefficient stops early, so "0e4000000000" yields zero
  // instead of failing. The bound is checked after every multiplication, so the loop stops at the
  // first step past kMaxCoefficient.
  for (std::uint32_t i = scale; i < exponent; ++i) {
    if (coefficient == 0) break;
    coefficient *= 10;
    if (coefficient > Decimal::kMaxCoefficient) return std::nullopt;
  }
  // The scale is zero here because the positive exponent has used all of it. The base's sign is
  // passed on, so a negative zero keeps its sign.
  auto value = Decimal::from_parts(coefficient, 0, base->is_sign_negative());
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace

std::optional<Decimal> parse_decimal_text(std::string_view text) {
  // Plain notation is tried first, so scientific parsing only runs when Decimal::parse refuses the
  // text.
  if (auto plain = Decimal::parse(text)) return *plain;
  return parse_scientific(text);
}

namespace {

// These four texts are the whole error vocabulary of date parsing; parse_date_text returns them
// without the invalid_value wrapper.
constexpr std::string_view kDateInvalid = "input contains invalid characters";
constexpr std::string_view kDateTooShort = "premature end of input";
constexpr std::string_view kDateTooLong = "trailing input";
constexpr std::string_view kDateOutOfRange = "input is out of range";

using support::is_ascii_digit;

// Up to `max_digits` digits (at least one); on success advances `text`.
std::expected<std::int64_t, std::string_view> scan_number(std::string_view& text,
                                                          std::size_t max_digits) {
  // Empty input means the text ended before a number, which differs from a non-digit first
  // character (invalid characters). Reading stops at max_digits or at the first non-digit, and the
  // rest is left in `text` for the caller: "2024-01-05" with max 4 yields 2024 and leaves
  // "-01-05".
  if (text.empty()) return std::unexpected(kDateTooShort);
  std::int64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && i < max_digits; ++i) {
    if (!is_ascii_digit(text[i])) break;
    // Refuses before multiplying, so value * 10 + 9 cannot exceed the int64 maximum.
    if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10) {
      return std::unexpected(kDateOutOfRange);
    }
    value = value * 10 + (text[i] - '0');
  }
  if (i == 0) return std::unexpected(kDateInvalid);
  text.remove_prefix(i);
  return value;
}

std::expected<void, std::string_view> scan_dash(std::string_view& text) {
  // White space is skipped only before the dash. Space after it reaches scan_number, whose first
  // character is then not a digit.
  text = support::trim_start(text);
  if (text.empty()) return std::unexpected(kDateTooShort);
  if (text[0] != '-') return std::unexpected(kDateInvalid);
  text.remove_prefix(1);
  return {};
}

}  // namespace

std::expected<std::chrono::year_month_day, std::string> parse_date_text(std::string_view text) {
  auto fail = [](std::string_view message) {
    return std::unexpected(std::string(message));
  };
  std::int64_t year = 0;
  // A signed year may have any number of digits; the int32 check and make_date bound it
  // afterwards.
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    const bool negative = text[0] == '-';
    text.remove_prefix(1);
    auto digits = scan_number(text, std::numeric_limits<std::size_t>::max());
    if (!digits) return fail(digits.error());
    year = negative ? -*digits : *digits;
  } else {
    // An unsigned year stops after four digits, so "20245-01-01" reads 2024 and then fails on "5"
    // where a dash is required (invalid characters).
    auto digits = scan_number(text, 4);
    if (!digits) return fail(digits.error());
    year = *digits;
  }
  // Checked before the narrowing cast to int passed to make_date.
  if (year < std::numeric_limits<std::int32_t>::min() ||
      year > std::numeric_limits<std::int32_t>::max()) {
    return fail(kDateOutOfRange);
  }
  if (auto dash = scan_dash(text); !dash) return fail(dash.error());
  auto month = scan_number(text, 2);
  if (!month) return fail(month.error());
  if (*month < 1 || *month > 12) return fail(kDateOutOfRange);
  if (auto dash = scan_dash(text); !dash) return fail(dash.error());
  auto day = scan_number(text, 2);
  if (!day) return fail(day.error());
  if (*day < 1 || *day > 31) return fail(kDateOutOfRange);
  // Trailing white space is accepted; any other leftover character is "trailing input".
  text = support::trim_start(text);
  if (!text.empty()) return fail(kDateTooLong);
  // make_date also refuses a year outside 0000-9999, which the workspace file could not hold.
  auto date = support::make_date(static_cast<int>(year), static_cast<unsigned>(*month),
                                 static_cast<unsigned>(*day));
  if (!date) return fail(kDateOutOfRange);
  return *date;
}

namespace {

// read_json(MessageType) casts the index found here straight to MessageType, so each position is
// the enum value of its name.
constexpr std::array<std::string_view, 5> kMessageTypeNames = {"MT900", "MT910", "MT940", "MT942",
                                                               "MT950"};

// Built on first use as a function-local static. Position i holds standard::tag_name(Tag(i)),
// which read_json(Tag) relies on when it casts the found index back to Tag.
const std::array<std::string_view, standard::kTagCount>& tag_name_table() {
  static const auto table = [] {
    std::array<std::string_view, standard::kTagCount> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
      names[i] = standard::tag_name(static_cast<Tag>(i));
    }
    return names;
  }();
  return table;
}

}  // namespace

// The span points into static storage, so it stays valid after the call.
std::span<const std::string_view> message_type_names() { return kMessageTypeNames; }

std::span<const std::string_view> tag_names() { return tag_name_table(); }

// ---------------------------------------------------------------------------------------------
// Field-type rules.

Status read_json(const Json& value, std::string& out) {
  // Only a JSON string is accepted; the text is copied into out.
  if (!value.is_string()) return std::unexpected(invalid_type(describe_value(value), kExpectString));
  out = value.get_ref<const std::string&>();
  return {};
}

Status read_json(const Json& value, bool& out) {
  // Only JSON true or false is accepted; the numbers 0 and 1 are an invalid type.
  if (!value.is_boolean()) {
    return std::unexpected(invalid_type(describe_value(value), kExpectBoolean));
  }
  out = value.get<bool>();
  return {};
}

std::expected<std::uint64_t, std::string> read_unsigned(const Json& value, std::uint64_t max,
                                                        std::string_view expected) {
  // The unsigned test must come first, because nlohmann's is_number_integer is also true for
  // unsigned numbers. Floating-point values fall through to invalid type even when whole, such as
  // 3.0. For example, -1 with max 255 gives "invalid value: integer `-1`, expected u8".
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > max) return std::unexpected(invalid_value(describe_unsigned(number), expected));
    return number;
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < 0 || static_cast<std::uint64_t>(number) > max) {
      return std::unexpected(invalid_value(describe_signed(number), expected));
    }
    return static_cast<std::uint64_t>(number);
  }
  return std::unexpected(invalid_type(describe_value(value), expected));
}

std::expected<std::int64_t, std::string> read_signed(const Json& value, std::int64_t min,
                                                     std::int64_t max, std::string_view expected) {
  // A non-negative literal is stored as unsigned by nlohmann, so it is compared against max as
  // uint64. For i64, 9223372036854775808 gives invalid value rather than wrapping.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(max)) {
      return std::unexpected(invalid_value(describe_unsigned(number), expected));
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < min || number > max) {
      return std::unexpected(invalid_value(describe_signed(number), expected));
    }
    return number;
  }
  return std::unexpected(invalid_type(describe_value(value), expected));
}

Status read_json(const Json& value, std::uint8_t& out) {
  auto number = read_unsigned(value, std::numeric_limits<std::uint8_t>::max(), kExpectU8);
  if (!number) return std::unexpected(std::move(number.error()));
  // The narrowing cast keeps the value because read_unsigned already bounded it by the uint8
  // maximum; the same holds for the uint32 reader.
  out = static_cast<std::uint8_t>(*number);
  return {};
}

Status read_json(const Json& value, std::uint32_t& out) {
  auto number = read_unsigned(value, std::numeric_limits<std::uint32_t>::max(), kExpectU32);
  if (!number) return std::unexpected(std::move(number.error()));
  out = static_cast<std::uint32_t>(*number);
  return {};
}

Status read_json(const Json& value, std::uint64_t& out) {
  auto number = read_unsigned(value, std::numeric_limits<std::uint64_t>::max(), kExpectU64);
  if (!number) return std::unexpected(std::move(number.error()));
  out = *number;
  return {};
}

Status read_json(const Json& value, std::int64_t& out) {
  auto number = read_signed(value, std::numeric_limits<std::int64_t>::min(),
                            std::numeric_limits<std::int64_t>::max(), kExpectI64);
  if (!number) return std::unexpected(std::move(number.error()));
  out = *number;
  return {};
}

Status read_json(const Json& value, Decimal& out) {
  // A decimal is accepted only as a JSON string, so a JSON number such as 12.5 is an invalid type.
  if (!value.is_string()) {
    return std::unexpected(invalid_type(describe_value(value), kExpectDecimal));
  }
  const auto& text = value.get_ref<const std::string&>();
  auto decimal = parse_decimal_text(text);
  // Text that is neither plain nor scientific notation is reported with the string itself as the
  // found value.
  if (!decimal) return std::unexpected(invalid_value(describe_string(text), kExpectDecimal));
  out = *decimal;
  return {};
}

Status read_json(const Json& value, std::chrono::year_month_day& out) {
  if (!value.is_string()) return std::unexpected(invalid_type(describe_value(value), kExpectDate));
  auto date = parse_date_text(value.get_ref<const std::string&>());
  // The date error is passed on bare, for example "premature end of input", with no "invalid
  // value" prefix.
  if (!date) return std::unexpected(std::move(date.error()));
  out = *date;
  return {};
}

std::expected<std::size_t, std::string> read_variant(const Json& value,
                                                     std::span<const std::string_view> names) {
  // The search is a linear, exact byte comparison, so case must match.
  auto look_up = [&](const std::string& name) -> std::expected<std::size_t, std::string> {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return i;
    }
    return std::unexpected(unknown_variant(name, names));
  };
  if (value.is_string()) return look_up(value.get_ref<const std::string&>());
  if (value.is_object()) {
    // Both {} and an object with two keys get the same fixed "map" text.
    if (value.size() != 1) {
      return std::unexpected(invalid_value("map", kExpectSingleKeyMap));
    }
    auto it = value.begin();
    // The name is checked before its value, so an unknown key is reported even if its value is
    // also wrong.
    auto index = look_up(it.key());
    if (!index) return index;
    // Only null marks a unit variant: {"MT940": null} is read, while {"MT940": 1} is an invalid
    // type against "unit".
    if (!it.value().is_null()) {
      return std::unexpected(invalid_type(describe_value(it.value()), kExpectUnit));
    }
    return index;
  }
  return std::unexpected(invalid_type(describe_value(value), kExpectNameOrMap));
}

Status read_json(const Json& value, MessageType& out) {
  auto index = read_variant(value, message_type_names());
  if (!index) return std::unexpected(std::move(index.error()));
  out = static_cast<MessageType>(*index);
  return {};
}

Status read_json(const Json& value, Tag& out) {
  auto index = read_variant(value, tag_names());
  if (!index) return std::unexpected(std::move(index.error()));
  out = static_cast<Tag>(*index);
  return {};
}

Status read_json(const Json& value, OnEnd& out) {
  auto index = read_variant(value, kOnEndNames);
  if (!index) return std::unexpected(std::move(index.error()));
  out = static_cast<OnEnd>(*index);
  return {};
}

Status read_json(const Json& value, FieldMap& out) {
  if (!value.is_object()) return std::unexpected(invalid_type(describe_value(value), kExpectMap));
  // out is cleared first. If an entry fails, out keeps only the entries read before it.
  out.clear();
  for (auto it = value.begin(); it != value.end(); ++it) {
    DataField field;
    if (auto status = read_json(it.value(), field); !status) return status;
    // insert_or_assign means a key already present is overwritten rather than rejected.
    out.insert_or_assign(out.end(), it.key(), std::move(field));
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Writers.

Json to_value(const std::string& text) { return Json(text); }
Json to_value(bool value) { return Json(value); }
// Widened to uint64 so the JSON holds an unsigned number, which read_unsigned checks first when
// reading it back.
Json to_value(std::uint8_t value) { return Json(static_cast<std::uint64_t>(value)); }
Json to_value(std::uint32_t value) { return Json(static_cast<std::uint64_t>(value)); }
Json to_value(std::uint64_t value) { return Json(value); }
Json to_value(std::int64_t value) { return Json(value); }
// Written as a string because read_json(Decimal) accepts only strings. to_string keeps the scale,
// so "1.50" stays "1.50".
Json to_value(const Decimal& value) { return Json(value.to_string()); }
// The ISO text is what parse_date_text reads back.
Json to_value(std::chrono::year_month_day date) { return Json(support::format_iso_date(date)); }
// The same name tables that read_variant searches, so a written name reads back to the same enum
// value.
Json to_value(MessageType type) { return Json(std::string(standard::message_type_name(type))); }
Json to_value(Tag tag) { return Json(std::string(standard::tag_name(tag))); }
Json to_value(OnEnd on_end) { return Json(std::string(on_end_name(on_end))); }

Json to_value(const FieldMap& fields) {
  Json out = Json::object();
  auto& members = out.get_ref<Json::object_t&>();
  // nlohmann's object_t is an ordered map, so the end hint only speeds things up when keys arrive
  // in ascending order; each key is still placed correctly otherwise.
  for (const auto& [key, field] : fields) members.emplace_hint(members.end(), key, to_value(field));
  return out;
}

}  // namespace quorvane::workspace
