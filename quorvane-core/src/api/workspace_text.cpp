// One generic writer over the record declarations, as the value form has: a record's keys go out
// in byte order (the value form's objects sort them), members that are left out when unset are
// left out here too, and each field type is written as its value form's to_value writes it.
#include "api/workspace_text.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include "standard/message_types.hpp"
#include "support/date.hpp"
#include "workspace/json_value.hpp"
#include "workspace/parameters.hpp"

namespace quorvane::api {
namespace {

using namespace workspace;

void write_field(JsonWriter& out, const std::string& text) { out.string(text); }
void write_field(JsonWriter& out, bool value) { out.boolean(value); }
void write_field(JsonWriter& out, std::uint32_t value) { out.unsigned_number(value); }
void write_field(JsonWriter& out, std::uint64_t value) { out.unsigned_number(value); }
void write_field(JsonWriter& out, const Decimal& value) { out.string(value.to_string()); }
void write_field(JsonWriter& out, std::chrono::year_month_day date) {
  out.string(support::format_iso_date(date));
}
void write_field(JsonWriter& out, MessageType type) {
  out.string(standard::message_type_name(type));
}
void write_field(JsonWriter& out, Tag tag) { out.string(standard::tag_name(tag)); }
void write_field(JsonWriter& out, const FieldMap& fields);
void write_field(JsonWriter& out, const Parameter& parameter);
template <class T>
void write_field(JsonWriter& out, const std::vector<T>& list);
template <DeclaredRecord R>
void write_field(JsonWriter& out, const R& record);

// The record's field positions with their keys in byte order.
template <class R>
constexpr auto kKeyOrder = [] {
  constexpr auto& keys = record_detail::kKeys<R>;
  std::array<std::size_t, keys.size()> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return order;
}();

template <DeclaredRecord R>
void write_field(JsonWriter& out, const R& record) {
  out.begin_object();
  for (const std::size_t index : kKeyOrder<R>) {
    record_detail::with_field<R>(index, [&](const auto& field) {
      const auto& member = record.*(field.member);
      if (field.written == Written::WhenSet && !is_set(member)) return false;
      out.plain_key(field.key);
      write_field(out, member);
      return true;
    });
  }
  out.end_object();
}

template <class T>
void write_field(JsonWriter& out, const std::vector<T>& list) {
  out.begin_array();
  for (const T& item : list) write_field(out, item);
  out.end_array();
}

void write_field(JsonWriter& out, const FieldMap& fields) {
  // The map's own order is byte order, the value form's.
  out.begin_object();
  for (const auto& [key, field] : fields) {
    out.key(key);
    write_field(out, field);
  }
  out.end_object();
}

// A value of the value form, for the few records whose keys are not one declaration's.
void write_value(JsonWriter& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object:
      out.begin_object();
      for (const auto& [key, item] : value.items()) {
        out.key(key);
        write_value(out, item);
      }
      out.end_object();
      return;
    case Json::value_t::array:
      out.begin_array();
      for (const Json& item : value) write_value(out, item);
      out.end_array();
      return;
    case Json::value_t::string:
      out.string(value.get_ref<const std::string&>());
      return;
    case Json::value_t::boolean:
      out.boolean(value.get<bool>());
      return;
    case Json::value_t::number_unsigned:
      out.unsigned_number(value.get<std::uint64_t>());
      return;
    case Json::value_t::number_integer:
      out.signed_number(value.get<std::int64_t>());
      return;
    default:
      // No workspace value holds anything else (a float, a binary); null stands for it.
      out.null();
      return;
  }
}

// A parameter merges its name and type with its kind's keys in one object: a workspace holds a
// handful, so its value form is written as it stands.
void write_field(JsonWriter& out, const Parameter& parameter) {
  write_value(out, to_value(parameter));
}

}  // namespace

void write_workspace(JsonWriter& out, const Workspace& workspace) { write_field(out, workspace); }

}  // namespace quorvane::api
