// JSON text of the workspace file: a reader that goes through the text once, in text order, and
// reads records straight into their structs (so a key repeated in one object is caught and every
// error names the line and column where reading stopped), and the two-space pretty writer that
// lays records out in their declared key order.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "workspace/json_value.hpp"
#include "workspace/model.hpp"

namespace quorvane::workspace {

// Objects and arrays nested deeper than this are refused with kTooDeep, here and wherever a
// value already read is measured against the same limit (the engine's arguments).
inline constexpr std::size_t kMaxJsonDepth = 128;
inline constexpr std::string_view kTooDeep = "recursion limit exceeded";

// What a reading step answers once it has stopped: the reader holds the first error, positioned
// (error_text()), so the answer only says that reading stopped. Steps that yield nothing answer
// Read<void>.
struct Recorded {};
template <class T>
using Read = std::expected<T, Recorded>;

// The answer of a step that stops because a step it called has stopped.
inline std::unexpected<Recorded> stopped() { return std::unexpected(Recorded{}); }

// What the reader finds next: a byte, or the end of the text. It tests false at the end and
// compares with bytes like an optional byte; the end equals no byte. One int inside rather than
// an optional<char>, whose flag GCC keeps testing after the white-space loop on every value.
class NextByte {
 public:
  static constexpr NextByte end() { return NextByte(-1); }
  constexpr explicit NextByte(char byte) : value_(static_cast<unsigned char>(byte)) {}

  constexpr explicit operator bool() const { return value_ >= 0; }
  // The byte; only when one is there.
  constexpr char operator*() const { return static_cast<char>(value_); }
  friend constexpr bool operator==(NextByte next, char byte) {
    return next.value_ == static_cast<unsigned char>(byte);
  }

 private:
  constexpr explicit NextByte(int value) : value_(value) {}
  int value_;  // 0 to 255, or -1 at the end
};

// A cursor over JSON text. Reading functions answer Recorded after recording the first error; the
// error's position follows one rule: a syntax error stops at the byte that could not be accepted,
// every other error at the last byte read.
class JsonTextReader {
 public:
  explicit JsonTextReader(std::string_view text) : begin_(text.data()), pos_(text.data()),
                                                   end_(text.data() + text.size()) {}

  // Skips white space (space, tab, line feed, carriage return); the next byte, or the end.
  NextByte peek_ws() {
    while (pos_ < end_) {
      const char c = *pos_;
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return NextByte(c);
      ++pos_;
    }
    return NextByte::end();
  }
  NextByte peek() const { return pos_ < end_ ? NextByte(*pos_) : NextByte::end(); }
  void eat() { ++pos_; }

  // The first error, positioned: at the next byte (a byte that cannot be accepted), at the last
  // byte read, or later by fix_position (an error that a record finds after its values). Each
  // answers Recorded, which every Read<T> takes.
  std::unexpected<Recorded> fail_peek(std::string_view message);
  std::unexpected<Recorded> fail_here(std::string message);
  std::unexpected<Recorded> fail_custom(std::string message);
  void fix_position();
  bool failed() const { return failed_; }
  // How far into the text reading has gone: lets a caller keep the span of a value it checked
  // and read it again later, only if it turns out to be needed.
  std::size_t offset() const { return index(); }
  // "{} at line {} column {}".
  std::string error_text() const;

  // Before an opening bracket is eaten: counts the level and refuses one deeper than
  // kMaxJsonDepth.
  Read<void> enter();
  void leave() { --depth_; }

  // From here on, notes in what is read whatever a tree parser reads differently from this
  // reader, without stopping: a string that is not UTF-8, a number with an exponent or of
  // kLongNumber bytes or more. A caller that must give the tree's answers checks doubtful()
  // after reading, so the text is not crossed a second time to find them.
  static constexpr std::size_t kLongNumber = 300;
  void watch_plain() { watch_plain_ = true; }
  bool doubtful() const { return doubtful_; }

  // After the opening quote: the string's text (valid until the next string is read).
  Read<std::string_view> parse_string();
  // After the first letter of null, true or false: the rest of the word.
  Read<void> parse_ident(std::string_view rest);

