// History entries. The history wins over the template: whatever the account history determines
// (numbers, balances, statement lines, totals) is written over the template's evaluated values.
// A statement line takes its references and value date from the reported entry evaluated exactly
// as its own confirmation is, so the two messages agree.
#include "drafting/entry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "drafting/assemble.hpp"
#include "drafting/completion.hpp"
#include "drafting/eval.hpp"
#include "standard/amount.hpp"
#include "standard/components.hpp"
#include "standard/datefmt.hpp"
#include "standard/fin.hpp"
#include "standard/message_types.hpp"
#include "standard/spec.hpp"
#include "standard/validate.hpp"
#include "support/date.hpp"
#include "support/siphash.hpp"
#include "support/text.hpp"

namespace quorvane::drafting {

namespace {

using standard::FieldValues;
using standard::MessageType;
using standard::Role;
using standard::Tag;
using support::Decimal;
using workspace::MessageTemplate;
using workspace::Transaction;


// The keys of a reported entry that its statement line reads: the confirmation's value date,
// its related reference (the account owner's) and its own reference (the servicing
// institution's).
struct ReportedKeys {
  std::string_view value_date;
  std::string_view owners_ref;
  std::string_view banks_ref;
};

// Built on the first call and reused. evaluate_entry compares these keys with its key list, and
// write_statement_lines looks values up under them.
const ReportedKeys& reported_keys() {
  static const ReportedKeys keys{standard::component_key(Tag::T32A, Role::Date),
                                 standard::component_key(Tag::T21, Role::Reference),
                                 standard::component_key(Tag::T20, Role::Reference)};
  return keys;
}

// Compiled pattern generators shared by the evaluation contexts of one render: a generator
// depends only on its pattern text, so sharing it changes no value.
using GeneratorCache = decltype(EvalContext::generators);

// Carries the statement row that was found for the entry, so a caller can fall back on its date
// without looking it up again.
struct EntryEvaluation {
  FieldEvaluation fields;
  const StatementRow* row = nullptr;
};

// A linear scan where the first template with the exact name wins. Returns nullptr when no
// template matches.
const MessageTemplate* find_template(const workspace::Workspace& workspace, std::string_view name) {
  for (const MessageTemplate& candidate : workspace.templates) {
    if (candidate.name == name) return &candidate;
  }
  return nullptr;
}

std::string missing_entry(std::uint64_t id) {
  return fmt::format("entry {} is not in the history", id);
}

std::string missing_template(std::string_view name) {
  return fmt::format("template \"{}\" does not exist", support::quoted_value(name));
}

// Looks the row up in the index that history_context_new builds from the rows.
const StatementRow* find_row(const HistoryContext& history, std::uint64_t id) {
  const auto found = history.row_by_id.find(id);
  return found == history.row_by_id.end() ? nullptr : found->second;
}

// With `references_only` the evaluation stops after the last key a statement line reads: later
// keys cannot change the values drawn before them, and a reported entry's other values are not
// used.
std::expected<EntryEvaluation, std::string> evaluate_entry(
    const HistoryContext& history, const AccountContext& account, const Transaction& entry,
    const standard::FieldMap& fields, bool references_only, GeneratorCache& generators) {
  // A missing row is reported before a missing template.
  const StatementRow* row = find_row(history, entry.id);
  if (row == nullptr) return std::unexpected(missing_entry(entry.id));
  const MessageTemplate* found = find_template(*history.workspace, entry.template_name);
  if (found == nullptr) return std::unexpected(missing_template(entry.template_name));

  // The entry's item count is passed as the number of statement lines, so keys are listed for each
  // reported item.
  std::vector<std::string> keys = list_tag_subfields(entry.mt, found->tags, entry.items.size());
  if (references_only) {
    const ReportedKeys& reported = reported_keys();
    std::size_t end = 0;
    // Keeps the prefix that ends at the last reported key. For keys [A, 32A date, B, 21 reference,
    // C], `end` becomes 4 and C is dropped. If no reported key is present, `end` stays 0 and
    // nothing is evaluated.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == reported.value_date || keys[i] == reported.owners_ref ||
          keys[i] == reported.banks_ref) {
        end = i + 1;
      }
    }
    keys.resize(end);
  }

