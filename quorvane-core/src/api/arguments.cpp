// The readers take the value by reference out of the argument object (a whole workspace is never
// copied just to be read); the command table prefixes their reasons with the key. The reasons
// themselves come from the workspace's JSON layer, so engine and host report the same texts.
//
// Nesting depth: the readers are typed, so they descend no deeper than the records themselves
// and refuse anything else where it stands; a value that reads successfully is as shallow as
// its record (keys a record does not know are skipped, never walked). Depth is therefore only
// measured when a value fails, to name an over-deep value as such. Measuring every value up
// front would walk the whole workspace once more on every call.
#include "api/arguments.hpp"

#include <limits>
#include <utility>

#include <fmt/format.h>

#include "api/value_forms.hpp"
#include "workspace/json_value.hpp"
#include "workspace/parameters.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::api {

std::size_t json_depth(const Json& value, std::size_t limit) {
  if (!value.is_structured()) return 0;
  // Depth-first walk over the containers only, with an explicit stack of (container, level).
  std::vector<std::pair<const Json*, std::size_t>> stack;
  stack.emplace_back(&value, 1);
  std::size_t deepest = 0;
  while (!stack.empty()) {
    const auto [node, level] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, level);
    if (deepest > limit) return deepest;
    for (const Json& child : *node) {
      if (child.is_structured()) stack.emplace_back(&child, level + 1);
    }
  }
  return deepest;
}

const Json& argument_value(const Json& args, std::string_view key) {
  static const Json null_value;
  if (!args.is_object()) return null_value;
  const auto found = args.find(key);
  return found == args.end() ? null_value : *found;
}

std::string argument_error(std::string_view key, std::string_view reason) {
  return fmt::format("argument \"{}\": {}", key, reason);
}

std::string argument_failure(std::string_view key, const Json& value, std::string_view reason) {
  // The argument object is one level itself.
  const bool too_deep = json_depth(value, kMaxArgumentDepth) + 1 > kMaxArgumentDepth;
  return argument_error(key, too_deep ? workspace::kTooDeep : reason);
}

template <>
Result<std::string> read_value(const Json& value) {
  return workspace::from_value<std::string>(value);
}

template <>
Result<standard::MessageType> read_value(const Json& value) {
  return workspace::from_value<standard::MessageType>(value);
}

template <>
Result<std::vector<standard::Tag>> read_value(const Json& value) {
  return workspace::from_value<std::vector<standard::Tag>>(value);
}

template <>
Result<std::uint32_t> read_value(const Json& value) {
  return workspace::from_value<std::uint32_t>(value);
}

template <>
Result<std::uint64_t> read_value(const Json& value) {
  return workspace::from_value<std::uint64_t>(value);
}

template <>
Result<bool> read_value(const Json& value) {
  return workspace::from_value<bool>(value);
}

template <>
Result<workspace::AccountHistory> read_value(const Json& value) {
  return workspace::account_history_from_value(value);
}

template <>
Result<std::vector<workspace::MessageTemplate>> read_value(const Json& value) {
  return workspace::templates_from_value(value);
}

template <>
Result<workspace::Workspace> read_value(const Json& value) {
  return workspace::workspace_from_value(value);
}

template <>
Result<std::vector<workspace::Environment>> read_value(const Json& value) {
  return workspace::environments_from_value(value);
}

template <>
Result<std::vector<workspace::Account>> read_value(const Json& value) {
  return workspace::accounts_from_value(value);
}

template <>
Result<std::vector<workspace::Parameter>> read_value(const Json& value) {
  return workspace::parameters_from_value(value);
}

template <>
Result<Selection> read_value(const Json& value) {
  return selection_from_value(value);
}

Result<drafting::Draft> read_draft_argument(std::string_view key, const Json& value) {
  const Json* lines = nullptr;
  if (value.is_object()) {
    if (const auto found = value.find("lines"); found != value.end()) lines = &*found;
  } else if (value.is_array() && value.size() > 2) {
    lines = &value[2];
  }
  // nlohmann keeps a parsed non-negative number as unsigned, one built in code as signed.
  if (lines != nullptr && lines->is_number_integer() &&
      (lines->is_number_unsigned() || lines->get<std::int64_t>() >= 0) &&
      lines->get<std::uint64_t>() > drafting::kMaxDraftLines) {
    return std::unexpected(
        argument_error(key, fmt::format("lines {} is more than {}", lines->get<std::uint64_t>(),
                                        drafting::kMaxDraftLines)));
  }
  auto draft = drafting::draft_from_value(value);
  if (!draft) return std::unexpected(argument_failure(key, value, draft.error()));
  return draft;
}

template <>
Result<drafting::EditorContext> read_value(const Json& value) {
  return drafting::editor_context_from_value(value);
}

template <>
Result<drafting::CurrentValues> read_value(const Json& value) {
  if (!value.is_object()) {
    return std::unexpected(
        workspace::invalid_type(workspace::describe_value(value), workspace::kExpectMap));
  }
  drafting::CurrentValues values;
  for (auto it = value.begin(); it != value.end(); ++it) {
    std::string text;
    if (auto status = workspace::read_json(it.value(), text); !status) {
      return std::unexpected(std::move(status.error()));
    }
    values.insert_or_assign(values.end(), it.key(), std::move(text));
  }
  return values;
}

Result<std::uint64_t> read_count(const Json& value) {
  return workspace::read_unsigned(value, std::numeric_limits<std::size_t>::max(),
                                  workspace::kExpectUsize);
}

Result<std::uint64_t> count_argument(std::string_view key, const Json& value) {
  auto read = read_count(value);
  if (!read) return std::unexpected(argument_failure(key, value, read.error()));
  return read;
}

}  // namespace quorvane::api
