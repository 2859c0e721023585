// Rendering a draft: every field key of the message evaluated in one fixed order with one
// evaluation context (so a seed reproduces the message), the balances, totals and floor limits
// completed from the opening balance and the statement lines when the draft asks for it, and the
// message assembled, validated and written as FIN. A render never fails: a field whose expression
// fails keeps its error beside the message it leaves incomplete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drafting/builtins.hpp"
#include "drafting/draft.hpp"
#include "drafting/eval.hpp"
#include "standard/field_values.hpp"
#include "standard/fin.hpp"
#include "standard/issues.hpp"
#include "standard/network_rules.hpp"
#include "standard/types.hpp"
#include "support/budget.hpp"
#include "support/decimal.hpp"
#include "workspace/model.hpp"

namespace quorvane::drafting {

// Field key -> display text of the error that kept the key from a value.
using FieldErrors = std::map<std::string, std::string>;

// One block-4 field of a rendered message as validation reads it: its tag and occurrence (none
// for a field the type does not know; a statement line's 86 is the 61+86 of that line) and
// where it stands in the FIN text. A value line that looks like a field of its own is still this
// field's line, which reading the FIN text again could not tell.
struct RenderedField {
  std::optional<standard::TagOccurrence> place;
  standard::FinFieldSpan span;

  bool operator==(const RenderedField&) const = default;
};

// The answer of a render.
struct RenderedMessage {
  std::string fin;               // FIN block form, CR LF line ends
  standard::FieldValues values;  // every key that has a value, header keys included
  FieldErrors errors;
  std::vector<standard::Issue> issues;  // validation of the composed message, sorted
  // Keys the automatic balances set, in the order set; the editor locks them.
  std::vector<std::string> computed;
  std::vector<RenderedField> fields;  // block 4 in field order

  bool operator==(const RenderedMessage&) const = default;
};

// Validates the composed `message` of type `mt` and writes it into `out`: its findings, its FIN
// text and its block-4 fields.
void finish_render(const standard::FinMessage& message, standard::MessageType mt,
                   RenderedMessage& out);

// The values and errors of an evaluation of field keys.
struct FieldEvaluation {
  standard::FieldValues values;
  FieldErrors errors;
};

// The field keys of a message in evaluation order: the 14 header keys, then for each tag in
// structure order (first appearance only) and each of its occurrences the tag's component keys
// and its "_Raw" key, "#n" appended for occurrence n >= 1. 61 and 61+86 occur `lines` times, 34F
// and 65 as often as they stand in `tags`, every other tag once. This order fixes which random
// value each field receives.
std::vector<std::string> list_tag_subfields(standard::MessageType mt,
                                            std::span<const standard::Tag> tags, std::size_t lines);

// Each key of `keys` in order: its own field, or, for a key with "#" that has no field of its
// own, the field of the key before the "#" (never for a "_Raw" key: a later occurrence must not
// repeat the verbatim value of the first). A non-empty expression is evaluated (its failure is
// the key's error), else a non-empty text is taken as typed; an empty field gives nothing.
// Fails, with the budget's error text, only once the context's budget is spent.
std::expected<FieldEvaluation, std::string> evaluate_field_values(const standard::FieldMap& fields,
                                                                  std::span<const std::string> keys,
                                                                  EvalContext& context);

// Renders `draft` with a context whose current values are already the draft's built-in values.
// An amount component that a new draft's random amount (kRandomAmount) fills takes the minor
// units of its currency, so that a new message validates and adds up in any currency. A sum
// beyond the decimal range leaves its key without a value and records the error "amount out of
// range" under it. Fails, with the budget's error text, only once the context's budget is spent.
std::expected<RenderedMessage, std::string> render_draft(const Draft& draft, EvalContext& context,
                                                         bool trailer);

// The editor's render: a parameter set over `parameters` moved to `row` (a stopping parameter
// that ran out shows its error in the fields that use it), a context seeded from `seed` with the
// draft's built-in values from `editor`, then render_draft. The text produced is charged to
// `budget` when there is one (see EvalContext::budget), and fails once it passes the bound.
std::expected<RenderedMessage, std::string> render_draft_command(
    const Draft& draft, const EditorContext& editor,
    std::span<const workspace::Parameter> parameters, std::uint64_t row, std::uint64_t seed,
    bool trailer, support::OutputBudget* budget = nullptr);

}  // namespace quorvane::drafting
