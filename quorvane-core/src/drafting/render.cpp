// Draft rendering. The field key list is built from tables made once (the component keys of every
// tag, standard/components.hpp), because it is listed on every render and every history entry. The
// completion reads the values as they stand when it reaches each step, so a balance worked out
// earlier in the completion is what a later step sees.
#include "drafting/render.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "drafting/assemble.hpp"
#include "drafting/completion.hpp"
#include "drafting/params.hpp"
#include "standard/amount.hpp"
#include "standard/components.hpp"
#include "standard/datefmt.hpp"
#include "standard/fin.hpp"
#include "standard/message_types.hpp"
#include "standard/spec.hpp"
#include "standard/validate.hpp"
#include "support/date.hpp"

namespace quorvane::drafting {

namespace {

using standard::FieldValues;
using standard::MessageType;
using standard::Role;
using standard::Tag;
using support::Decimal;

std::size_t tag_index(Tag tag) { return static_cast<std::size_t>(tag); }

bool holds(std::span<const Tag> tags, Tag tag) {
  return std::ranges::find(tags, tag) != tags.end();
}

std::size_t count_of(std::span<const Tag> tags, Tag tag) {
  return static_cast<std::size_t>(std::ranges::count(tags, tag));
}

const std::string* find_value(const FieldValues& values, const std::string& key) {
  const auto found = values.find(key);
  return found == values.end() ? nullptr : &found->second;
}

// The opening balance's tag, when the tags hold one.
std::optional<Tag> opening_tag(std::span<const Tag> tags) {
  if (holds(tags, Tag::T60F)) return Tag::T60F;
  if (holds(tags, Tag::T60M)) return Tag::T60M;
  return std::nullopt;
}

// The currency of a statement's lines and totals: the opening balance's, else the first floor
// limit's; a text that is not three bytes long counts as none, and none gives "GBP".
std::string statement_currency(std::span<const Tag> tags, const FieldValues& values) {
  const std::string* candidate = nullptr;
  if (const std::optional<Tag> opening = opening_tag(tags)) {
    candidate = find_value(values, std::string(standard::component_key(*opening, Role::Currency)));
  }
  if (candidate == nullptr) {
    candidate = find_value(values, std::string(standard::component_key(Tag::T34F, Role::Currency)));
  }
  return candidate != nullptr && candidate->size() == 3 ? *candidate : "GBP";
}

// The field that gives a key its value: its own, else, for a later occurrence, the first
// occurrence's (the fallback lets later occurrences share the first one's defaults; a verbatim
// value belongs to its own occurrence only).
const standard::DataField* field_for_key(const standard::FieldMap& fields, const std::string& key) {
  auto found = fields.find(key);
  if (found == fields.end()) {
    const std::size_t hash = key.find('#');
    if (hash != std::string::npos) {
      const std::string_view base = std::string_view(key).substr(0, hash);
      if (!base.ends_with("_Raw")) found = fields.find(std::string(base));
    }
  }
  return found == fields.end() ? nullptr : &found->second;
}

// The tags whose amount a new draft fills with its random amount; each amount is in the currency
// of its own field, a statement line's (which has none) in the statement's currency.
constexpr Tag kAmountTags[] = {Tag::T32A, Tag::T60F, Tag::T60M, Tag::T62F, Tag::T62M,
                               Tag::T64,  Tag::T65,  Tag::T90D, Tag::T90C, Tag::T61};

// The random amount with the minor units of a currency: "," alone for none.
std::string random_amount_in(unsigned minor_units) {
  if (minor_units == 0) return "<!RegEx>[1-9][0-9]{2,5},";
  return fmt::format("<!RegEx>[1-9][0-9]{{2,5}},[0-9]{{{}}}", minor_units);
}

// The random amount of a new draft has two decimals, which a currency with other minor units
// refuses (JPY) or which do not look like its amounts (BHD): such an amount is drawn again in
// its currency's minor units, after every other field has drawn its value, so the other random
// values of a seed stay what they were. An amount the user typed or linked is left as it is.
void draw_default_amounts_in_their_currency(const Draft& draft, FieldValues& values,
                                            EvalContext& context) {
  for (const Tag tag : kAmountTags) {
    const std::string_view amount_key = standard::component_key(tag, Role::Amount);
    const std::string_view currency_key = standard::component_key(tag, Role::Currency);
    const bool statement_line = currency_key.empty();
    const std::size_t occurrences = statement_line
                                        ? (holds(draft.tags, Tag::T61) ? draft.lines.count : 0)
                                        : count_of(draft.tags, tag);
    if (occurrences == 0) continue;
    // Every statement line is in the one currency, so a statement in a currency of two
    // decimals does not look at its lines at all.
    const std::string line_currency = statement_line ? statement_currency(draft.tags, values) : "";
    if (statement_line && standard::minor_units(line_currency) == 2) continue;
    for (std::size_t n = 0; n < occurrences; ++n) {
      const auto occurrence = static_cast<unsigned>(n);
      std::string key = standard::occurrence_key(amount_key, occurrence);
      const standard::DataField* field = field_for_key(draft.fields, key);
      if (field == nullptr || field->expr != kRandomAmount || !values.contains(key)) continue;
      std::string_view currency = line_currency;
      if (!statement_line) {
        const std::string* own =
            find_value(values, standard::occurrence_key(currency_key, occurrence));
        currency = own != nullptr ? std::string_view(*own) : std::string_view();
      }
      const unsigned minor_units = standard::minor_units(currency);
      if (minor_units == 2) continue;
      auto value = evaluate_expression(context, random_amount_in(minor_units));
      if (value) {
        values.insert_or_assign(std::move(key), std::move(*value));
      } else if (value.error().kind == EvalErrorKind::BudgetSpent) {
        return;  // the render reads the budget after this
      }
    }
  }
}

// Values written into a render's values and recorded as computed, in the order set.
class ComputedWriter final : public ValueSink {
 public:
  ComputedWriter(FieldValues& values, FieldErrors& errors, std::vector<std::string>& computed)
      : values_(values), errors_(errors), computed_(computed) {}