  // The seed depends only on the settings seed, the account and the entry id. The same entry
  // therefore draws the same random values whether it is rendered as its own message or evaluated
  // for a statement line that reports it.
  EvalContext context = eval_context_with_seed(
      history.parameters, entry_seed(history.workspace->settings.seed, account, entry.id));
  context.budget = history.budget;
  eval_context_set_values(
      context, entry_variables(account, entry.mt, row->date, row->opening_date, entry.id));
  // The cache is moved in and moved back before the result is checked, so compiled generators
  // survive a failed evaluation too.
  context.generators = std::move(generators);
  auto evaluation = evaluate_field_values(fields, keys, context);
  generators = std::move(context.generators);
  if (!evaluation) return std::unexpected(std::move(evaluation.error()));
  return EntryEvaluation{std::move(*evaluation), row};
}

// Values written straight into a render's values, without recording them as computed.
class ValueWriter final : public ValueSink {
 public:
  ValueWriter(FieldValues& values, FieldErrors& errors) : values_(values), errors_(errors) {}

  // insert_or_assign overwrites the template's evaluated value, which is how the history wins.
  void set(std::string key, std::string text) override {
    values_.insert_or_assign(std::move(key), std::move(text));
  }

  // Erasing first leaves the key with no stale evaluated value. The reason then replaces any
  // earlier error for the key.
  void fail(const std::string& key, std::string_view reason) override {
    values_.erase(key);
    errors_.insert_or_assign(key, std::string(reason));
  }

 private:
  FieldValues& values_;
  FieldErrors& errors_;
};

// Writes the values that follow from the history into one render's values.
class HistoryValues {
 public:
  // `currency_` refers to the account's currency string, so the account context must outlive this
  // writer.
  HistoryValues(const HistoryContext& history, const AccountContext& account,
                const Transaction& entry, const StatementRow& row, const MessageTemplate& tmpl,
                FieldValues& values, FieldErrors& errors)
      : history_(history),
        account_(account),
        entry_(entry),
        row_(row),
        template_(tmpl),
        writer_(values, errors),
        currency_(account.account.currency) {}

  // The order matters: write_statement_lines fills debits_ and credits_, and the floor limits and
  // totals that follow read them.
  std::expected<void, std::string> write() {
    const workspace::Settings& settings = history_.workspace->settings;
    set("MessageType", std::string(standard::message_type_number(entry_.mt)));
    set(component_key(Tag::T25, Role::Account, 0), account_.account.number);
    set(component_key(Tag::T28C, Role::StatementNumber, 0), fmt::format("{}", row_.statement_number));
    set(component_key(Tag::T28C, Role::SequenceNumber, 0), settings.pad_sequence ? fmt::format("{:04}", row_.sequence_number)
                                                : fmt::format("{}", row_.sequence_number));
    // Confirmations carry only header, 25, 28C and 32A values from the history. Everything after
    // this is for statements.
    if (entry_.mt == MessageType::MT900 || entry_.mt == MessageType::MT910) {
      set(component_key(Tag::T32A, Role::Currency, 0), currency_);
      set(component_key(Tag::T32A, Role::Amount, 0), standard::format_amount(entry_.amount, currency_));
      return {};
    }
    // Both the F and M variants get the same balance, so whichever one the template carries
    // renders the history's value.
    write_balance_components(writer_, currency_, Tag::T60F, 0, row_.opening_ledger);
    write_balance_components(writer_, currency_, Tag::T60M, 0, row_.opening_ledger);
    write_balance_components(writer_, currency_, Tag::T62F, 0, row_.closing_ledger);
    write_balance_components(writer_, currency_, Tag::T62M, 0, row_.closing_ledger);
    write_balance_components(writer_, currency_, Tag::T64, 0, row_.closing_available);
    write_forward_balances();
    // A failed statement line stops the write before the limits and totals, which would otherwise
    // use partial lists.
    if (auto lines = write_statement_lines(); !lines) return lines;
    // The number of 34F tags in the template decides between split debit and credit limits and a
    // single shared limit.
    write_floor_limits(writer_, currency_, template_count(Tag::T34F), debits_, credits_);
    write_total(writer_, Tag::T90D, currency_, debits_);
    write_total(writer_, Tag::T90C, currency_, credits_);
    return {};
  }