  struct Number {
    enum class Kind : std::uint8_t { Unsigned, Signed, Float } kind = Kind::Unsigned;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;  // negative values only
    double float_value = 0;
  };
  // At a peeked "-" or digit. Without `convert` only the syntax is checked, as for a skipped
  // value, whose magnitude never matters (the answer is then a zero).
  Read<Number> parse_number(bool convert = true);
  std::string describe_number(const Number& number) const;

  // Reads past any well-formed value.
  Read<void> skip_value();
  // Reads any value as a JSON value (a key repeated in an object keeps its later value).
  Read<Json> parse_value();
  // A value of the wrong type where `expected` belongs: a scalar is read and described (its
  // error stops at its last byte); an array or object is not read. Always answers Recorded.
  std::unexpected<Recorded> peek_invalid_type(std::string_view expected);

  // Array and object members; `first` tracks the first member. next_element: true when a member
  // follows, false at the closing bracket (not eaten). next_key: the member's key (valid until
  // the next string is read), nothing at the closing bracket (not eaten).
  Read<bool> next_element(bool& first);
  Read<std::optional<std::string_view>> next_key(bool& first);
  // parse_colon and end_map run once per member and object: their accepting path stays inline.
  Read<void> parse_colon() {
    const NextByte c = peek_ws();
    if (c == ':') {
      eat();
      return {};
    }
    return fail_colon(c);
  }
  Read<void> end_seq();
  Read<void> end_map() {
    const NextByte c = peek_ws();
    if (c == '}') {
      eat();
      return {};
    }
    return fail_map_end(c);
  }
  // After an error that a record found itself (missing or repeated key, short array): reads on to
  // the record's closing bracket when it follows, as the error's position is taken there.
  void close_after_error(char closer);
  // After the top value: only white space may follow.
  Read<void> end();

 private:
  std::unexpected<Recorded> fail_at(std::size_t index, std::string message);
  std::unexpected<Recorded> fail_colon(NextByte found);
  std::unexpected<Recorded> fail_map_end(NextByte found);
  Read<void> parse_escape(bool validate);
  const char* plain_run_end(const char* from);
  Read<Number> parse_number_tail(bool positive, bool convert);
  std::size_t index() const { return static_cast<std::size_t>(pos_ - begin_); }

  const char* begin_;
  const char* pos_;
  const char* end_;
  std::size_t depth_ = 0;
  std::string scratch_;
  bool failed_ = false;
  bool watch_plain_ = false;
  bool doubtful_ = false;
  bool positioned_ = false;
  std::size_t error_index_ = 0;
  std::string error_;
};

// ---------------------------------------------------------------------------------------------
// Field-type rules on text, the same rules and texts as the value form, plus the positions.

Read<void> read_text(JsonTextReader& in, std::string& out);
Read<void> read_text(JsonTextReader& in, bool& out);
Read<void> read_text(JsonTextReader& in, std::uint8_t& out);
Read<void> read_text(JsonTextReader& in, std::uint32_t& out);
Read<void> read_text(JsonTextReader& in, std::uint64_t& out);
Read<void> read_text(JsonTextReader& in, std::int64_t& out);
Read<void> read_text(JsonTextReader& in, Decimal& out);
Read<void> read_text(JsonTextReader& in, std::chrono::year_month_day& out);
Read<void> read_text(JsonTextReader& in, MessageType& out);
Read<void> read_text(JsonTextReader& in, Tag& out);
Read<void> read_text(JsonTextReader& in, FieldMap& out);

// A unit-variant name in text: a string, or an object with the name as its one key and null; the
// answer is the name's index in `names`.
Read<std::size_t> read_text_variant(JsonTextReader& in, std::span<const std::string_view> names);

template <class T>
Read<void> read_text(JsonTextReader& in, std::vector<T>& out);
template <DeclaredRecord R>
Read<void> read_text(JsonTextReader& in, R& out);

// ---------------------------------------------------------------------------------------------
// The pretty layout: one member or element per line, two spaces per level, ": " after a key,
// "{}" and "[]" when empty, no line feed at the end.

class PrettyWriter {
 public:
  PrettyWriter() { open_.reserve(16); }
  explicit PrettyWriter(std::size_t expected_size) : PrettyWriter() { out_.reserve(expected_size); }
  // A writer for a value that stands `depth` brackets deep in a larger text, indented as it is
  // there, so that the larger text can be put together from such pieces.
  PrettyWriter(std::size_t expected_size, std::size_t depth) : PrettyWriter(expected_size) {
    open_.assign(depth, true);
  }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // Starts an object member; its value follows.
  void key(std::string_view key);
  // Starts an array element; its value follows.
  void element();