  void set(std::string key, std::string text) final {
    values_.insert_or_assign(key, std::move(text));
    computed_.push_back(std::move(key));
  }

  // A value that cannot be formed leaves its key empty rather than showing a stale one.
  void fail(const std::string& key, std::string_view reason) final {
    values_.erase(key);
    errors_.insert_or_assign(key, std::string(reason));
  }

 private:
  FieldValues& values_;
  FieldErrors& errors_;
  std::vector<std::string>& computed_;
};

// The automatic balances of one render; see render_draft.
class Completion {
 public:
  Completion(const Draft& draft, FieldValues& values, FieldErrors& errors,
             std::vector<std::string>& computed)
      : draft_(draft), values_(values), writer_(values, errors, computed) {}

  void run() {
    const std::optional<Tag> opening = opening_tag(draft_.tags);
    currency_ = statement_currency(draft_.tags, values_);
    read_statement_lines();
    if (opening) complete_balances(*opening);
    if (draft_.mt == MessageType::MT942) {
      write_total(writer_, Tag::T90D, currency_, debits_);
      write_total(writer_, Tag::T90C, currency_, credits_);
      write_floor_limits(writer_, currency_, count_of(draft_.tags, Tag::T34F), debits_, credits_);
    }
  }

 private:
  void set(std::string key, std::string text) { writer_.set(std::move(key), std::move(text)); }

  void fail(const std::string& key, std::string_view reason) { writer_.fail(key, reason); }

  const std::string* value(std::string_view key, unsigned occurrence = 0) const {
    return find_value(values_, standard::occurrence_key(key, occurrence));
  }

