// The JSON text reader and the pretty writer. The reader keeps one cursor and one scratch buffer,
// reads each value once and computes the line and column only when an error is reported, so a
// large workspace file reads in linear time without building a document first.
#include "workspace/json_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "standard/message_types.hpp"
#include "support/date.hpp"
#include "support/text.hpp"

namespace quorvane::workspace {

namespace {

// The texts that the reader's failures record; error_text later adds " at line {line} column
// {column}" after whichever was recorded first.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidNumber = "invalid number";

// The NextByte form is false when nothing is left to peek, so each loop that runs while the next
// byte is a digit stops cleanly at the end of the text.
bool is_digit(char c) { return support::is_ascii_digit(c); }
bool is_digit(NextByte c) { return c && is_digit(*c); }

// Where a number may start: a peeked "-" or digit.
bool starts_number(char c) { return c == '-' || is_digit(c); }

// Answers -1 for a byte that is not a hex digit, so hex4 can still read all four bytes before it
// fails; 'B' gives 11.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Errors and positions.

std::unexpected<Recorded> JsonTextReader::fail_at(std::size_t index, std::string message) {
  // Only the first failure is kept: a later call answers stopped() and leaves the message and
  // index that were recorded first.
  if (failed_) return stopped();
  failed_ = true;
  positioned_ = true;
  error_index_ = index;
  error_ = std::move(message);
  return stopped();
}

// Treats the peeked byte as read, so the error points one past the cursor, capped at the text's
// size; at index 3 of a 10-byte text it records 4, and at index 10 it records 10.
std::unexpected<Recorded> JsonTextReader::fail_peek(std::string_view message) {
  const std::size_t size = static_cast<std::size_t>(end_ - begin_);
  return fail_at(std::min(size, index() + 1), std::string(message));
}

// The error sits at the cursor, just after the bytes the failing step consumed.
std::unexpected<Recorded> JsonTextReader::fail_here(std::string message) {
  return fail_at(index(), std::move(message));
}

// Records a message without a position; fix_position later gives it the cursor's index at that
// moment, unless a positioned failure came first.
std::unexpected<Recorded> JsonTextReader::fail_custom(std::string message) {
  if (failed_) return stopped();
  failed_ = true;
  positioned_ = false;
  error_ = std::move(message);
  return stopped();
}

// Does something only for a failure from fail_custom, so a position that fail_at recorded is never
// moved.
void JsonTextReader::fix_position() {
  if (failed_ && !positioned_) {
    positioned_ = true;
    error_index_ = index();
  }
}

std::string JsonTextReader::error_text() const {
  // The line is 1 plus the line feeds before the start of the error's line; the column counts the
  // bytes of that line that were read, so it is 0 right after a line feed.
  const std::string_view read(begin_, error_index_);
  const std::size_t last_feed = read.rfind('\n');
  const std::size_t line_start = last_feed == std::string_view::npos ? 0 : last_feed + 1;
  std::size_t line = 1;
  // This runs only when an error is reported. For "{\n  x" with error_index_ 5, the last feed is
  // at 1, so line_start is 2, line is 2 and column is 3.
  for (std::size_t i = 0; i < line_start; ++i) {
    if (read[i] == '\n') ++line;
  }
  return fmt::format("{} at line {} column {}", error_, line, error_index_ - line_start);
}

// The depth is checked before the caller eats the bracket, so the error points just past that
// bracket; each successful enter is matched by a leave once the container's members are read.
Read<void> JsonTextReader::enter() {
  if (depth_ >= kMaxJsonDepth) return fail_peek(kTooDeep);
  ++depth_;
  return {};
}

// ---------------------------------------------------------------------------------------------
// Scalars.

Read<void> JsonTextReader::parse_ident(std::string_view rest) {
  // The caller has already eaten the first letter. Each byte is taken before it is compared, so
  // "nux" fails after the x, and "nu" at the end of the text fails as EOF.
  for (const char expected : rest) {
    if (pos_ == end_) return fail_here(std::string(kEofValue));
    if (*pos_++ != expected) return fail_here("expected ident");
  }
  return {};
}

// The end of the run of bytes a string holds as they stand, from `from`: the next quote,
// backslash or control byte, or the end of the text. While watching, its other bytes are
// checked as UTF-8 on the way (escapes are ASCII, so the raw bytes are what must be UTF-8).
const char* JsonTextReader::plain_run_end(const char* from) {
  // Walks the string's raw bytes, letting json_plain_end cross plain bytes and decoding each byte
  // at or above 0x80 here; the run ends at a quote, a backslash, a control byte or the end of the
  // text.
  const std::string_view rest(from, static_cast<std::size_t>(end_ - from));
  std::size_t i = 0;
  for (;;) {
    // Once doubtful_ is set, the watching flag passed on is false for the rest of the read.
    i = support::json_plain_end(rest, i, watch_plain_ && !doubtful_);
    // A stop at an ASCII byte can only be a quote, a backslash or a control byte, which the caller
    // handles.
    if (i == rest.size() || static_cast<unsigned char>(rest[i]) < 0x80) return from + i;
    const support::DecodedChar decoded = support::decode_at(rest, i);
    if (decoded.valid) {
      i += decoded.length;
    } else {
      // Invalid UTF-8 does not fail the read; it marks the text as doubtful and steps over one
      // byte.
      doubtful_ = true;
      ++i;
    }
  }
}

// Called just after the opening quote. A string with no escape answers a view into the input
// itself; any other string is built in scratch_, and that view is valid only until the next string
// that uses scratch_.
Read<std::string_view> JsonTextReader::parse_string() {
  const char* start = pos_;
  // Most strings are short keys and values that end at their first stop: that case is scanned
  // here, without the call that crosses non-ASCII bytes.
  const std::size_t plain = support::json_plain_end(
      std::string_view(pos_, static_cast<std::size_t>(end_ - pos_)), 0, watch_plain_ && !doubtful_);
  pos_ += plain;
  // The first stop is a non-ASCII byte rather than a real stop, so the run goes on across such
  // bytes.
  if (pos_ < end_ && static_cast<unsigned char>(*pos_) >= 0x80) pos_ = plain_run_end(pos_);
  if (pos_ < end_ && *pos_ == '"') {
    const std::string_view text(start, static_cast<std::size_t>(pos_ - start));
    ++pos_;
    return text;
  }
  // An escape, a control byte or the end of the text follows. The bytes so far are copied into
  // scratch_, and the loop then decodes from there.
  scratch_.assign(start, pos_);
  for (;;) {
    if (pos_ == end_) return fail_here(std::string(kEofString));
    const auto c = static_cast<unsigned char>(*pos_);
    if (c == '"') {
      ++pos_;
      return std::string_view(scratch_);
    }
    if (c == '\\') {
      ++pos_;
      if (!parse_escape(true)) return stopped();
      continue;
    }
    if (c < 0x20) {
      // The control byte counts as read, so the error's column lands just after it.
      ++pos_;
      return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
    const char* run = pos_;
    pos_ = plain_run_end(pos_);
    scratch_.append(run, pos_);
  }
}

Read<void> JsonTextReader::parse_escape(bool validate) {
  if (pos_ == end_) return fail_here(std::string(kEofString));
  const char c = *pos_++;
  switch (c) {
    case '"': scratch_ += '"'; return {};
    case '\\': scratch_ += '\\'; return {};
    case '/': scratch_ += '/'; return {};
    case 'b': scratch_ += '\b'; return {};
    case 'f': scratch_ += '\f'; return {};
    case 'n': scratch_ += '\n'; return {};
    case 'r': scratch_ += '\r'; return {};
    case 't': scratch_ += '\t'; return {};
    case 'u': break;
    default: return fail_here("invalid escape");
  }
  // With fewer than four bytes left, the cursor moves to the end and the failure reads as EOF.
  // Otherwise all four are consumed before a bad digit fails, so the error sits after them.
  auto hex4 = [&]() -> Read<std::uint32_t> {
    if (end_ - pos_ < 4) {
      pos_ = end_;
      return fail_here(std::string(kEofString));
    }
    std::uint32_t value = 0;
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_value(pos_[i]);
      if (digit < 0) ok = false;
      value = value * 16 + static_cast<std::uint32_t>(digit < 0 ? 0 : digit);
    }
    pos_ += 4;
    if (!ok) return fail_here("invalid escape");
    return value;
  };
  const auto unit = hex4();
  if (!unit) return stopped();
  if (!validate) return {};
  // A unit in DC00–DFFF may only follow a leading surrogate, never stand first.
  if (*unit >= 0xDC00 && *unit <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
  if (*unit < 0xD800 || *unit > 0xDBFF) {
    support::append_utf8(scratch_, *unit);
    return {};
  }
  for (const char expected : {'\\', 'u'}) {
    if (pos_ == end_) return fail_here(std::string(kEofString));
    if (*pos_++ != expected) return fail_here("unexpected end of hex escape");
  }
  const auto trailing = hex4();
  if (!trailing) return stopped();
  if (*trailing < 0xDC00 || *trailing > 0xDFFF) {
    return fail_here("lone leading surrogate in hex escape");
  }
  support::append_utf8(scratch_, 0x10000 + ((*unit - 0xD800) << 10) + (*trailing - 0xDC00));
  return {};
}

// A leading '-' is eaten here, and the tail reads the digits with positive false.
Read<JsonTextReader::Number> JsonTextReader::parse_number(bool convert) {
  if (peek() == '-') {
    eat();
    return parse_number_tail(false, convert);
  }
  return parse_number_tail(true, convert);
}

Read<JsonTextReader::Number> JsonTextReader::parse_number_tail(bool positive, bool convert) {
  // For a negative number, start steps back over the '-' so from_chars sees the sign.
  const char* start = positive ? pos_ : pos_ - 1;
  if (pos_ == end_) return fail_here(std::string(kEofValue));
  const char first = *pos_++;
  std::uint64_t significand = 0;
  bool overflow = false;
  // A leading zero may not be followed by a digit, so "01" fails just after the 1.
  if (first == '0') {
    if (is_digit(peek())) return fail_peek(kInvalidNumber);
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    while (is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(*pos_ - '0');
      // For 18446744073709551615, at significand 1844674407370955161 a final digit 5 still fits
      // but 6 overflows, since (max - 6) / 10 is 1844674407370955160.
      if (!overflow && significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        overflow = true;
      }
      if (!overflow) significand = significand * 10 + digit;
      ++pos_;
    }
  } else {
    return fail_here(std::string(kInvalidNumber));
  }
  // An integer too large for 64 bits is read as a double instead; its remaining digits are still
  // consumed.
  bool is_float = overflow;
  bool negative_exponent = false;
  if (peek() == '.') {
    eat();
    is_float = true;
    // A '.' needs at least one digit after it; "1." at the end of the text fails as EOF, and "1.x"
    // fails as an invalid number.
    if (!is_digit(peek())) return fail_peek(pos_ < end_ ? kInvalidNumber : kEofValue);
    while (is_digit(peek())) ++pos_;
  }
  bool exponent = false;
  if (peek() == 'e' || peek() == 'E') {
    eat();
    is_float = true;
    exponent = true;
    if (peek() == '+' || peek() == '-') {
      negative_exponent = *pos_ == '-';
      eat();
    }
    // An exponent needs a digit after its optional sign.
    if (pos_ == end_) return fail_here(std::string(kEofValue));
    if (!is_digit(*pos_++)) return fail_here(std::string(kInvalidNumber));
    while (is_digit(peek())) ++pos_;
  }
  // A number with an exponent, or at least kLongNumber bytes long with its sign, marks the text as
  // doubtful while watching is on.
  if (watch_plain_ && (exponent || static_cast<std::size_t>(pos_ - start) >= kLongNumber)) {
    doubtful_ = true;
  }
  Number out;
  // With convert false, only the syntax is checked: the default Number comes back, and no range
  // rule is applied.
  if (!convert) return out;
  if (is_float) {
    double value = 0;
    const auto [end, error] = std::from_chars(start, pos_, value);
    // A number out of range becomes a signed zero when its exponent is negative, or when it starts
    // with 0 and its integer part did not overflow; "-1e-400" gives -0.0, while "1e400" is
    // refused.
    if (error == std::errc::result_out_of_range) {
      // Too small rounds to zero; too large has no double.
      if (!negative_exponent && (first != '0' || overflow)) {
        return fail_here("number out of range");
      }
      value = positive ? 0.0 : -0.0;
    } else if (error != std::errc() || end != pos_ || std::isinf(value)) {
      return fail_here("number out of range");
    }
    out.kind = Number::Kind::Float;
    out.float_value = value;
    return out;
  }
  // Integers take the narrowest kind that holds them: non-negative ones Unsigned, negative ones
  // Signed down to -2^63, and anything below that a Float.
  if (positive) {
    out.kind = Number::Kind::Unsigned;
    out.unsigned_value = significand;
  } else if (significand == 0) {
    out.kind = Number::Kind::Float;  // "-0" has no integer form
    out.float_value = -0.0;
  } else if (significand <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
    out.kind = Number::Kind::Signed;
    // The subtraction wraps modulo 2^64 and the conversion keeps those bits, so "-5" becomes -5
    // and "-9223372036854775808" becomes the lowest int64.
    out.signed_value = static_cast<std::int64_t>(0 - significand);
  } else {
    out.kind = Number::Kind::Float;
    out.float_value = -static_cast<double>(significand);
  }
  return out;
}

// The number's text for an error message, chosen by its kind; a kind outside the three gives empty
// text.
std::string JsonTextReader::describe_number(const Number& number) const {
  switch (number.kind) {
    case Number::Kind::Unsigned: return describe_unsigned(number.unsigned_value);
    case Number::Kind::Signed: return describe_signed(number.signed_value);
    case Number::Kind::Float: return describe_float(number.float_value);
  }
  return {};
}

// Reads the whole value that stands where another type was expected, so the error names what was
// found and points after it. A '[' or '{' is named without being read, and the error sits at that
// bracket.
std::unexpected<Recorded> JsonTextReader::peek_invalid_type(std::string_view expected) {
  const auto c = peek();
  if (!c) return fail_peek(kExpectedValue);
  switch (*c) {
    case 'n':
      eat();
      if (!parse_ident("ull")) return stopped();
      return fail_here(invalid_type("null", expected));
    case 't':
      eat();
      if (!parse_ident("rue")) return stopped();
      return fail_here(invalid_type("boolean `true`", expected));
    case 'f':
      eat();
      if (!parse_ident("alse")) return stopped();
      return fail_here(invalid_type("boolean `false`", expected));
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      const auto number = parse_number();
      if (!number) return stopped();
      return fail_here(invalid_type(describe_number(*number), expected));
    }
    case '"': {
      eat();
      const auto text = parse_string();
      if (!text) return stopped();
      return fail_here(invalid_type(describe_string(*text), expected));
    }
    case '[':
      return fail_here(invalid_type("sequence", expected));
    case '{':
      return fail_here(invalid_type("map", expected));
    default:
      return fail_peek(kExpectedValue);
  }
}

// ---------------------------------------------------------------------------------------------
// Arrays and objects.

Read<bool> JsonTextReader::next_element(bool& first) {
  auto c = peek_ws();
  if (c == ']') return false;
  if (c == ',' && !first) {
    eat();
    c = peek_ws();
  } else if (!c) {
    return fail_peek(kEofList);
  } else if (first) {
    first = false;
  } else {
    return fail_peek("expected `,` or `]`");
  }
  if (c == ']') return fail_peek("trailing comma");
  if (!c) return fail_peek(kEofValue);
  return true;
}

// The object's counterpart of next_element: it answers none at '}' without eating it; otherwise it
// answers the key's text after eating its quote, and refuses a key that is not a string.
Read<std::optional<std::string_view>> JsonTextReader::next_key(bool& first) {
  auto c = peek_ws();
  if (c == '}') return std::nullopt;
  if (c == ',' && !first) {
    eat();
    c = peek_ws();
  } else if (!c) {
    return fail_peek(kEofObject);
  } else if (first) {
    first = false;
  } else {
    return fail_peek("expected `,` or `}`");
  }
  if (c == '"') {
    eat();
    return parse_string();
  }
  if (c == '}') return fail_peek("trailing comma");
  if (!c) return fail_peek(kEofValue);
  return fail_peek("key must be a string");
}

// No byte found means the text ended inside an object.
std::unexpected<Recorded> JsonTextReader::fail_colon(NextByte found) {
  return fail_peek(found ? "expected `:`" : kEofObject);
}

// Eats the closing ']'. A ',' there fails as a trailing comma when ']' follows it, and as trailing
// characters otherwise.
Read<void> JsonTextReader::end_seq() {
  const auto c = peek_ws();
  if (!c) return fail_peek(kEofList);
  if (*c == ']') {
    eat();
    return {};
  }
  if (*c == ',') {
    eat();
    return fail_peek(peek_ws() == ']' ? "trailing comma" : "trailing characters");
  }
  return fail_peek("trailing characters");
}

// The object's failures at its end: EOF when the text ended, a trailing comma for ',', trailing
// characters for anything else.
std::unexpected<Recorded> JsonTextReader::fail_map_end(NextByte found) {
  if (!found) return fail_peek(kEofObject);
  return fail_peek(found == ',' ? "trailing comma" : "trailing characters");
}

// Eats the closer only when it is the next byte after whitespace; anything else stays unread.
void JsonTextReader::close_after_error(char closer) {
  if (peek_ws() == closer) eat();
}

// Only whitespace may follow the top-level value.
Read<void> JsonTextReader::end() {
  if (!peek_ws()) return {};
  return fail_peek("trailing characters");
}

// Reads the same grammar as parse_value, with the same depth limit, but builds nothing; strings
// are still decoded into scratch_, while numbers are checked only as syntax, so no range rule
// applies.
Read<void> JsonTextReader::skip_value() {
  const auto c = peek_ws();
  if (!c) return fail_peek(kEofValue);
  switch (*c) {
    case 'n':
      eat();
      return parse_ident("ull");
    case 't':
      eat();
      return parse_ident("rue");
    case 'f':
      eat();
      return parse_ident("alse");
    case '"': {
      eat();
      if (!parse_string()) return stopped();
      return {};
    }
    case '[': {
      if (!enter()) return stopped();
      eat();
      bool first = true;
      for (;;) {
        const auto more = next_element(first);
        if (!more) return stopped();
        if (!*more) break;
        if (!skip_value()) return stopped();
      }
      leave();
      return end_seq();
    }
    case '{': {
      if (!enter()) return stopped();
      eat();
      bool first = true;
      for (;;) {
        const auto key = next_key(first);
        if (!key) return stopped();
        if (!*key) break;
        if (!parse_colon() || !skip_value()) return stopped();
      }
      leave();
      return end_map();
    }
    default:
      if (starts_number(*c)) {
        if (!parse_number(false)) return stopped();
        return {};
      }
      return fail_peek(kExpectedValue);
  }
}

// Builds a Json value from the text: each container is read member by member through next_element
// or next_key, and its closer is checked by end_seq or end_map.
Read<Json> JsonTextReader::parse_value() {
  const auto c = peek_ws();
  if (!c) return fail_peek(kEofValue);
  switch (*c) {
    case 'n':
      eat();
      if (!parse_ident("ull")) return stopped();
      return Json(nullptr);
    case 't':
      eat();
      if (!parse_ident("rue")) return stopped();
      return Json(true);
    case 'f':
      eat();
      if (!parse_ident("alse")) return stopped();
      return Json(false);
    case '"': {
      eat();
      const auto text = parse_string();
      if (!text) return stopped();
      return Json(std::string(*text));
    }
    case '[': {
      if (!enter()) return stopped();
      eat();
      Json out = Json::array();
      bool first = true;
      for (;;) {
        const auto more = next_element(first);
        if (!more) return stopped();
        if (!*more) break;
        auto element = parse_value();
        if (!element) return stopped();
        // An element is moved into the array as soon as it is read; a failure later drops the
        // whole array.
        out.push_back(std::move(*element));
      }
      leave();
      if (!end_seq()) return stopped();
      return out;
    }
    case '{': {
      if (!enter()) return stopped();
      eat();
      Json out = Json::object();
      bool first = true;
      for (;;) {
        const auto key_view = next_key(first);
        if (!key_view) return stopped();
        if (!*key_view) break;
        // The key's text is only valid until the member's value reads a string.
        std::string key(**key_view);
        if (!parse_colon()) return stopped();
        auto member = parse_value();
        if (!member) return stopped();
        out[key] = std::move(*member);
      }
      leave();
      if (!end_map()) return stopped();
      return out;
    }
    default:
      if (starts_number(*c)) {
        const auto number = parse_number();
        if (!number) return stopped();
        switch (number->kind) {
          case Number::Kind::Unsigned: return Json(number->unsigned_value);
          case Number::Kind::Signed: return Json(number->signed_value);
          case Number::Kind::Float: return Json(number->float_value);
        }
      }
      return fail_peek(kExpectedValue);
  }
}

// ---------------------------------------------------------------------------------------------
// Field-type rules on text.

namespace {

// Opens a string value: reads its opening quote; Recorded when the text ends or another value
// stands there.
Read<void> open_string(JsonTextReader& in, std::string_view expected) {
  // Leaves the cursor just after the opening quote, for parse_string. Any other value is read
  // through peek_invalid_type, so the error names what stood there.
  const auto c = in.peek_ws();
  if (!c) return in.fail_peek(kEofValue);
  if (*c != '"') return in.peek_invalid_type(expected);
  in.eat();
  return {};
}

// Only an Unsigned at or below max is accepted. 256 for a u8 and "-1" fail as invalid values;
// "-0", 1.0 and 1e2 are Floats and fail as invalid types, as does an integer past 64 bits.
Read<std::uint64_t> read_unsigned_text(JsonTextReader& in, std::uint64_t max,
                                       std::string_view expected) {
  const auto c = in.peek_ws();
  if (!c) return in.fail_peek(kEofValue);
  if (!starts_number(*c)) return in.peek_invalid_type(expected);
  const auto number = in.parse_number();
  if (!number) return stopped();
  switch (number->kind) {
    case JsonTextReader::Number::Kind::Unsigned:
      if (number->unsigned_value > max) {
        return in.fail_here(invalid_value(describe_unsigned(number->unsigned_value), expected));
      }
      return number->unsigned_value;
    case JsonTextReader::Number::Kind::Signed:
      return in.fail_here(invalid_value(describe_signed(number->signed_value), expected));
    case JsonTextReader::Number::Kind::Float:
      break;
  }
  return in.fail_here(invalid_type(describe_float(number->float_value), expected));
}

}  // namespace

// The text is copied at once, because the view may point into scratch_, which the next string
// overwrites.
Read<void> read_text(JsonTextReader& in, std::string& out) {
  if (!open_string(in, kExpectString)) return stopped();
  const auto text = in.parse_string();
  if (!text) return stopped();
  out.assign(*text);
  return {};
}

// out is set before the rest of the word is checked, so it may hold a value even when the read
// fails.
Read<void> read_text(JsonTextReader& in, bool& out) {
  const auto c = in.peek_ws();
  if (!c) return in.fail_peek(kEofValue);
  if (*c == 't') {
    in.eat();
    out = true;
    return in.parse_ident("rue");
  }
  if (*c == 'f') {
    in.eat();
    out = false;
    return in.parse_ident("alse");
  }
  return in.peek_invalid_type(kExpectBoolean);
}

Read<void> read_text(JsonTextReader& in, std::uint8_t& out) {
  // Each cast below keeps the value, because read_unsigned_text already refused anything above the
  // type's maximum.
  const auto value = read_unsigned_text(in, std::numeric_limits<std::uint8_t>::max(), kExpectU8);
  if (!value) return stopped();
  out = static_cast<std::uint8_t>(*value);
  return {};
}

Read<void> read_text(JsonTextReader& in, std::uint32_t& out) {
  const auto value = read_unsigned_text(in, std::numeric_limits<std::uint32_t>::max(), kExpectU32);
  if (!value) return stopped();
  out = static_cast<std::uint32_t>(*value);
  return {};
}

Read<void> read_text(JsonTextReader& in, std::uint64_t& out) {
  const auto value = read_unsigned_text(in, std::numeric_limits<std::uint64_t>::max(), kExpectU64);
  if (!value) return stopped();
  out = *value;
  return {};
}

// 9223372036854775808 is refused as an invalid value, while "-9223372036854775808" parses as
// Signed and is accepted.
Read<void> read_text(JsonTextReader& in, std::int64_t& out) {
  const auto c = in.peek_ws();
  if (!c) return in.fail_peek(kEofValue);
  if (!starts_number(*c)) return in.peek_invalid_type(kExpectI64);
  const auto number = in.parse_number();
  if (!number) return stopped();
  switch (number->kind) {
    case JsonTextReader::Number::Kind::Unsigned:
      if (number->unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return in.fail_here(invalid_value(describe_unsigned(number->unsigned_value), kExpectI64));
      }
      out = static_cast<std::int64_t>(number->unsigned_value);
      return {};
    case JsonTextReader::Number::Kind::Signed:
      out = number->signed_value;
      return {};
    case JsonTextReader::Number::Kind::Float:
      break;
  }
  return in.fail_here(invalid_type(describe_float(number->float_value), kExpectI64));
}

// A decimal is stored as a JSON string (write_pretty writes it the same way), and text that
// parse_decimal_text refuses is named in the error.
Read<void> read_text(JsonTextReader& in, Decimal& out) {
  if (!open_string(in, kExpectDecimal)) return stopped();
  const auto text = in.parse_string();
  if (!text) return stopped();
  auto decimal = parse_decimal_text(*text);
  if (!decimal) return in.fail_here(invalid_value(describe_string(*text), kExpectDecimal));
  out = *decimal;
  return {};
}

// The error is parse_date_text's own text, placed just after the closing quote.
Read<void> read_text(JsonTextReader& in, std::chrono::year_month_day& out) {
  if (!open_string(in, kExpectDate)) return stopped();
  const auto text = in.parse_string();
  if (!text) return stopped();
  auto date = parse_date_text(*text);
  if (!date) return in.fail_here(std::move(date.error()));
  out = *date;
  return {};
}

// Accepts a variant either as "MT940" or as {"MT940": null} and answers the name's index in names.
// The name is compared before any other string is read, while its view is still valid.
Read<std::size_t> read_text_variant(JsonTextReader& in, std::span<const std::string_view> names) {
  auto name_at_quote = [&]() -> Read<std::size_t> {
    in.eat();
    const auto name = in.parse_string();
    if (!name) return stopped();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == *name) return i;
    }
    return in.fail_here(unknown_variant(*name, names));
  };
  const auto c = in.peek_ws();
  if (c == '"') return name_at_quote();
  // A value other than a string or an object is refused as "expected value", without being read.
  if (c != '{') return in.fail_peek(c ? kExpectedValue : kEofValue);
  // {"MT940": null}: the one key names the variant, and its value must be null.
  if (!in.enter()) return stopped();
  in.eat();
  const auto key = in.peek_ws();
  if (!key) return in.fail_peek(kEofValue);
  // The object's first key must be a string.
  if (*key != '"') return in.peek_invalid_type(kExpectVariantIdentifier);
  const auto index = name_at_quote();
  if (!index || !in.parse_colon()) return stopped();
  const auto unit = in.peek_ws();
  if (!unit) return in.fail_peek(kEofValue);
  // The value under the variant's name must be null.
  if (*unit != 'n') return in.peek_invalid_type(kExpectUnit);
  in.eat();
  if (!in.parse_ident("ull")) return stopped();
  in.leave();
  const auto close = in.peek_ws();
  if (close == '}') {
    in.eat();
    return index;
  }
  // Any byte other than '}' after the null is refused, and the cursor is left on it; a text that
  // ends there fails as EOF inside an object.
  return in.fail_here(std::string(close ? kExpectedValue : kEofObject));
}

