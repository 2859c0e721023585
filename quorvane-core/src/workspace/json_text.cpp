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

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidNumber = "invalid number";

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Errors and positions.

bool JsonTextReader::fail_at(std::size_t index, std::string message) {
  if (failed_) return false;
  failed_ = true;
  positioned_ = true;
  error_index_ = index;
  error_ = std::move(message);
  return false;
}

bool JsonTextReader::fail_peek(std::string_view message) {
  const std::size_t size = static_cast<std::size_t>(end_ - begin_);
  return fail_at(std::min(size, index() + 1), std::string(message));
}

bool JsonTextReader::fail_here(std::string message) { return fail_at(index(), std::move(message)); }

bool JsonTextReader::fail_custom(std::string message) {
  if (failed_) return false;
  failed_ = true;
  positioned_ = false;
  error_ = std::move(message);
  return false;
}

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
  for (std::size_t i = 0; i < line_start; ++i) {
    if (read[i] == '\n') ++line;
  }
  return fmt::format("{} at line {} column {}", error_, line, error_index_ - line_start);
}

bool JsonTextReader::enter() {
  if (depth_ >= kMaxJsonDepth) return fail_peek("recursion limit exceeded");
  ++depth_;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Scalars.

bool JsonTextReader::parse_ident(std::string_view rest) {
  for (const char expected : rest) {
    if (pos_ == end_) return fail_here(std::string(kEofValue));
    if (*pos_++ != expected) return fail_here("expected ident");
  }
  return true;
}

Read<std::string_view> JsonTextReader::parse_string() {
  const char* start = pos_;
  while (pos_ < end_) {
    const auto c = static_cast<unsigned char>(*pos_);
    if (c == '"') {
      const std::string_view text(start, static_cast<std::size_t>(pos_ - start));
      ++pos_;
      return text;
    }
    if (c == '\\' || c < 0x20) break;
    ++pos_;
  }
  scratch_.assign(start, pos_);
  for (;;) {
    if (pos_ == end_) return stopped(fail_here(std::string(kEofString)));
    const auto c = static_cast<unsigned char>(*pos_);
    if (c == '"') {
      ++pos_;
      return std::string_view(scratch_);
    }
    if (c == '\\') {
      ++pos_;
      if (!parse_escape(true)) return std::unexpected(Recorded{});
      continue;
    }
    if (c < 0x20) {
      ++pos_;
      return stopped(fail_here("control character (\\u0000-\\u001F) found while parsing a string"));
    }
    const char* run = pos_;
    while (pos_ < end_) {
      const auto d = static_cast<unsigned char>(*pos_);
      if (d == '"' || d == '\\' || d < 0x20) break;
      ++pos_;
    }
    scratch_.append(run, pos_);
  }
}

bool JsonTextReader::parse_escape(bool validate) {
  if (pos_ == end_) return fail_here(std::string(kEofString));
  const char c = *pos_++;
  switch (c) {
    case '"': scratch_ += '"'; return true;
    case '\\': scratch_ += '\\'; return true;
    case '/': scratch_ += '/'; return true;
    case 'b': scratch_ += '\b'; return true;
    case 'f': scratch_ += '\f'; return true;
    case 'n': scratch_ += '\n'; return true;
    case 'r': scratch_ += '\r'; return true;
    case 't': scratch_ += '\t'; return true;
    case 'u': break;
    default: return fail_here("invalid escape");
  }
  auto hex4 = [&](std::uint32_t& out) {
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
    out = value;
    return true;
  };
  std::uint32_t unit = 0;
  if (!hex4(unit)) return false;
  if (!validate) return true;
  if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
  if (unit < 0xD800 || unit > 0xDBFF) {
    support::append_utf8(scratch_, unit);
    return true;
  }
  for (const char expected : {'\\', 'u'}) {
    if (pos_ == end_) return fail_here(std::string(kEofString));
    if (*pos_++ != expected) return fail_here("unexpected end of hex escape");
  }
  std::uint32_t trailing = 0;
  if (!hex4(trailing)) return false;
  if (trailing < 0xDC00 || trailing > 0xDFFF) {
    return fail_here("lone leading surrogate in hex escape");
  }
  support::append_utf8(scratch_, 0x10000 + ((unit - 0xD800) << 10) + (trailing - 0xDC00));
  return true;
}

bool JsonTextReader::parse_number(Number& out, bool convert) {
  if (peek() == '-') {
    eat();
    return parse_number_tail(false, convert, out);
  }
  return parse_number_tail(true, convert, out);
}

bool JsonTextReader::parse_number_tail(bool positive, bool convert, Number& out) {
  const char* start = positive ? pos_ : pos_ - 1;
  if (pos_ == end_) return fail_here(std::string(kEofValue));
  const char first = *pos_++;
  std::uint64_t significand = 0;
  bool overflow = false;
  if (first == '0') {
    if (is_digit(peek())) return fail_peek(kInvalidNumber);
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    while (is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(*pos_ - '0');
      if (!overflow && significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        overflow = true;
      }
      if (!overflow) significand = significand * 10 + digit;
      ++pos_;
    }
  } else {
    return fail_here(std::string(kInvalidNumber));
  }
  bool is_float = overflow;
  bool negative_exponent = false;
  if (peek() == '.') {
    eat();
    is_float = true;
    if (!is_digit(peek())) return fail_peek(pos_ < end_ ? kInvalidNumber : kEofValue);
    while (is_digit(peek())) ++pos_;
  }
  if (peek() == 'e' || peek() == 'E') {
    eat();
    is_float = true;
    if (peek() == '+' || peek() == '-') {
      negative_exponent = *pos_ == '-';
      eat();
    }
    if (pos_ == end_) return fail_here(std::string(kEofValue));
    if (!is_digit(*pos_++)) return fail_here(std::string(kInvalidNumber));
    while (is_digit(peek())) ++pos_;
  }
  if (!convert) return true;
  if (is_float) {
    double value = 0;
    const auto [end, error] = std::from_chars(start, pos_, value);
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
    return true;
  }
  if (positive) {
    out.kind = Number::Kind::Unsigned;
    out.unsigned_value = significand;
  } else if (significand == 0) {
    out.kind = Number::Kind::Float;  // "-0" has no integer form
    out.float_value = -0.0;
  } else if (significand <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
    out.kind = Number::Kind::Signed;
    out.signed_value = static_cast<std::int64_t>(0 - significand);
  } else {
    out.kind = Number::Kind::Float;
    out.float_value = -static_cast<double>(significand);
  }
  return true;
}

std::string JsonTextReader::describe_number(const Number& number) const {
  switch (number.kind) {
    case Number::Kind::Unsigned: return describe_unsigned(number.unsigned_value);
    case Number::Kind::Signed: return describe_signed(number.signed_value);
    case Number::Kind::Float: return describe_float(number.float_value);
  }
  return {};
}

bool JsonTextReader::peek_invalid_type(std::string_view expected) {
  switch (peek()) {
    case 'n':
      eat();
      if (!parse_ident("ull")) return false;
      return fail_here(invalid_type("null", expected));
    case 't':
      eat();
      if (!parse_ident("rue")) return false;
      return fail_here(invalid_type("boolean `true`", expected));
    case 'f':
      eat();
      if (!parse_ident("alse")) return false;
      return fail_here(invalid_type("boolean `false`", expected));
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      Number number;
      if (!parse_number(number)) return false;
      return fail_here(invalid_type(describe_number(number), expected));
    }
    case '"': {
      eat();
      const auto text = parse_string();
      if (!text) return false;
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
  int c = peek_ws();
  if (c == ']') return false;
  if (c == ',' && !first) {
    eat();
    c = peek_ws();
  } else if (c < 0) {
    return stopped(fail_peek(kEofList));
  } else if (first) {
    first = false;
  } else {
    return stopped(fail_peek("expected `,` or `]`"));
  }
  if (c == ']') return stopped(fail_peek("trailing comma"));
  if (c < 0) return stopped(fail_peek(kEofValue));
  return true;
}

Read<std::optional<std::string_view>> JsonTextReader::next_key(bool& first) {
  int c = peek_ws();
  if (c == '}') return std::nullopt;
  if (c == ',' && !first) {
    eat();
    c = peek_ws();
  } else if (c < 0) {
    return stopped(fail_peek(kEofObject));
  } else if (first) {
    first = false;
  } else {
    return stopped(fail_peek("expected `,` or `}`"));
  }
  if (c == '"') {
    eat();
    return parse_string();
  }
  if (c == '}') return stopped(fail_peek("trailing comma"));
  if (c < 0) return stopped(fail_peek(kEofValue));
  return stopped(fail_peek("key must be a string"));
}

bool JsonTextReader::parse_colon() {
  const int c = peek_ws();
  if (c == ':') {
    eat();
    return true;
  }
  return fail_peek(c < 0 ? kEofObject : "expected `:`");
}

bool JsonTextReader::end_seq() {
  const int c = peek_ws();
  if (c == ']') {
    eat();
    return true;
  }
  if (c == ',') {
    eat();
    return fail_peek(peek_ws() == ']' ? "trailing comma" : "trailing characters");
  }
  return fail_peek(c < 0 ? kEofList : "trailing characters");
}

bool JsonTextReader::end_map() {
  const int c = peek_ws();
  if (c == '}') {
    eat();
    return true;
  }
  if (c == ',') return fail_peek("trailing comma");
  return fail_peek(c < 0 ? kEofObject : "trailing characters");
}

void JsonTextReader::close_after_error(char closer) {
  if (peek_ws() == static_cast<unsigned char>(closer)) eat();
}

bool JsonTextReader::end() {
  if (peek_ws() < 0) return true;
  return fail_peek("trailing characters");
}

bool JsonTextReader::skip_value() {
  const int c = peek_ws();
  switch (c) {
    case -1:
      return fail_peek(kEofValue);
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
      return parse_string().has_value();
    }
    case '[': {
      if (!enter()) return false;
      eat();
      bool first = true;
      for (;;) {
        const auto more = next_element(first);
        if (!more) return false;
        if (!*more) break;
        if (!skip_value()) return false;
      }
      leave();
      return end_seq();
    }
    case '{': {
      if (!enter()) return false;
      eat();
      bool first = true;
      for (;;) {
        const auto key = next_key(first);
        if (!key) return false;
        if (!*key) break;
        if (!parse_colon() || !skip_value()) return false;
      }
      leave();
      return end_map();
    }
    default:
      if (c == '-' || is_digit(c)) {
        Number number;
        return parse_number(number, false);
      }
      return fail_peek(kExpectedValue);
  }
}

bool JsonTextReader::parse_value(Json& out) {
  const int c = peek_ws();
  switch (c) {
    case -1:
      return fail_peek(kEofValue);
    case 'n':
      eat();
      out = nullptr;
      return parse_ident("ull");
    case 't':
      eat();
      out = true;
      return parse_ident("rue");
    case 'f':
      eat();
      out = false;
      return parse_ident("alse");
    case '"': {
      eat();
      const auto text = parse_string();
      if (!text) return false;
      out = std::string(*text);
      return true;
    }
    case '[': {
      if (!enter()) return false;
      eat();
      out = Json::array();
      bool first = true;
      for (;;) {
        const auto more = next_element(first);
        if (!more) return false;
        if (!*more) break;
        Json element;
        if (!parse_value(element)) return false;
        out.push_back(std::move(element));
      }
      leave();
      return end_seq();
    }
    case '{': {
      if (!enter()) return false;
      eat();
      out = Json::object();
      bool first = true;
      for (;;) {
        const auto key_view = next_key(first);
        if (!key_view) return false;
        if (!*key_view) break;
        std::string key(**key_view);
        Json member;
        if (!parse_colon() || !parse_value(member)) return false;
        out[key] = std::move(member);
      }
      leave();
      return end_map();
    }
    default:
      if (c == '-' || is_digit(c)) {
        Number number;
        if (!parse_number(number)) return false;
        switch (number.kind) {
          case Number::Kind::Unsigned: out = number.unsigned_value; break;
          case Number::Kind::Signed: out = number.signed_value; break;
          case Number::Kind::Float: out = number.float_value; break;
        }
        return true;
      }
      return fail_peek(kExpectedValue);
  }
}

// ---------------------------------------------------------------------------------------------
// Field-type rules on text.

namespace {

// Opens a string value: true after its opening quote; false with the error recorded when the
// text ends or another value stands there.
bool open_string(JsonTextReader& in, std::string_view expected) {
  const int c = in.peek_ws();
  if (c < 0) return in.fail_peek(kEofValue);
  if (c != '"') return in.peek_invalid_type(expected);
  in.eat();
  return true;
}

bool read_unsigned_text(JsonTextReader& in, std::uint64_t max, std::string_view expected,
                        std::uint64_t& out) {
  const int c = in.peek_ws();
  if (c < 0) return in.fail_peek(kEofValue);
  if (c != '-' && !is_digit(c)) return in.peek_invalid_type(expected);
  JsonTextReader::Number number;
  if (!in.parse_number(number)) return false;
  switch (number.kind) {
    case JsonTextReader::Number::Kind::Unsigned:
      if (number.unsigned_value > max) {
        return in.fail_here(invalid_value(describe_unsigned(number.unsigned_value), expected));
      }
      out = number.unsigned_value;
      return true;
    case JsonTextReader::Number::Kind::Signed:
      return in.fail_here(invalid_value(describe_signed(number.signed_value), expected));
    case JsonTextReader::Number::Kind::Float:
      break;
  }
  return in.fail_here(invalid_type(describe_float(number.float_value), expected));
}

}  // namespace

bool read_text(JsonTextReader& in, std::string& out) {
  if (!open_string(in, kExpectString)) return false;
  const auto text = in.parse_string();
  if (!text) return false;
  out.assign(*text);
  return true;
}

bool read_text(JsonTextReader& in, bool& out) {
  const int c = in.peek_ws();
  if (c < 0) return in.fail_peek(kEofValue);
  if (c == 't') {
    in.eat();
    out = true;
    return in.parse_ident("rue");
  }
  if (c == 'f') {
    in.eat();
    out = false;
    return in.parse_ident("alse");
  }
  return in.peek_invalid_type(kExpectBoolean);
}

bool read_text(JsonTextReader& in, std::uint8_t& out) {
  std::uint64_t value = 0;
  if (!read_unsigned_text(in, std::numeric_limits<std::uint8_t>::max(), kExpectU8, value)) {
    return false;
  }
  out = static_cast<std::uint8_t>(value);
  return true;
}

bool read_text(JsonTextReader& in, std::uint32_t& out) {
  std::uint64_t value = 0;
  if (!read_unsigned_text(in, std::numeric_limits<std::uint32_t>::max(), kExpectU32, value)) {
    return false;
  }
  out = static_cast<std::uint32_t>(value);
  return true;
}

bool read_text(JsonTextReader& in, std::uint64_t& out) {
  return read_unsigned_text(in, std::numeric_limits<std::uint64_t>::max(), kExpectU64, out);
}

bool read_text(JsonTextReader& in, std::int64_t& out) {
  const int c = in.peek_ws();
  if (c < 0) return in.fail_peek(kEofValue);
  if (c != '-' && !is_digit(c)) return in.peek_invalid_type(kExpectI64);
  JsonTextReader::Number number;
  if (!in.parse_number(number)) return false;
  switch (number.kind) {
    case JsonTextReader::Number::Kind::Unsigned:
      if (number.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return in.fail_here(invalid_value(describe_unsigned(number.unsigned_value), kExpectI64));
      }
      out = static_cast<std::int64_t>(number.unsigned_value);
      return true;
    case JsonTextReader::Number::Kind::Signed:
      out = number.signed_value;
      return true;
    case JsonTextReader::Number::Kind::Float:
      break;
  }
  return in.fail_here(invalid_type(describe_float(number.float_value), kExpectI64));
}

bool read_text(JsonTextReader& in, Decimal& out) {
  if (!open_string(in, kExpectDecimal)) return false;
  const auto text = in.parse_string();
  if (!text) return false;
  auto decimal = parse_decimal_text(*text);
  if (!decimal) return in.fail_here(invalid_value(describe_string(*text), kExpectDecimal));
  out = *decimal;
  return true;
}

bool read_text(JsonTextReader& in, std::chrono::year_month_day& out) {
  if (!open_string(in, kExpectDate)) return false;
  const auto text = in.parse_string();
  if (!text) return false;
  auto date = parse_date_text(*text);
  if (!date) return in.fail_here(std::move(date.error()));
  out = *date;
  return true;
}

bool read_text_variant(JsonTextReader& in, std::span<const std::string_view> names,
                       std::size_t& index) {
  auto name_at_quote = [&]() {
    in.eat();
    const auto name = in.parse_string();
    if (!name) return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == *name) {
        index = i;
        return true;
      }
    }
    return in.fail_here(unknown_variant(*name, names));
  };
  const int c = in.peek_ws();
  if (c == '"') return name_at_quote();
  if (c != '{') return in.fail_peek(c < 0 ? kEofValue : kExpectedValue);
  // {"MT940": null}: the one key names the variant, and its value must be null.
  if (!in.enter()) return false;
  in.eat();
  const int key = in.peek_ws();
  if (key < 0) return in.fail_peek(kEofValue);
  if (key != '"') return in.peek_invalid_type(kExpectVariantIdentifier);
  if (!name_at_quote() || !in.parse_colon()) return false;
  const int unit = in.peek_ws();
  if (unit < 0) return in.fail_peek(kEofValue);
  if (unit != 'n') return in.peek_invalid_type(kExpectUnit);
  in.eat();
  if (!in.parse_ident("ull")) return false;
  in.leave();
  const int close = in.peek_ws();
  if (close == '}') {
    in.eat();
    return true;
  }
  return in.fail_here(std::string(close < 0 ? kEofObject : kExpectedValue));
}

