// Reading the arguments of engine commands. A command's argument is the value under its key (a
// missing key, a null and any key of an argument value that is not an object all give a null),
// read with the workspace's JSON rules by the reader of its type; on failure the command answers
// "argument "{key}": {reason}". The keys themselves belong to the command table, which names
// each argument once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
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
// is refused with workspace::kTooDeep in place of its reader's reason.
inline constexpr std::size_t kMaxArgumentDepth = workspace::kMaxJsonDepth;

// Levels of arrays and objects in `value`: 0 for a scalar, 1 for a flat array or object.
// Iterative, so that it is safe on any value. Stops counting once `limit` is exceeded.
std::size_t json_depth(const Json& value, std::size_t limit);

// The value under `key` when `args` is an object holding it, else a null value. No copy.
const Json& argument_value(const Json& args, std::string_view key);

// "argument "{key}": {reason}".
std::string argument_error(std::string_view key, std::string_view reason);

// The error of argument `key` whose `value` its reader refused with `reason`: the reason, or the
// depth's text when the value is nested too deep.
std::string argument_failure(std::string_view key, const Json& value, std::string_view reason);

// The reader of each argument type.
template <class T>
Result<T> read_value(const Json& value);
template <>
Result<std::string> read_value(const Json& value);
template <>
Result<standard::MessageType> read_value(const Json& value);
template <>
Result<std::vector<standard::Tag>> read_value(const Json& value);
template <>
Result<std::uint32_t> read_value(const Json& value);
template <>
Result<std::uint64_t> read_value(const Json& value);
template <>
Result<bool> read_value(const Json& value);
template <>
Result<workspace::AccountHistory> read_value(const Json& value);
template <>
Result<std::vector<workspace::MessageTemplate>> read_value(const Json& value);
template <>
Result<workspace::Workspace> read_value(const Json& value);
template <>
Result<std::vector<workspace::Environment>> read_value(const Json& value);
template <>
Result<std::vector<workspace::Account>> read_value(const Json& value);
template <>
Result<std::vector<workspace::Parameter>> read_value(const Json& value);
template <>
Result<Selection> read_value(const Json& value);
template <>
Result<drafting::EditorContext> read_value(const Json& value);
// A map of texts.
template <>
Result<drafting::CurrentValues> read_value(const Json& value);

// The draft argument under `key`, with its error. Its line count is held to
// drafting::kMaxDraftLines before anything else of it is read, so an oversized draft costs no
// reading; the draft reader's own check of the same limit guards any other caller.
Result<drafting::Draft> read_draft_argument(std::string_view key, const Json& value);

// A count ("usize"): `row`, and `count` of regexSamples and batchDraft.
Result<std::uint64_t> read_count(const Json& value);

}  // namespace quorvane::api
