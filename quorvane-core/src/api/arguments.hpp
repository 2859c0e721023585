// Reading the arguments of commands, engine and host alike. A command's argument is the value
// under its key (a missing key, a null and any key of an argument value that is not an object all
// give a null), read by the reader its declaration names. The engine commands' readers read with
// the workspace's JSON rules and answer "argument "{key}": {reason}"; the host commands' readers
// keep texts of their own (host_commands.cpp). The keys themselves belong to the command tables,
// which name each argument once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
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

// ---- How a command declares its arguments ------------------------------------------------------

enum class Presence : std::uint8_t { Required, Optional };

template <class T>
struct OptionalOf {
  using type = T;
  static constexpr bool optional = false;
};
template <class T>
struct OptionalOf<std::optional<T>> {
  using type = T;
  static constexpr bool optional = true;
};

// The type an argument's reader reads: an optional member is read as what it holds.
template <class M>
using ReadType = typename OptionalOf<M>::type;

// The common reader of an argument: its type's value reader, the reason prefixed with the key.
template <class T>
Result<T> typed_argument(std::string_view key, const Json& value) {
  auto read = read_value<T>(value);
  if (!read) return std::unexpected(argument_failure(key, value, read.error()));
  return read;
}

// The count reader of an argument, its reason prefixed with the key.
Result<std::uint64_t> count_argument(std::string_view key, const Json& value);

// One argument: its key, its member in the command's argument record and its reader. An optional
// argument (every std::optional member, and those marked so) that is missing or null leaves its
// member as the record was made; a required one is read even then, and refused by its reader.
template <class Args, class M>
struct Argument {
  std::string_view key;
  M Args::*member;
  Presence presence = OptionalOf<M>::optional ? Presence::Optional : Presence::Required;
  Result<ReadType<M>> (*read)(std::string_view key,
                              const Json& value) = typed_argument<ReadType<M>>;
};

template <class Args, class M>
bool read_argument(const Json& args, const Argument<Args, M>& argument, Args& out,
                   std::optional<std::string>& error) {
  const Json& value = argument_value(args, argument.key);
  if (argument.presence == Presence::Optional && value.is_null()) return true;
  auto read = argument.read(argument.key, value);
  if (!read) {
    error = std::move(read.error());
    return false;
  }
  out.*argument.member = std::move(*read);
  return true;
}

// The record of a command from its parsed request, argument by argument in declared order; the
// first argument that cannot be read gives the error.
template <class Args, const auto& arguments>
Result<Args> read_arguments(const Json& args) {
  Args out{};
  std::optional<std::string> error;
  std::apply([&](const auto&... argument) { (read_argument(args, argument, out, error) && ...); },
             arguments);
  if (error) return std::unexpected(std::move(*error));
  return out;
}

}  // namespace quorvane::api