bool read_text(JsonTextReader& in, MessageType& out) {
  std::size_t index = 0;
  if (!read_text_variant(in, message_type_names(), index)) return false;
  out = static_cast<MessageType>(index);
  return true;
}

bool read_text(JsonTextReader& in, Tag& out) {
  std::size_t index = 0;
  if (!read_text_variant(in, tag_names(), index)) return false;
  out = static_cast<Tag>(index);
  return true;
}

bool read_text(JsonTextReader& in, FieldMap& out) {
  const int c = in.peek_ws();
  if (c < 0) return in.fail_peek(kEofValue);
  if (c != '{') return in.peek_invalid_type(kExpectMap);
  if (!in.enter()) return false;
  in.eat();
  out.clear();
  bool first = true;
  std::string key;
  for (;;) {
    const auto key_view = in.next_key(first);
    if (!key_view) return false;
    if (!*key_view) break;
    key.assign(**key_view);
    DataField field;
    if (!in.parse_colon() || !read_text(in, field)) return false;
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
  out_ += '\n';
  std::size_t indent = open_.size() * 2;
  while (indent > kSpaces.size()) {
    out_ += kSpaces;
    indent -= kSpaces.size();
  }
  out_.append(kSpaces.data(), indent);
}

void PrettyWriter::open(char bracket) {
  out_ += bracket;
  open_.push_back(false);
}

void PrettyWriter::close(char bracket) {
  const bool had_members = open_.back();
  open_.pop_back();
  if (had_members) new_line();
  out_ += bracket;
}

void PrettyWriter::key(std::string_view key) {
  element();
  string(key);
  out_ += ": ";
}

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
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void PrettyWriter::signed_number(std::int64_t value) {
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
void write_pretty(PrettyWriter& out, const Decimal& value) { out.string(value.to_string()); }
void write_pretty(PrettyWriter& out, std::chrono::year_month_day date) {
  out.string(support::format_iso_date(date));
}
void write_pretty(PrettyWriter& out, MessageType type) {
  out.string(standard::message_type_name(type));
}
void write_pretty(PrettyWriter& out, Tag tag) { out.string(standard::tag_name(tag)); }
void write_pretty(PrettyWriter& out, OnEnd on_end) { out.string(on_end_name(on_end)); }

std::size_t pretty_size_bound(const std::string& text, std::size_t) {
  return 2 + 6 * text.size();  // every byte may need "\u00XX"
}

std::size_t pretty_size_bound(const FieldMap& fields, std::size_t level) {
  std::size_t size = 4 + 2 * level;
  for (const auto& [key, field] : fields) {
    size += 8 + 2 * (level + 1) + pretty_size_bound(key, level + 1) +
            pretty_size_bound(field, level + 1);
  }
  return size;
}

void write_pretty(PrettyWriter& out, const FieldMap& fields) {
  out.begin_object();
  for (const auto& [key, field] : fields) {
    out.key(key);
    write_pretty(out, field);
  }
  out.end_object();
}

}  // namespace quorvane::workspace
