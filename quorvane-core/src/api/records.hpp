// The command records in JSON that no other module reads or writes: the selection of a
// generation run (read here), the arguments of an entry preview, and the JSON keys of the draft
// and the editor context, which the generic record reader and writer go by.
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
#include "workspace/json_text.hpp"
#include "workspace/json_value.hpp"
#include "workspace/model.hpp"

namespace quorvane::api {

// The selection of a generation run is the generator's own record; it is read here.
using drafting::Selection;

// The whole argument value of `renderEntry`; the preview reads it with the entries' field maps
// left unread until it knows which it needs.
template <class Fields>
struct BasicEntryArgs {
  workspace::BasicWorkspace<Fields> workspace;
  std::string environment;
  std::string user;
  std::string account;  // account key "BIC/number"
  std::string history;
  std::uint64_t id = 0;
  // Replaces the entry's own fields when present, even when empty.
  std::optional<standard::FieldMap> fields;
};
using EntryArgs = BasicEntryArgs<standard::FieldMap>;

// Object form (every key optional; null means no restriction for the first four keys, while
// `statementsOnly` must be a boolean when present) or an array of the five values in order.
std::expected<Selection, std::string> selection_from_value(const nlohmann::json& value);


}  // namespace quorvane::api

namespace quorvane::drafting {

// A draft's statement-line count: a count ("usize") of at most kMaxDraftLines, refused beyond
// it as "at most {kMaxDraftLines} statement lines".
workspace::Status read_json(const workspace::Json& value, StatementLines& out);
workspace::Read<void> read_text(workspace::JsonTextReader& in, StatementLines& out);
// The count as a number.
workspace::Json to_value(StatementLines lines);

}  // namespace quorvane::drafting

// The records' JSON keys, declared to the generic record reader.
namespace quorvane::workspace {

// `mt`, `tags` and `fields` required; `lines` 0, `template` empty and `autoBalance` false when
// absent (null fails). Every key is written.
template <>
struct RecordSpec<drafting::Draft> {
  using D = drafting::Draft;
  static constexpr std::string_view name = "Draft";
  static constexpr auto fields =
      std::tuple{FieldSpec<D, MessageType>{"mt", &D::mt, spec_detail::kRequired},
                 FieldSpec<D, std::vector<Tag>>{"tags", &D::tags, spec_detail::kRequired},
                 FieldSpec<D, drafting::StatementLines>{"lines", &D::lines},
                 FieldSpec<D, FieldMap>{"fields", &D::fields, spec_detail::kRequired},
                 FieldSpec<D, std::string>{"template", &D::template_name},
                 FieldSpec<D, bool>{"autoBalance", &D::auto_balance}};
};

template <>
struct RecordSpec<drafting::EditorContext> {
  using C = drafting::EditorContext;
  static constexpr std::string_view name = "EditorContext";
  static constexpr auto fields = std::tuple{
      FieldSpec<C, std::chrono::year_month_day>{"date", &C::date, spec_detail::kRequired},
      FieldSpec<C, std::string>{"accountNumber", &C::account_number, spec_detail::kRequired},
      FieldSpec<C, std::string>{"bic", &C::bic, spec_detail::kRequired},
      FieldSpec<C, std::string>{"receiverBic", &C::receiver_bic, spec_detail::kRequired},
      FieldSpec<C, std::string>{"currency", &C::currency, spec_detail::kRequired}};
};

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

template <class Fields>
struct RecordSpec<api::BasicEntryArgs<Fields>> {
  using A = api::BasicEntryArgs<Fields>;
  static constexpr std::string_view name = "EntryArgs";
  static constexpr auto fields = std::tuple{
      FieldSpec<A, BasicWorkspace<Fields>>{"workspace", &A::workspace, spec_detail::kRequired},
      FieldSpec<A, std::string>{"environment", &A::environment, spec_detail::kRequired},
      FieldSpec<A, std::string>{"user", &A::user, spec_detail::kRequired},
      FieldSpec<A, std::string>{"account", &A::account, spec_detail::kRequired},
      FieldSpec<A, std::string>{"history", &A::history, spec_detail::kRequired},
      FieldSpec<A, std::uint64_t>{"id", &A::id, spec_detail::kRequired},
      FieldSpec<A, std::optional<FieldMap>>{"fields", &A::fields}};
};

}  // namespace quorvane::workspace
