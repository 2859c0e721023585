// Records as in-memory JSON values (nlohmann::json): the reading rules of every field type with
// their exact error texts, the descriptions of a found value, and the generic reader and writer
// of any record declared with a RecordSpec. The workspace readers and the engine's argument
// readers are built on this layer, so every reader reports the same texts.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "standard/field_values.hpp"
#include "standard/types.hpp"
#include "support/decimal.hpp"
#include "support/json_describe.hpp"
#include "workspace/model.hpp"

namespace quorvane::workspace {

using Json = nlohmann::json;
// Success, or the reader's error text.
using Status = std::expected<void, std::string>;

// ---------------------------------------------------------------------------------------------
// Error texts.

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// "unknown variant `x`, expected one of `a`, `b`" (the usual "`a` or `b`" for two names and the
// single name for one).
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);

// "struct Environment", and "struct Environment with 3 elements" for short arrays.
std::string record_expected(std::string_view record_name);
std::string record_length_expected(std::string_view record_name, std::size_t field_count);

// The expected parts of the field types.
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectBoolean = "a boolean";
inline constexpr std::string_view kExpectU8 = "u8";
inline constexpr std::string_view kExpectU32 = "u32";
inline constexpr std::string_view kExpectU64 = "u64";
inline constexpr std::string_view kExpectI64 = "i64";
inline constexpr std::string_view kExpectUsize = "usize";
inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectMap = "a map";
inline constexpr std::string_view kExpectDecimal =
    "a Decimal type representing a fixed-point number";
inline constexpr std::string_view kExpectDate = "a formatted date string";
inline constexpr std::string_view kExpectNameOrMap = "string or map";
inline constexpr std::string_view kExpectSingleKeyMap = "map with a single key";
inline constexpr std::string_view kExpectUnit = "unit";
inline constexpr std::string_view kExpectVariantIdentifier = "variant identifier";
inline constexpr std::string_view kExpectFewerElements = "fewer elements in array";

// ---------------------------------------------------------------------------------------------
// Descriptions of a found value: "null", "boolean `true`", "integer `-1`", "floating point
// `12.5`", "string \"x\"", "sequence", "map".

using support::describe_float;
using support::describe_signed;
using support::describe_string;
using support::describe_unsigned;
using support::describe_value;

// ---------------------------------------------------------------------------------------------
// Texts held in strings.

// A decimal text: plain notation (Decimal::parse), else scientific notation when the text holds
// an "e" or "E". Scale and the sign of a zero are kept. None when it is neither.
std::optional<Decimal> parse_decimal_text(std::string_view text);

// A calendar date "YYYY-MM-DD": the year as four digits (or any digits after a sign), the month
// and the day as one or two digits, white space allowed before each "-" and at the end. Errors
// are "input contains invalid characters", "premature end of input", "trailing input" and "input
// is out of range" (also for a year outside 0000-9999, which the file could not hold).
std::expected<std::chrono::year_month_day, std::string> parse_date_text(std::string_view text);

// The names of the message types and of the tags, in their declared order.
std::span<const std::string_view> message_type_names();
std::span<const std::string_view> tag_names();

// ---------------------------------------------------------------------------------------------
// Field-type rules for one JSON value.

Status read_json(const Json& value, std::string& out);
Status read_json(const Json& value, bool& out);
Status read_json(const Json& value, std::uint8_t& out);
Status read_json(const Json& value, std::uint32_t& out);
Status read_json(const Json& value, std::uint64_t& out);
Status read_json(const Json& value, std::int64_t& out);
Status read_json(const Json& value, Decimal& out);
Status read_json(const Json& value, std::chrono::year_month_day& out);
Status read_json(const Json& value, MessageType& out);
Status read_json(const Json& value, Tag& out);
Status read_json(const Json& value, OnEnd& out);
// An object of DataField values; a key given twice keeps its later value.
Status read_json(const Json& value, FieldMap& out);

// Integers for other ranges and expected words (such as "usize" for counts).
std::expected<std::uint64_t, std::string> read_unsigned(const Json& value, std::uint64_t max,
                                                        std::string_view expected);
std::expected<std::int64_t, std::string> read_signed(const Json& value, std::int64_t min,
                                                     std::int64_t max, std::string_view expected);