  void read_statement_lines() {
    if (!holds(draft_.tags, Tag::T61)) return;
    const std::string_view amount_key = standard::component_key(Tag::T61, Role::Amount);
    const std::string_view mark_key = standard::component_key(Tag::T61, Role::Mark);
    for (std::size_t line = 0; line < draft_.lines; ++line) {
      const auto occurrence = static_cast<unsigned>(line);
      const std::string* amount_text = value(amount_key, occurrence);
      if (amount_text == nullptr) continue;
      const std::optional<Decimal> amount = standard::parse_amount(*amount_text);
      if (!amount) continue;
      const std::string* mark = value(mark_key, occurrence);
      // A reversal of a debit ("RD") brings money in; everything else takes it out.
      const bool credit = mark != nullptr && (*mark == "C" || *mark == "RD");
      (credit ? credits_ : debits_).push_back(*amount);
      if (running_) {
        auto next = credit ? running_->add(*amount) : running_->sub(*amount);
        running_ = next ? std::optional(*next) : std::nullopt;
      }
    }
  }

  // With no closing balance (a sum beyond the decimal range) the mark and the amount cannot be
  // written; the currency still can.
  void fill_or_fail(Tag tag, unsigned occurrence, const std::optional<Decimal>& amount) {
    if (amount) {
      write_balance_components(writer_, currency_, tag, occurrence, *amount);
      return;
    }
    const auto key = [&](Role role) { return standard::component_key(tag, role, occurrence); };
    fail(key(Role::Mark), kAmountOutOfRange);
    set(key(Role::Currency), currency_);
    fail(key(Role::Amount), kAmountOutOfRange);
  }

  void complete_balances(Tag opening) {
    Decimal opening_balance;
    if (const std::string* text = value(standard::component_key(opening, Role::Amount))) {
      opening_balance = standard::parse_amount(*text).value_or(Decimal());
    }
    if (const std::string* mark = value(standard::component_key(opening, Role::Mark));
        mark && *mark == "D") {
      opening_balance = opening_balance.negated();
    }
    std::optional<Decimal> closing;
    if (running_) {
      if (auto sum = opening_balance.add(*running_)) closing = *sum;
    }

    for (const Tag tag : {Tag::T62F, Tag::T62M, Tag::T64}) {
      if (holds(draft_.tags, tag)) fill_or_fail(tag, 0, closing);
    }

    std::optional<std::chrono::year_month_day> closing_date;
    const std::string* date_text =
        holds(draft_.tags, Tag::T62F)   ? value(standard::component_key(Tag::T62F, Role::Date))
        : holds(draft_.tags, Tag::T62M) ? value(standard::component_key(Tag::T62M, Role::Date))
                                        : nullptr;
    if (date_text != nullptr) closing_date = standard::parse_yymmdd(*date_text);

    const std::size_t forward_count = count_of(draft_.tags, Tag::T65);
    for (std::size_t n = 0; n < forward_count; ++n) {
      const auto occurrence = static_cast<unsigned>(n);
      fill_or_fail(Tag::T65, occurrence, closing);
      if (closing_date) write_forward_date(writer_, *closing_date, n);
    }
  }