// The name's position in message_type_names is taken as the enum's value, so the two must share
// one order.
Read<void> read_text(JsonTextReader& in, MessageType& out) {
  const auto index = read_text_variant(in, message_type_names());
  if (!index) return stopped();
  out = static_cast<MessageType>(*index);
  return {};
}

Read<void> read_text(JsonTextReader& in, Tag& out) {
  const auto index = read_text_variant(in, tag_names());
  if (!index) return stopped();
  out = static_cast<Tag>(*index);
  return {};
}

// Clears out first, so a read answers only the members of this text. The key is copied into a
// reused buffer before the field's value is read, because that read may overwrite scratch_.
Read<void> read_text(JsonTextReader& in, FieldMap& out) {
  const auto c = in.peek_ws();
  if (!c) return in.fail_peek(kEofValue);
  if (*c != '{') return in.peek_invalid_type(kExpectMap);
  if (!in.enter()) return stopped();
  in.eat();
  out.clear();
  bool first = true;
  std::string key;
  for (;;) {
    const auto key_view = in.next_key(first);
    if (!key_view) return stopped();
    if (!*key_view) break;
    key.assign(**key_view);
    DataField field;
    if (!in.parse_colon() || !read_text(in, field)) return stopped();
    // A key given twice keeps its later value.
    out.insert_or_assign(std::move(key), std::move(field));
  }
  in.leave();
  return in.end_map();
}