// A unit-variant name: a string naming one of `names`, or an object with exactly one key, that
// name, whose value is null. Answers the index in `names`.
std::expected<std::size_t, std::string> read_variant(const Json& value,
                                                     std::span<const std::string_view> names);

template <class T>
Status read_json(const Json& value, std::vector<T>& out);
// null gives none; any other value is read as T.
template <class T>
Status read_json(const Json& value, std::optional<T>& out);
// Object form (keys exact, unknown keys skipped, first missing required key in declared order)
// or array form (values in declared order).
template <DeclaredRecord R>
Status read_json(const Json& value, R& out);

// Reads a value of type T with the rules above.
template <class T>
std::expected<T, std::string> from_value(const Json& value) {
  T out{};
  if (auto status = read_json(value, out); !status) return std::unexpected(std::move(status.error()));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Writers: the value form of each field type. Objects order their keys by bytes themselves.

Json to_value(const std::string& text);
Json to_value(bool value);
Json to_value(std::uint8_t value);
Json to_value(std::uint32_t value);
Json to_value(std::uint64_t value);
Json to_value(std::int64_t value);
Json to_value(const Decimal& value);  // plain notation, scale kept
Json to_value(std::chrono::year_month_day date);
Json to_value(MessageType type);
Json to_value(Tag tag);
Json to_value(OnEnd on_end);
Json to_value(const FieldMap& fields);
template <class T>
Json to_value(const std::vector<T>& list);
// The keys that are to be written, as the record declares them.
template <DeclaredRecord R>
Json to_value(const R& record);
// Puts the record's keys into an object being built (for records flattened into another).
template <DeclaredRecord R>
void put_members(Json& object, const R& record);

// One member of an object, in the order met; a text may hold a key more than once.
using Member = std::pair<std::string_view, const Json*>;
// Reads a record from members set aside from a larger object: a key met twice is "duplicate
// field", unknown keys are skipped, then the first missing required key is reported.
template <DeclaredRecord R>
Status read_members(std::span<const Member> members, R& out);

// Whether a field marked Written::WhenSet is written: a non-empty text or list, a non-zero
// decimal, true.
inline bool is_set(const std::string& text) { return !text.empty(); }
inline bool is_set(bool value) { return value; }
inline bool is_set(const Decimal& value) { return !value.is_zero(); }
inline bool is_set(const FieldMap& fields) { return !fields.empty(); }
template <class T>
bool is_set(const std::vector<T>& list) {
  return !list.empty();
}
// Types that a record never leaves out.
template <class T>
bool is_set(const T&) {
  return true;
}

// ---------------------------------------------------------------------------------------------
// Record declarations, shared by the value form here and the text form (json_text.hpp).

namespace record_detail {

template <class R>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(RecordSpec<R>::fields)>>;

template <class R, std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> keys_of(std::index_sequence<I...>) {
  return {std::get<I>(RecordSpec<R>::fields).key...};
}
template <class R>
inline constexpr auto kKeys = keys_of<R>(std::make_index_sequence<kFieldCount<R>>{});

template <class R, std::size_t... I>
constexpr std::array<bool, sizeof...(I)> required_of(std::index_sequence<I...>) {
  return {(std::get<I>(RecordSpec<R>::fields).presence == Presence::Required)...};
}
template <class R>
inline constexpr auto kRequired = required_of<R>(std::make_index_sequence<kFieldCount<R>>{});

// Position of the field a key names, or kFieldCount when it names none.
template <class R>
std::size_t field_index(std::string_view key) {
  for (std::size_t i = 0; i < kFieldCount<R>; ++i) {
    if (kKeys<R>[i] == key) return i;
  }
  return kFieldCount<R>;
}

// Calls fn(field_spec) for the field at `index`.
template <class R, class Fn, std::size_t... I>
decltype(auto) with_field(std::size_t index, Fn&& fn, std::index_sequence<I...>) {
  using Result = decltype(fn(std::get<0>(RecordSpec<R>::fields)));
  Result result{};
  ((index == I ? (void)(result = fn(std::get<I>(RecordSpec<R>::fields))) : void()), ...);
  return result;
}
template <class R, class Fn>
decltype(auto) with_field(std::size_t index, Fn&& fn) {
  return with_field<R>(index, std::forward<Fn>(fn), std::make_index_sequence<kFieldCount<R>>{});
}

// Calls fn(field_spec) for every field in declared order.
template <class R, class Fn>
void for_each_field(Fn&& fn) {
  std::apply([&](const auto&... field) { (fn(field), ...); }, RecordSpec<R>::fields);
}

}  // namespace record_detail

template <class T>
Status read_json(const Json& value, std::vector<T>& out) {
  if (!value.is_array()) return std::unexpected(invalid_type(describe_value(value), kExpectSequence));
  const auto& elements = value.get_ref<const Json::array_t&>();
  out.clear();
  out.reserve(elements.size());
  for (const Json& element : elements) {
    T item{};
    if (auto status = read_json(element, item); !status) return status;
    out.push_back(std::move(item));
  }
  return {};
}

template <class T>
Status read_json(const Json& value, std::optional<T>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  T item{};
  if (auto status = read_json(value, item); !status) return status;
  out = std::move(item);
  return {};
}

template <DeclaredRecord R>
Status read_json(const Json& value, R& out) {
  using namespace record_detail;
  constexpr std::size_t count = kFieldCount<R>;
  auto read_field = [&](std::size_t index, const Json& field_value) {
    return with_field<R>(index, [&](const auto& field) -> Status {
      return read_json(field_value, out.*(field.member));
    });
  };
  if (value.is_object()) {
    std::array<bool, count> seen{};
    for (auto it = value.begin(); it != value.end(); ++it) {
      const std::size_t index = field_index<R>(it.key());
      if (index == count) continue;
      seen[index] = true;
      if (auto status = read_field(index, it.value()); !status) return status;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (kRequired<R>[i] && !seen[i]) return std::unexpected(missing_field(kKeys<R>[i]));
    }
    return {};
  }
  if (value.is_array()) {
    const auto& elements = value.get_ref<const Json::array_t&>();
    for (std::size_t i = 0; i < count; ++i) {
      if (i < elements.size()) {
        if (auto status = read_field(i, elements[i]); !status) return status;
      } else if (kRequired<R>[i]) {
        return std::unexpected(invalid_length(
            elements.size(), record_length_expected(RecordSpec<R>::name, count)));
      }
    }
    if (elements.size() > count) {
      return std::unexpected(invalid_length(elements.size(), kExpectFewerElements));
    }
    return {};
  }
  return std::unexpected(invalid_type(describe_value(value), record_expected(RecordSpec<R>::name)));
}

template <class T>
Json to_value(const std::vector<T>& list) {
  Json out = Json::array();
  auto& elements = out.get_ref<Json::array_t&>();
  elements.reserve(list.size());
  for (const T& item : list) elements.push_back(to_value(item));
  return out;
}

template <DeclaredRecord R>
void put_members(Json& object, const R& record) {
  record_detail::for_each_field<R>([&](const auto& field) {
    const auto& member = record.*(field.member);
    if (field.written == Written::WhenSet && !is_set(member)) return;
    object[std::string(field.key)] = to_value(member);
  });
}

template <DeclaredRecord R>
Json to_value(const R& record) {
  Json out = Json::object();
  put_members(out, record);
  return out;
}

template <DeclaredRecord R>
Status read_members(std::span<const Member> members, R& out) {
  using namespace record_detail;
  constexpr std::size_t count = kFieldCount<R>;
  std::array<bool, count> seen{};
  // Plain members rather than a structured binding, which the lambda below could not capture
  // under every compiler the engine is built with.
  for (const Member& member : members) {
    const auto key = member.first;
    const auto* value = member.second;
    const std::size_t index = field_index<R>(key);
    if (index == count) continue;
    if (seen[index]) return std::unexpected(duplicate_field(kKeys<R>[index]));
    seen[index] = true;
    auto status = with_field<R>(index, [&](const auto& field) -> Status {
      return read_json(*value, out.*(field.member));
    });
    if (!status) return status;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (kRequired<R>[i] && !seen[i]) return std::unexpected(missing_field(kKeys<R>[i]));
  }
  return {};
}

}  // namespace quorvane::workspace
