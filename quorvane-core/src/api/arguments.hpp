// Reading one named argument of an engine command: the value under its key (a missing key, a
// null and any key of an argument value that is not an object all count as missing), read with
// the workspace's JSON rules, and on failure the text "argument "{key}": {reason}". Optional
// arguments answer none for a missing value; the command applies its own default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/records.hpp"
#include "drafting/builtins.hpp"
#include "drafting/draft.hpp"
#include "drafting/eval.hpp"
#include "standard/types.hpp"
#include "workspace/json_text.hpp"
#include "workspace/model.hpp"

namespace quorvane::api {

using Json = nlohmann::json;

template <class T>
using Result = std::expected<T, std::string>;

// An argument value nested deeper than this (counting the argument object itself as one level)
// is refused with "recursion limit exceeded" in place of its reader's reason.
inline constexpr std::size_t kMaxArgumentDepth = workspace::kMaxJsonDepth;

// Levels of arrays and objects in `value`: 0 for a scalar, 1 for a flat array or object.
// Iterative, so that it is safe on any value. Stops counting once `limit` is exceeded.
std::size_t json_depth(const Json& value, std::size_t limit);

// The value under `key` when `args` is an object holding it, else a null value. No copy.
const Json& argument_value(const Json& args, std::string_view key);

// "argument "{key}": {reason}".
std::string argument_error(std::string_view key, std::string_view reason);

// Required texts: `text`, `pattern`, `expr`, `path`.
Result<std::string> string_argument(const Json& args, std::string_view key);
// Optional texts: `currency`, `template`, `prefix`.
Result<std::optional<std::string>> optional_string_argument(const Json& args,
                                                            std::string_view key);

Result<standard::MessageType> argument_mt(const Json& args);
Result<std::vector<standard::Tag>> argument_tags(const Json& args);
Result<workspace::AccountHistory> argument_history(const Json& args);
Result<std::vector<workspace::MessageTemplate>> argument_templates(const Json& args);
Result<workspace::Workspace> argument_workspace(const Json& args);
Result<std::vector<workspace::Environment>> argument_environments(const Json& args);
Result<std::vector<workspace::Account>> argument_accounts(const Json& args);
// Statement lines beyond this make a draft too large to send or show; such a draft is refused
// before it is read.
inline constexpr std::uint64_t kMaxArgumentDraftLines = 10'000;

Result<Selection> argument_selection(const Json& args);
Result<drafting::Draft> argument_draft(const Json& args);
Result<drafting::EditorContext> argument_context(const Json& args);
// `parameters`: empty when missing.
Result<std::vector<workspace::Parameter>> argument_parameters(const Json& args);
// `context` of `evaluate`: a map of texts; empty when missing.
Result<drafting::CurrentValues> argument_context_values(const Json& args);
// `statementStart`: unsigned 32-bit.
Result<std::optional<std::uint32_t>> argument_statement_start(const Json& args);
// `row`, and `count` of regexSamples: a count ("usize").
Result<std::optional<std::uint64_t>> optional_integer_argument(const Json& args,
                                                               std::string_view key);
// `seed`: unsigned 64-bit.
Result<std::optional<std::uint64_t>> argument_seed(const Json& args);
// `trailer`: a boolean.
Result<std::optional<bool>> argument_trailer(const Json& args);
// `count` of batchDraft: a required count ("usize").
Result<std::uint64_t> argument_count(const Json& args);

}  // namespace quorvane::api