  void string(std::string_view text);
  void unsigned_number(std::uint64_t value);
  void signed_number(std::int64_t value);
  void boolean(bool value) { out_ += value ? "true" : "false"; }

  std::size_t size() const { return out_.size(); }
  // The bytes of layout written so far (line breaks, indentation, the space after a colon): the
  // size less these is what the same value takes as compact JSON.
  std::uint64_t layout() const { return layout_; }
  std::string take() { return std::move(out_); }

 private:
  void open(char bracket);
  void close(char bracket);
  void new_line();

  std::string out_;
  std::vector<bool> open_;  // per open bracket: whether it has members yet
  std::uint64_t layout_ = 0;
};

void write_pretty(PrettyWriter& out, const std::string& text);
void write_pretty(PrettyWriter& out, bool value);
void write_pretty(PrettyWriter& out, std::uint8_t value);
void write_pretty(PrettyWriter& out, std::uint32_t value);
void write_pretty(PrettyWriter& out, std::uint64_t value);
void write_pretty(PrettyWriter& out, std::int64_t value);
void write_pretty(PrettyWriter& out, const Decimal& value);
void write_pretty(PrettyWriter& out, std::chrono::year_month_day date);
void write_pretty(PrettyWriter& out, MessageType type);
void write_pretty(PrettyWriter& out, Tag tag);
void write_pretty(PrettyWriter& out, OnEnd on_end);
void write_pretty(PrettyWriter& out, const FieldMap& fields);
template <class T>
void write_pretty(PrettyWriter& out, const std::vector<T>& list);
template <DeclaredRecord R>
void write_pretty(PrettyWriter& out, const R& record);
// The record's members into an object being written (for records flattened into another).
template <DeclaredRecord R>
void write_pretty_members(PrettyWriter& out, const R& record);

// An upper bound of the bytes that write_pretty gives for a value at nesting `level`, so that a
// large text is reserved once and never moves while it grows (reserved pages that stay unused
// cost nothing).
std::size_t pretty_size_bound(const std::string& text, std::size_t level);
std::size_t pretty_size_bound(const FieldMap& fields, std::size_t level);
template <class T>
  requires(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, Decimal> ||
           std::is_same_v<T, std::chrono::year_month_day>)
std::size_t pretty_size_bound(const T&, std::size_t) {
  return 48;  // a decimal's 29 digits, sign and point, quoted; every other scalar is shorter
}
template <class T>
std::size_t pretty_size_bound(const std::vector<T>& list, std::size_t level);
template <DeclaredRecord R>
std::size_t pretty_size_bound(const R& record, std::size_t level);

// ---------------------------------------------------------------------------------------------

template <class T>
Read<void> read_text(JsonTextReader& in, std::vector<T>& out) {
  const auto c = in.peek_ws();
  if (!c) return in.fail_peek("EOF while parsing a value");
  if (*c != '[') return in.peek_invalid_type(kExpectSequence);
  if (!in.enter()) return stopped();
  in.eat();
  out.clear();
  bool first = true;
  for (;;) {
    const auto more = in.next_element(first);
    if (!more) return stopped();
    if (!*more) break;
    out.emplace_back();
    if (!read_text(in, out.back())) return stopped();
  }
  in.leave();
  // Lists grow by doubling while read; a large workspace holds many of them, so each keeps only
  // the room it needs.
  if (out.capacity() > out.size()) out.shrink_to_fit();
  return in.end_seq();
}

template <DeclaredRecord R>
Read<void> read_text(JsonTextReader& in, R& out) {
  using namespace record_detail;
  constexpr std::size_t count = kFieldCount<R>;
  // The field dispatch answers a plain bool: it stays inlined where an expected would not.
  auto read_field = [&](std::size_t index) {
    return with_field<R>(index, [&](const auto& field) {
      return read_text(in, out.*(field.member)).has_value();
    });
  };
  const auto c = in.peek_ws();
  if (!c) return in.fail_peek("EOF while parsing a value");
  if (*c == '{') {
    if (!in.enter()) return stopped();
    in.eat();
    std::array<bool, count> seen{};
    bool first = true;
    // What the record itself finds wrong once its members are read (a repeated or missing key).
    Read<void> complete;
    for (;;) {
      const auto next = in.next_key(first);
      if (!next) return stopped();
      if (!*next) break;
      const std::string_view key = **next;
      const std::size_t index = field_index<R>(key);
      if (index == count) {
        if (!in.parse_colon() || !in.skip_value()) return stopped();
        continue;
      }
      if (seen[index]) {
        complete = in.fail_custom(duplicate_field(kKeys<R>[index]));
        break;
      }
      seen[index] = true;
      if (!in.parse_colon() || !read_field(index)) return stopped();
    }
    for (std::size_t i = 0; complete && i < count; ++i) {
      if (kRequired<R>[i] && !seen[i]) complete = in.fail_custom(missing_field(kKeys<R>[i]));
    }
    in.leave();
    if (!complete) {
      in.close_after_error('}');
      in.fix_position();
      return complete;
    }
    return in.end_map();
  }
  if (*c == '[') {
    if (!in.enter()) return stopped();
    in.eat();
    bool first = true;
    bool ended = false;
    std::size_t present = 0;
    Read<void> complete;
    for (std::size_t i = 0; i < count; ++i) {
      if (!ended) {
        const auto more = in.next_element(first);
        if (!more) return stopped();
        ended = !*more;
      }
      if (!ended) {
        if (!read_field(i)) return stopped();
        ++present;
      } else if (kRequired<R>[i]) {
        complete = in.fail_custom(
            invalid_length(present, record_length_expected(RecordSpec<R>::name, count)));
        break;
      }
    }
    in.leave();
    if (!complete) {
      in.close_after_error(']');
      in.fix_position();
      return complete;
    }
    return in.end_seq();
  }
  return in.peek_invalid_type(record_expected(RecordSpec<R>::name));
}

template <class T>
void write_pretty(PrettyWriter& out, const std::vector<T>& list) {
  out.begin_array();
  for (const T& item : list) {
    out.element();
    write_pretty(out, item);
  }
  out.end_array();
}

template <DeclaredRecord R>
void write_pretty_members(PrettyWriter& out, const R& record) {
  record_detail::for_each_field<R>([&](const auto& field) {
    const auto& member = record.*(field.member);
    if (field.written == Written::WhenSet && !is_set(member)) return;
    out.key(field.key);
    write_pretty(out, member);
  });
}

template <DeclaredRecord R>
void write_pretty(PrettyWriter& out, const R& record) {
  out.begin_object();
  write_pretty_members(out, record);
  out.end_object();
}

// A member or element costs its line feed, indentation, comma and value.
template <class T>
std::size_t pretty_size_bound(const std::vector<T>& list, std::size_t level) {
  std::size_t size = 4 + 2 * level;
  for (const T& item : list) size += 4 + 2 * (level + 1) + pretty_size_bound(item, level + 1);
  return size;
}

template <DeclaredRecord R>
std::size_t pretty_size_bound(const R& record, std::size_t level) {
  std::size_t size = 4 + 2 * level;
  record_detail::for_each_field<R>([&](const auto& field) {
    size += 8 + 2 * (level + 1) + field.key.size() +
            pretty_size_bound(record.*(field.member), level + 1);
  });
  return size;
}

}  // namespace quorvane::workspace
