// The command records in JSON that no other module reads or writes: the selection of a
// generation run (read here), the arguments of an entry preview, and the answer writers of the
// commands (each a thin, named step from a record to its JSON value, objects sorted by key).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "drafting/batch.hpp"
#include "drafting/draft.hpp"
#include "drafting/generate.hpp"
#include "drafting/render.hpp"
#include "drafting/statement.hpp"
#include "standard/field_values.hpp"
#include "standard/types.hpp"
#include "workspace/json_value.hpp"
#include "workspace/model.hpp"

namespace quorvane::api {

// The selection of a generation run is the generator's own record; it is read here.
using drafting::Selection;

// The whole argument value of `renderEntry`.
struct EntryArgs {
  workspace::Workspace workspace;
  std::string environment;
  std::string user;
  std::string account;  // account key "BIC/number"
  std::string history;
  std::uint64_t id = 0;
  // Replaces the entry's own fields when present, even when empty.
  std::optional<standard::FieldMap> fields;
};

// Object form (every key optional; null means no restriction for the first four keys, while
// `statementsOnly` must be a boolean when present) or an array of the five values in order.
std::expected<Selection, std::string> selection_from_value(const nlohmann::json& value);

// Object form (`workspace` to `id` required, `fields` optional and null-able) or an array of at
// least six values in order. Values are read in ascending key order before an absent key is
// reported; errors are the JSON reader's texts without any prefix.
std::expected<EntryArgs, std::string> entry_args_from_value(const nlohmann::json& value);

// Answer writers.
nlohmann::json draft_result(const drafting::Draft& draft);
nlohmann::json rendered_result(const drafting::RenderedMessage& message);
nlohmann::json balances_result(std::span<const drafting::StatementRow> rows);
nlohmann::json strings_result(std::span<const std::string> texts);
nlohmann::json tags_result(std::span<const standard::Tag> tags);
nlohmann::json default_fields_result(const standard::FieldMap& fields);
nlohmann::json workspace_result(const workspace::Workspace& workspace);
nlohmann::json generated_result(const drafting::GenerateResult& result);
nlohmann::json batch_result(const drafting::BatchResult& result);

}  // namespace quorvane::api

// The records' JSON keys, declared to the generic record reader.
namespace quorvane::workspace {

template <>
struct RecordSpec<drafting::Selection> {
  using S = drafting::Selection;
  static constexpr std::string_view name = "Selection";
  static constexpr auto fields = std::tuple{
      FieldSpec<S, std::optional<std::string>>{"environment", &S::environment},
      FieldSpec<S, std::optional<std::string>>{"user", &S::user},
      FieldSpec<S, std::optional<std::vector<std::string>>>{"accounts", &S::accounts},
      FieldSpec<S, std::optional<std::vector<std::uint64_t>>>{"transactions", &S::transactions},
      FieldSpec<S, bool>{"statementsOnly", &S::statements_only}};
};

template <>
struct RecordSpec<api::EntryArgs> {
  static constexpr std::string_view name = "EntryArgs";
  static constexpr auto fields = std::tuple{
      FieldSpec<api::EntryArgs, Workspace>{"workspace", &api::EntryArgs::workspace,
                                           spec_detail::kRequired},
      FieldSpec<api::EntryArgs, std::string>{"environment", &api::EntryArgs::environment,
                                             spec_detail::kRequired},
      FieldSpec<api::EntryArgs, std::string>{"user", &api::EntryArgs::user,
                                             spec_detail::kRequired},
      FieldSpec<api::EntryArgs, std::string>{"account", &api::EntryArgs::account,
                                             spec_detail::kRequired},
      FieldSpec<api::EntryArgs, std::string>{"history", &api::EntryArgs::history,
                                             spec_detail::kRequired},
      FieldSpec<api::EntryArgs, std::uint64_t>{"id", &api::EntryArgs::id,
                                               spec_detail::kRequired},
      FieldSpec<api::EntryArgs, std::optional<FieldMap>>{"fields", &api::EntryArgs::fields}};
};

}  // namespace quorvane::workspace
