// Every reader goes through `read_argument`, which takes the value by reference out of the
// argument object (a whole workspace is never copied just to be read) and prefixes the reader's
// own text with the key. The reasons themselves come from the workspace's JSON layer, so engine
// and host report the same texts.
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

namespace {

constexpr std::string_view kTooDeep = "recursion limit exceeded";

// Reads the value under `key` with `read`, which answers std::expected<T, std::string>.
template <class Read>
auto read_argument(const Json& args, std::string_view key, Read&& read)
    -> Result<typename decltype(read(std::declval<const Json&>()))::value_type> {
  const Json& value = argument_value(args, key);
  auto result = read(value);
  if (!result) {
    // The argument object is one level itself.
    const bool too_deep = json_depth(value, kMaxArgumentDepth) + 1 > kMaxArgumentDepth;
    return std::unexpected(argument_error(key, too_deep ? kTooDeep : result.error()));
  }
  return std::move(*result);
}

// A missing value gives none; anything else is read by `read`.
template <class Read>
auto read_optional_argument(const Json& args, std::string_view key, Read&& read)
    -> Result<std::optional<typename decltype(read(std::declval<const Json&>()))::value_type>> {
  using T = typename decltype(read(std::declval<const Json&>()))::value_type;
  return read_argument(args, key, [&](const Json& value) -> Result<std::optional<T>> {
    if (value.is_null()) return std::optional<T>();
    auto result = read(value);
    if (!result) return std::unexpected(std::move(result.error()));
    return std::optional<T>(std::move(*result));
  });
}

template <class T>
Result<T> read_typed(const Json& value) {
  return workspace::from_value<T>(value);
}

Result<std::uint64_t> read_count(const Json& value) {
  return workspace::read_unsigned(value, std::numeric_limits<std::size_t>::max(),
                                  workspace::kExpectUsize);
}

}  // namespace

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

Result<std::string> string_argument(const Json& args, std::string_view key) {
  return read_argument(args, key, read_typed<std::string>);
}

Result<std::optional<std::string>> optional_string_argument(const Json& args,
                                                            std::string_view key) {
  return read_optional_argument(args, key, read_typed<std::string>);
}

Result<standard::MessageType> argument_mt(const Json& args) {
  return read_argument(args, "mt", read_typed<standard::MessageType>);
}

Result<std::vector<standard::Tag>> argument_tags(const Json& args) {
  return read_argument(args, "tags", read_typed<std::vector<standard::Tag>>);
}

Result<workspace::AccountHistory> argument_history(const Json& args) {
  return read_argument(args, "history", workspace::account_history_from_value);
}

Result<std::vector<workspace::MessageTemplate>> argument_templates(const Json& args) {
  return read_argument(args, "templates", workspace::templates_from_value);
}

Result<workspace::Workspace> argument_workspace(const Json& args) {
  return read_argument(args, "workspace", workspace::workspace_from_value);
}

Result<std::vector<workspace::Environment>> argument_environments(const Json& args) {
  return read_argument(args, "environments", workspace::environments_from_value);
}

Result<std::vector<workspace::Account>> argument_accounts(const Json& args) {
  return read_argument(args, "accounts", workspace::accounts_from_value);
}

Result<Selection> argument_selection(const Json& args) {
  return read_argument(args, "selection", selection_from_value);
}

Result<drafting::Draft> argument_draft(const Json& args) {
  constexpr std::string_view key = "draft";
  const Json& value = argument_value(args, key);
  // The line count drives how many keys a render lists and evaluates, so it is checked before
  // anything else of the draft is looked at.
  const Json* lines = nullptr;
  if (value.is_object()) {
    if (const auto found = value.find("lines"); found != value.end()) lines = &*found;
  } else if (value.is_array() && value.size() > 2) {
    lines = &value[2];
  }
  // nlohmann keeps a parsed non-negative number as unsigned, one built in code as signed.
  if (lines != nullptr && lines->is_number_integer() &&
      (lines->is_number_unsigned() || lines->get<std::int64_t>() >= 0) &&
      lines->get<std::uint64_t>() > kMaxArgumentDraftLines) {
    return std::unexpected(argument_error(
        key, fmt::format("lines {} is more than {}", lines->get<std::uint64_t>(),
                         kMaxArgumentDraftLines)));
  }
  return read_argument(args, key, drafting::draft_from_value);
}

Result<drafting::EditorContext> argument_context(const Json& args) {
  return read_argument(args, "context", drafting::editor_context_from_value);
}

Result<std::vector<workspace::Parameter>> argument_parameters(const Json& args) {
  auto read = read_optional_argument(args, "parameters", workspace::parameters_from_value);
  if (!read) return std::unexpected(std::move(read.error()));
  return read->value_or(std::vector<workspace::Parameter>{});
}

Result<drafting::CurrentValues> argument_context_values(const Json& args) {
  auto read = read_optional_argument(args, "context", [](const Json& value)
                                                          -> Result<drafting::CurrentValues> {
    if (!value.is_object()) {
      return std::unexpected(workspace::invalid_type(workspace::describe_value(value),
                                                     workspace::kExpectMap));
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
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return read->value_or(drafting::CurrentValues{});
}

Result<std::optional<std::uint32_t>> argument_statement_start(const Json& args) {
  return read_optional_argument(args, "statementStart", read_typed<std::uint32_t>);
}

Result<std::optional<std::uint64_t>> optional_integer_argument(const Json& args,
                                                               std::string_view key) {
  return read_optional_argument(args, key, read_count);
}

Result<std::optional<std::uint64_t>> argument_seed(const Json& args) {
  return read_optional_argument(args, "seed", read_typed<std::uint64_t>);
}

Result<std::optional<bool>> argument_trailer(const Json& args) {
  return read_optional_argument(args, "trailer", read_typed<bool>);
}

Result<std::uint64_t> argument_count(const Json& args) {
  return read_argument(args, "count", read_count);
}

}  // namespace quorvane::api
