// Rendering one account-history entry as seen from one account of one user of one environment:
// the entry's template fields evaluated with a seed that belongs to the entry and the account
// (so a statement repeats the random references of the confirmations it reports), the values
// that follow from the history written over them, and the message assembled, validated and
// written as FIN. The entry preview and the generation of a workspace selection both use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "drafting/builtins.hpp"
#include "drafting/params.hpp"
#include "drafting/render.hpp"
#include "drafting/statement.hpp"
#include "standard/field_values.hpp"
#include "standard/types.hpp"
#include "support/budget.hpp"
#include "support/decimal.hpp"
#include "workspace/model.hpp"

namespace quorvane::drafting {

// What a caller prepares once per account history (and currency) and keeps for a whole run.
// Everything is borrowed and must outlive the context; nothing in it is changed by a render.
// Build it with history_context_new, which indexes the rows and entries by id.
struct HistoryContext {
  const workspace::Workspace* workspace =
      nullptr;  // templates; settings seed, padSequence, trailer
  const workspace::AccountHistory* history = nullptr;
  std::span<const StatementRow> rows;  // compute_statement of the history for the account
  ParameterSet* parameters = nullptr;  // the run's set; a render never advances it; may be null
  // Id -> the first row with that id in row order.
  std::unordered_map<std::uint64_t, const StatementRow*> row_by_id;
  // Id -> the first entry with that id, days in stored order, entries in order.
  std::unordered_map<std::uint64_t, const workspace::Transaction*> entry_by_id;
  // Compiled pattern generators kept by the caller across the renders of a run; a generator
  // depends only on its pattern text, so sharing it changes no value. Null: each render
  // compiles its own.
  decltype(EvalContext::generators)* generators = nullptr;
  // The command's budget, charged with the text of every render; may be null. Once it is spent
  // a render fails with its error text, which only the budget tells from a render's own failure.
  support::OutputBudget* budget = nullptr;
};

HistoryContext history_context_new(const workspace::Workspace& workspace,
                                   const workspace::AccountHistory& history,
                                   std::span<const StatementRow> rows, ParameterSet* parameters);

// The entry's own seed: SipHash-1-3 (zero key) of the settings seed, the environment, user and
// account key ("BIC/number") and the entry id. Unchanged as long as these are.
std::uint64_t entry_seed(std::uint64_t settings_seed, const AccountContext& account,
                         std::uint64_t entry_id);

// The entry's template fields evaluated from `fields` with the entry's seed and built-in values
// (its row's date and opening date). Fails with "entry {} is not in the history",
// "template \"{}\" does not exist", or the budget's error text once the history's budget is
// spent.
std::expected<FieldEvaluation, std::string> evaluate_entry_template(
    const HistoryContext& history, const AccountContext& account,
    const workspace::Transaction& entry, const standard::FieldMap& fields);

// The whole render of `entry` from `fields` (its own, or the editor's replacements; reported
// entries always use their stored fields). Fails with the texts of evaluate_entry_template, the
// first problem of the entry's row, "reported entry {} is not in the history", or the budget's
// error text once the text produced takes the history's budget past its bound. `computed` is
// always empty; `errors` holds the entry's own field errors, and a history value that cannot be
// formed (a sum beyond the decimal range, a date beyond the calendar) as an error of its key.
std::expected<RenderedMessage, std::string> render_entry_fields(const HistoryContext& history,
                                                                const AccountContext& account,
                                                                const workspace::Transaction& entry,
                                                                const standard::FieldMap& fields);

}  // namespace quorvane::drafting