  const Draft& draft_;
  FieldValues& values_;
  ComputedWriter writer_;
  std::string currency_;
  std::vector<Decimal> debits_;
  std::vector<Decimal> credits_;
  // Credits minus debits; none once a step left the decimal range.
  std::optional<Decimal> running_ = Decimal();
};

}  // namespace

std::vector<std::string> list_tag_subfields(MessageType mt, std::span<const Tag> tags,
                                            std::size_t lines) {
  std::vector<Tag> sorted(tags.begin(), tags.end());
  standard::sort_tags(mt, sorted);
  std::array<std::size_t, standard::kTagCount> counts{};
  for (const Tag tag : sorted) ++counts[tag_index(tag)];

  std::vector<std::string> keys = standard::header_field_keys();
  std::array<bool, standard::kTagCount> listed{};
  for (const Tag tag : sorted) {
    if (std::exchange(listed[tag_index(tag)], true)) continue;
    std::size_t occurrences = 1;
    if (tag == Tag::T61 || tag == Tag::T61_86) {
      occurrences = lines;
    } else if (tag == Tag::T34F || tag == Tag::T65) {
      occurrences = counts[tag_index(tag)];
    }
    // Each occurrence lists the tag's component keys in the order the field defines them, then
    // its raw key.
    const std::span<const std::string> components = standard::component_keys(tag);
    const std::string raw = standard::raw_key(tag);
    keys.reserve(keys.size() + occurrences * (components.size() + 1));
    for (std::size_t n = 0; n < occurrences; ++n) {
      const auto occurrence = static_cast<unsigned>(n);
      for (const std::string& key : components) {
        keys.push_back(standard::occurrence_key(key, occurrence));
      }
      keys.push_back(standard::occurrence_key(raw, occurrence));
    }
  }
  return keys;
}

std::expected<FieldEvaluation, std::string> evaluate_field_values(const standard::FieldMap& fields,
                                                                  std::span<const std::string> keys,
                                                                  EvalContext& context) {
  FieldEvaluation out;
  for (const std::string& key : keys) {
    const standard::DataField* found = field_for_key(fields, key);
    if (found == nullptr) continue;
    const standard::DataField& field = *found;
    if (!field.expr.empty()) {
      auto value = evaluate_expression(context, field.expr);
      if (value) {
        out.values.insert_or_assign(key, std::move(*value));
      } else if (value.error().kind == EvalErrorKind::BudgetSpent) {
        return std::unexpected(std::move(value.error().message));
      } else {
        out.errors.insert_or_assign(key, eval_error_display(value.error()));
      }
    } else if (!field.text.empty()) {
      // A typed text repeats on every statement line that falls back to it.
      if (!charge_output(context, field.text.size())) {
        return std::unexpected(context.budget->error_text());
      }
      out.values.insert_or_assign(key, field.text);
    }
  }
  return out;
}

std::expected<RenderedMessage, std::string> render_draft(const Draft& draft, EvalContext& context,
                                                         bool trailer) {
  RenderedMessage out;
  const std::vector<std::string> keys = list_tag_subfields(draft.mt, draft.tags, draft.lines);
  auto evaluation = evaluate_field_values(draft.fields, keys, context);
  if (!evaluation) return std::unexpected(std::move(evaluation.error()));
  out.values = std::move(evaluation->values);
  out.errors = std::move(evaluation->errors);
  draw_default_amounts_in_their_currency(draft, out.values, context);
  if (budget_spent(context)) return std::unexpected(context.budget->error_text());
  if (draft.auto_balance) Completion(draft, out.values, out.errors, out.computed).run();

  const standard::FinMessage message =
      assemble_message_fields(draft.mt, draft.tags, out.values, draft.lines, trailer);
  finish_render(message, draft.mt, out);
  if (!charge_output(context, out.fin.size())) return std::unexpected(context.budget->error_text());
  return out;
}

void finish_render(const standard::FinMessage& message, standard::MessageType mt,
                   RenderedMessage& out) {
  out.issues = standard::validate_message(message);
  std::vector<standard::FinFieldSpan> spans;
  out.fin = standard::write_fin(message, spans);
  const standard::FieldTags places = standard::field_tag_occurrences(message.fields, mt);
  out.fields.clear();
  out.fields.reserve(spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) out.fields.push_back({places[i], spans[i]});
}

std::expected<RenderedMessage, std::string> render_draft_command(
    const Draft& draft, const EditorContext& editor,
    std::span<const workspace::Parameter> parameters, std::uint64_t row, std::uint64_t seed,
    bool trailer, support::OutputBudget* budget) {
  ParameterSet set =
      parameter_set_new(std::vector<workspace::Parameter>(parameters.begin(), parameters.end()));
  // A stopping parameter that ran out before `row` is not the render's failure: each field that
  // uses it shows the parameter's own error.
  (void)advance_parameter_rows(set, row);
  EvalContext context = eval_context_with_seed(&set, seed);
  context.budget = budget;
  eval_context_set_values(context, draft_variables(editor, draft.mt));
  return render_draft(draft, context, trailer);
}

}  // namespace quorvane::drafting