 private:
  void set(std::string key, std::string text) { writer_.set(std::move(key), std::move(text)); }

  std::size_t template_count(Tag tag) const {
    return static_cast<std::size_t>(std::ranges::count(template_.tags, tag));
  }

  // Missing forward amounts fall back to the closing ledger. With two 65s in the template and one
  // forward amount, occurrence 1 uses the closing ledger and is dated two days after the row date.
  void write_forward_balances() {
    const std::size_t count = template_count(Tag::T65);
    for (std::size_t n = 0; n < count; ++n) {
      const auto occurrence = static_cast<unsigned>(n);
      const Decimal& amount = n < row_.forward.size() ? row_.forward[n] : row_.closing_ledger;
      write_balance_components(writer_, currency_, Tag::T65, occurrence, amount);
      write_forward_date(writer_, row_.date, n);
    }
  }

  std::expected<void, std::string> write_statement_lines() {
    const unsigned places = standard::minor_units(currency_);
    GeneratorCache local_generators;
    // The history's shared cache is used when it exists; otherwise a cache lives only for this
    // call.
    GeneratorCache& generators = history_.generators ? *history_.generators : local_generators;
    for (std::size_t n = 0; n < entry_.items.size(); ++n) {
      const std::uint64_t id = entry_.items[n];
      const auto found = history_.entry_by_id.find(id);
      // An item id that is not in the history fails the whole render rather than leaving a gap in
      // the line numbering.
      if (found == history_.entry_by_id.end()) {
        return std::unexpected(fmt::format("reported entry {} is not in the history", id));
      }
      const Transaction& reported = *found->second;
      // Evaluated exactly as its own confirmation is (its seed, its row, its stored fields), so
      // the line repeats the confirmation's references; its field errors are not this entry's.
      auto evaluation =
          evaluate_entry(history_, account_, reported, reported.fields, true, generators);
      if (!evaluation) return std::unexpected(std::move(evaluation.error()));
      const FieldValues& own = evaluation->fields.values;

      // MT910 counts as a credit, MT900 as a debit with its amount negated, and any other type
      // keeps the default amount.
      const bool credit = reported.mt == MessageType::MT910;
      Decimal signed_amount;
      if (credit) {
        signed_amount = reported.amount.abs();
      } else if (reported.mt == MessageType::MT900) {
        signed_amount = reported.amount.abs().negated();
      }
      // The amount is rounded to the currency's minor units and made unsigned, so the line, the
      // totals and the floor limits all use the same value.
      const Decimal amount = standard::round_amount(signed_amount, places).abs();
      (credit ? credits_ : debits_).push_back(amount);

      const auto occurrence = static_cast<unsigned>(n);
      auto own_value = [&](std::string_view key) -> const std::string* {
        const auto value = own.find(std::string(key));
        return value == own.end() ? nullptr : &value->second;
      };
      const ReportedKeys& keys = reported_keys();
      // When the confirmation produced no 32A date, the reported entry's row date is formatted as
      // yyMMdd instead.
      const std::string* value_date = own_value(keys.value_date);
      set(component_key(Tag::T61, Role::Date, occurrence),
          value_date ? *value_date : standard::format_date(evaluation->row->date, "yyMMdd"));
      set(component_key(Tag::T61, Role::Mark, occurrence), credit ? "C" : "D");
      set(component_key(Tag::T61, Role::Amount, occurrence), standard::format_amount(amount, currency_));
      const std::string* owners_ref = own_value(keys.owners_ref);
      set(component_key(Tag::T61, Role::Reference, occurrence), owners_ref ? *owners_ref : "NONREF");
      const std::string* banks_ref = own_value(keys.banks_ref);
      set(component_key(Tag::T61, Role::ServicerReference, occurrence), banks_ref ? *banks_ref : "");
    }
    return {};
  }