// ---------------------------------------------------------------------------------------------
// The pretty writer.

void PrettyWriter::new_line() {
  // Records nest a few levels deep; a fixed run of spaces covers them without a fill per line.
  static constexpr std::string_view kSpaces =
      "                                                                ";
  // layout_ counts only the bytes written for layout: this line feed and its indent, plus the
  // space that key writes after each colon.
  out_ += '\n';
  // Two spaces for each open container, so a member three levels deep is indented by 6.
  std::size_t indent = open_.size() * 2;
  layout_ += 1 + indent;
  // Indents longer than kSpaces are written as whole runs of it, then the rest.
  while (indent > kSpaces.size()) {
    out_ += kSpaces;
    indent -= kSpaces.size();
  }
  out_.append(kSpaces.data(), indent);
}

// false marks a container with no member yet, which element changes.
void PrettyWriter::open(char bracket) {
  out_ += bracket;
  open_.push_back(false);
}

// An empty container closes on its own line, as "{}". Otherwise the closer goes on a new line at
// the parent's indent, because the level is popped before new_line.
void PrettyWriter::close(char bracket) {
  const bool had_members = open_.back();
  open_.pop_back();
  if (had_members) new_line();
  out_ += bracket;
}

// element writes the separating comma and the new line; the key then goes through the same
// escaping as any string.
void PrettyWriter::key(std::string_view key) {
  element();
  string(key);
  out_ += ": ";
  ++layout_;
}

