// Reading and writing parameters. The object is flat, so its keys are read in two steps: `name`
// directly, every other member set aside in the order met; then `type` picks the kind, whose keys
// are read from the members set aside. A file's positions for kind errors are therefore the
// closing brace of the parameter object, where the kind is read.
#include "workspace/parameters.hpp"

#include <utility>
#include <variant>

namespace quorvane::workspace {

namespace {

// Both read forms and both write forms use these two key spellings: `name` is read apart from the
// kind's keys, and `type` picks the variant alternative.
constexpr std::string_view kNameKey = "name";
constexpr std::string_view kTypeKey = "type";

template <std::size_t I = 0>
Status read_kind_members(std::size_t kind, std::span<const Member> members, ParameterKind& out) {
  if constexpr (I < std::variant_size_v<ParameterKind>) {
    if (kind != I) return read_kind_members<I + 1>(kind, members, out);
    std::variant_alternative_t<I, ParameterKind> record;
    if (auto status = read_members(members, record); !status) return status;
    out = std::move(record);
    return {};
  } else {
    return {};
  }
}

// Reads the kind from the members other than `name`, in the order met.
Status read_kind(std::span<const Member> members, ParameterKind& out) {
  // `type` is checked as soon as it is met: a second `type` fails even with the same value, and a
  // non-string or unknown name fails before later members are looked at. Every other member goes
  // to `rest` unchanged and in order, so the kind reader sees the same sequence as the object.
  std::optional<std::size_t> kind;
  std::vector<Member> rest;
  rest.reserve(members.size());
  for (const Member& member : members) {
    if (member.first != kTypeKey) {
      rest.push_back(member);
      continue;
    }
    if (kind) return std::unexpected(duplicate_field(kTypeKey));
    const Json& value = *member.second;
    if (!value.is_string()) {
      return std::unexpected(invalid_type(describe_value(value), kExpectVariantIdentifier));
    }
    const auto& name = value.get_ref<const std::string&>();
    kind = parameter_kind_id(name);
    if (!kind) return std::unexpected(unknown_variant(name, kParameterKindNames));
  }
  // A missing `type` can be known only after the whole member list has been scanned.
  if (!kind) return std::unexpected(missing_field(kTypeKey));
  return read_kind_members(*kind, rest, out);
}

}  // namespace

// Exact, case-sensitive match; the index equals the alternative's position in ParameterKind, e.g.
// "date" gives 2, which read_kind_members uses as I.
std::optional<std::size_t> parameter_kind_id(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kParameterKindNames); ++i) {
    if (kParameterKindNames[i] == name) return i;
  }
  return std::nullopt;
}

// `name` is read at once, so its type error comes before any kind error, and a missing name is
// reported before a missing or bad `type`. The set-aside members point into `value`, which
// outlives the read_kind call.
Status read_json(const Json& value, Parameter& out) {
  if (!value.is_object()) {
    return std::unexpected(invalid_type(describe_value(value), kExpectParameter));
  }
  std::vector<Member> rest;
  bool has_name = false;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.key() == kNameKey) {
      if (auto status = read_json(it.value(), out.name); !status) return status;
      has_name = true;
    } else {
      rest.emplace_back(it.key(), &it.value());
    }
  }
  if (!has_name) return std::unexpected(missing_field(kNameKey));
  return read_kind(rest, out.kind);
}

std::expected<std::vector<Parameter>, std::string> parameters_from_value(const Json& value) {
  return from_value<std::vector<Parameter>>(value);
}

Json to_value(const Parameter& parameter) {
  Json out = Json::object();
  out[std::string(kNameKey)] = parameter.name;
  out[std::string(kTypeKey)] = std::string(parameter_kind_name(parameter.kind));
  std::visit([&](const auto& kind) { put_members(out, kind); }, parameter.kind);
  return out;
}

void parameters_to_value(Json& object, std::span<const Parameter> parameters) {
  Json list = Json::array();
  for (const Parameter& parameter : parameters) list.push_back(to_value(parameter));
  object["parameters"] = std::move(list);
}

Read<void> read_text(JsonTextReader& in, Parameter& out) {
  const auto c = in.peek_ws();
  if (!c) return in.fail_peek("EOF while parsing a value");
  if (*c != '{') return in.peek_invalid_type(kExpectParameter);
  if (!in.enter()) return stopped();
  in.eat();
  // The members set aside keep their text order; keys may repeat.
  std::vector<std::pair<std::string, Json>> rest;
  bool has_name = false;
  Read<void> complete;
  bool first = true;
  for (;;) {
    const auto next = in.next_key(first);
    if (!next) return stopped();
    if (!*next) break;
    const std::string_view key = **next;
    if (key == kNameKey) {
      // A second `name` records the error and leaves the loop without reading its value; the
      // object is then closed after the error below.
      if (has_name) {
        complete = in.fail_custom(duplicate_field(kNameKey));
        break;
      }
      has_name = true;
      if (!in.parse_colon() || !read_text(in, out.name)) return stopped();
      continue;
    }
    // The key's text is only valid until the value reads a string.
    std::string name(key);
    if (!in.parse_colon()) return stopped();
    // Each other value is parsed into a generic Json so read_kind can read it once `type` is
    // known, wherever `type` stands in the object.
    auto value = in.parse_value();
    if (!value) return stopped();
    rest.emplace_back(std::move(name), std::move(*value));
  }
  in.leave();
  // Only when nothing failed yet, so a duplicate `name` is reported instead of a missing one.
  if (complete && !has_name) complete = in.fail_custom(missing_field(kNameKey));
  if (complete) {
    std::vector<Member> members;
    members.reserve(rest.size());
    // `rest` is not changed after this point, so these pointers stay valid through read_kind.
    for (const auto& [key, value] : rest) members.emplace_back(key, &value);
    if (auto status = read_kind(members, out.kind); !status) {
      complete = in.fail_custom(std::move(status.error()));
    }
  }
  // Any recorded error is returned only after close_after_error has consumed through the closing
  // brace and fix_position has run.
  if (!complete) {
    in.close_after_error('}');
    in.fix_position();
    return complete;
  }
  return in.end_map();
}

void write_parameter_type_entry(PrettyWriter& out, const ParameterKind& kind) {
  out.key(kTypeKey);
  out.string(parameter_kind_name(kind));
}

void write_pretty(PrettyWriter& out, const Parameter& parameter) {
  out.begin_object();
  out.key(kNameKey);
  out.string(parameter.name);
  write_parameter_type_entry(out, parameter.kind);
  std::visit([&](const auto& kind) { write_pretty_members(out, kind); }, parameter.kind);
  out.end_object();
}

// Fixed overhead for the `name` and `type` members one level deeper, the bound of the name text
// and a constant 16 for the type value, then the kind's own members at the same level. At level 0:
// member is 10 and size is 4 + 20 + 4 + 4 + 16 = 48 plus the name's bound.
std::size_t pretty_size_bound(const Parameter& parameter, std::size_t level) {
  const std::size_t member = 8 + 2 * (level + 1);
  std::size_t size = 4 + 2 * level + 2 * member + kNameKey.size() + kTypeKey.size() +
                     pretty_size_bound(parameter.name, level + 1) + 16;
  std::visit([&](const auto& kind) { size += pretty_size_bound(kind, level); }, parameter.kind);
  return size;
}

}  // namespace quorvane::workspace