  const HistoryContext& history_;
  const AccountContext& account_;
  const Transaction& entry_;
  const StatementRow& row_;
  const MessageTemplate& template_;
  ValueWriter writer_;
  const std::string& currency_;
  std::vector<Decimal> debits_;   // unsigned, rounded, in item order
  std::vector<Decimal> credits_;  // unsigned, rounded, in item order
};

}  // namespace

// The context keeps pointers into `workspace`, `history` and `rows`, so all three must outlive it.
// try_emplace keeps the first row or entry for a duplicate id.
HistoryContext history_context_new(const workspace::Workspace& workspace,
                                   const workspace::AccountHistory& history,
                                   std::span<const StatementRow> rows, ParameterSet* parameters) {
  HistoryContext out;
  out.workspace = &workspace;
  out.history = &history;
  out.rows = rows;
  out.parameters = parameters;
  out.row_by_id.reserve(rows.size());
  for (const StatementRow& row : rows) out.row_by_id.try_emplace(row.id, &row);
  for (const workspace::HistoryDay& day : history.days) {
    for (const Transaction& entry : day.transactions) out.entry_by_id.try_emplace(entry.id, &entry);
  }
  return out;
}

// Mixes the account's environment, user and key with the entry id, so each entry of each account
// gets its own reproducible seed.
std::uint64_t entry_seed(std::uint64_t settings_seed, const AccountContext& account,
                         std::uint64_t entry_id) {
  return support::history_entry_seed(settings_seed, account.environment, account.user,
                                     workspace::account_key(account.account), entry_id);
}

// A full evaluation of every listed key, unlike the references-only pass that statement lines use.
std::expected<FieldEvaluation, std::string> evaluate_entry_template(
    const HistoryContext& history, const AccountContext& account, const Transaction& entry,
    const standard::FieldMap& fields) {
  GeneratorCache local_generators;
  GeneratorCache& generators = history.generators ? *history.generators : local_generators;
  auto evaluation = evaluate_entry(history, account, entry, fields, false, generators);
  if (!evaluation) return std::unexpected(std::move(evaluation.error()));
  return std::move(evaluation->fields);
}

std::expected<RenderedMessage, std::string> render_entry_fields(const HistoryContext& history,
                                                                const AccountContext& account,
                                                                const Transaction& entry,
                                                                const standard::FieldMap& fields) {
  // A row with recorded problems refuses to render and reports the first of them.
  const StatementRow* row = find_row(history, entry.id);
  if (row == nullptr) return std::unexpected(missing_entry(entry.id));
  if (!row->problems.empty()) return std::unexpected(row->problems.front());
  const MessageTemplate* tmpl = find_template(*history.workspace, entry.template_name);
  if (tmpl == nullptr) return std::unexpected(missing_template(entry.template_name));

  // evaluate_entry repeats the row and template lookups. They succeed here because the checks
  // above passed.
  auto evaluation = evaluate_entry_template(history, account, entry, fields);
  if (!evaluation) return std::unexpected(std::move(evaluation.error()));

  // Template values come first and HistoryValues then overwrites them. Errors from the evaluation
  // stay unless a history value replaces their key.
  RenderedMessage out;
  out.values = std::move(evaluation->values);
  out.errors = std::move(evaluation->errors);
  HistoryValues writer(history, account, entry, *row, *tmpl, out.values, out.errors);
  if (auto written = writer.write(); !written) return std::unexpected(std::move(written.error()));

  // The template's tags and the entry's item count fix the structure, and the values fill it.
  const standard::FinMessage message = assemble_message_fields(
      entry.mt, tmpl->tags, out.values, entry.items.size(), history.workspace->settings.trailer);
  finish_render(message, entry.mt, out);
  // The budget is charged with the finished FIN text's size, so an oversized render fails only
  // after it is built.
  if (history.budget != nullptr && !history.budget->charge(out.fin.size())) {
    return std::unexpected(history.budget->error_text());
  }
  return out;
}

}  // namespace quorvane::drafting