// Writes a comma before every member but the first, then starts the member's line at the current
// indent.
void PrettyWriter::element() {
  if (open_.back()) out_ += ',';
  open_.back() = true;
  new_line();
}

void PrettyWriter::string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_ += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\t': out_ += "\\t"; break;
      case '\n': out_ += "\\n"; break;
      case '\f': out_ += "\\f"; break;
      case '\r': out_ += "\\r"; break;
      default:
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 0xF];
    }
  }
  out_.append(text.data() + run, text.size() - run);
  out_ += '"';
}

void PrettyWriter::unsigned_number(std::uint64_t value) {
  // 24 bytes holds the 20 digits of the largest uint64.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void PrettyWriter::signed_number(std::int64_t value) {
  // The lowest int64 takes 20 bytes with its sign, so 24 is enough.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void write_pretty(PrettyWriter& out, const std::string& text) { out.string(text); }
void write_pretty(PrettyWriter& out, bool value) { out.boolean(value); }
void write_pretty(PrettyWriter& out, std::uint8_t value) { out.unsigned_number(value); }
void write_pretty(PrettyWriter& out, std::uint32_t value) { out.unsigned_number(value); }
void write_pretty(PrettyWriter& out, std::uint64_t value) { out.unsigned_number(value); }
void write_pretty(PrettyWriter& out, std::int64_t value) { out.signed_number(value); }
// Decimals, dates and enums are written as strings in the forms that the matching read_text
// overloads accept.
void write_pretty(PrettyWriter& out, const Decimal& value) { out.string(value.to_string()); }
void write_pretty(PrettyWriter& out, std::chrono::year_month_day date) {
  out.string(support::format_iso_date(date));
}
void write_pretty(PrettyWriter& out, MessageType type) {
  out.string(standard::message_type_name(type));
}
void write_pretty(PrettyWriter& out, Tag tag) { out.string(standard::tag_name(tag)); }
void write_pretty(PrettyWriter& out, OnEnd on_end) { out.string(on_end_name(on_end)); }

// Assumes each byte is at most six bytes once escaped, plus the two quotes: "ab" is bounded by 14.
// The level does not matter for a string.
std::size_t pretty_size_bound(const std::string& text, std::size_t) {
  return 2 + 6 * text.size();  // every byte may need "\u00XX"
}

// An upper bound on the pretty text of the map at this nesting level: 4 + 2 * level for the braces
// and the closing indent, then for each member a fixed 8 bytes, its indent of 2 * (level + 1), and
// its key's and field's bounds one level deeper. An empty map at level 1 gives 6.
std::size_t pretty_size_bound(const FieldMap& fields, std::size_t level) {
  std::size_t size = 4 + 2 * level;
  for (const auto& [key, field] : fields) {
    size += 8 + 2 * (level + 1) + pretty_size_bound(key, level + 1) +
            pretty_size_bound(field, level + 1);
  }
  return size;
}

// Members are written in the order the map iterates them, each as a key and then its field's
// value.
void write_pretty(PrettyWriter& out, const FieldMap& fields) {
  out.begin_object();
  for (const auto& [key, field] : fields) {
    out.key(key);
    write_pretty(out, field);
  }
  out.end_object();
}

}  // namespace quorvane::workspace
