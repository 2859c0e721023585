// Statement computation: one walk over the history in booking order, in three steps. The index
// step builds the entry index and the id sets once, hashed, so every entry and every listed item
// costs constant time and a history of any length is computed in time linear in its entries plus
// its listed items. For each entry the row step fills what the row shows before booking (its
// fields, template problems, the balances as they stand), and the booking steps move the ledger:
// a debit or credit becomes pending, a statement books what it lists and sets the new balances.
#include "drafting/statement.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "drafting/completion.hpp"  // kAmountOutOfRange
#include "standard/amount.hpp"
#include "standard/message_types.hpp"
#include "support/text.hpp"
#include "workspace/csvio.hpp"
#include "workspace/json_value.hpp"

namespace quorvane::drafting {

namespace {

using standard::MessageType;
using standard::Tag;
using support::Decimal;
using workspace::HistoryDay;
using workspace::MessageTemplate;
using workspace::Transaction;

// Decimals keep the sign of a zero; balances never show one.
Decimal plain(Decimal value) { return value.is_zero() ? value.abs() : value; }

Decimal rounded(const Decimal& value, unsigned places) {
  return plain(standard::round_amount(value, places));
}

// What an entry moves the ledger by: a debit its absolute value negated, a credit its absolute
// value, whatever sign was stored; anything else nothing.
Decimal signed_amount(const Transaction& entry, unsigned places) {
  switch (entry.mt) {
    case MessageType::MT900:
      return rounded(entry.amount.abs().negated(), places);
    case MessageType::MT910:
      return rounded(entry.amount.abs(), places);
    default:
      return Decimal();
  }
}

// Sums and differences of one row. A result beyond the decimal range cannot be shown or written,
// so the row is marked and the left operand stands in for the result: the running balances stay
// what they were and later rows are computed from them.
struct RowArithmetic {
  bool out_of_range = false;

  Decimal keep(std::expected<Decimal, std::string> result, const Decimal& fallback) {
    if (result) return plain(*result);
    out_of_range = true;
    return fallback;
  }
  Decimal add(const Decimal& a, const Decimal& b) { return keep(a.add(b), a); }
  Decimal sub(const Decimal& a, const Decimal& b) { return keep(a.sub(b), a); }
};

// Past the largest number a statement or sequence number stays there rather than wrapping to a
// number already used.
std::uint32_t next_number(std::uint32_t number) {
  return number == std::numeric_limits<std::uint32_t>::max() ? number : number + 1;
}

// Everything the walk asks about one id, in one hash node: the entry the id resolves to, how many
// entries bear it, and the three id sets (reported by an MT940 or MT950, met as a debit or
// credit, booked by a statement met so far).
struct IdState {
  const Transaction* entry = nullptr;  // the latest in booking order; null: no entry has the id
  std::uint32_t count = 0;
  bool reported = false;
  bool seen = false;
  bool booked = false;
};

// ---- Index step: built once, before the walk -------------------------------------------------

// The days in booking order, the entry index (a later entry of an id replaces an earlier one,
// listed ids without an entry included among the reported ones) and the first template of a name.
struct StatementIndex {
  std::vector<const HistoryDay*> order;
  std::size_t entry_count = 0;
  std::unordered_map<std::uint64_t, IdState> ids;
  std::unordered_map<std::string_view, const MessageTemplate*> template_by_name;

  // The entry an id resolves to, or null.
  IdState* entry_of(std::uint64_t id) {
    const auto found = ids.find(id);
    return found == ids.end() || found->second.entry == nullptr ? nullptr : &found->second;
  }
};

StatementIndex index_history(std::span<const HistoryDay> days,
                             std::span<const MessageTemplate> templates) {
  StatementIndex index;
  index.order.reserve(days.size());
  for (const HistoryDay& day : days) {
    index.order.push_back(&day);
    index.entry_count += day.transactions.size();
  }
  workspace::sort_days_by_date_for_statement(index.order);

  index.ids.reserve(index.entry_count);
  for (const HistoryDay* day : index.order) {
    for (const Transaction& entry : day->transactions) {
      IdState& state = index.ids[entry.id];
      state.entry = &entry;
      ++state.count;
      if (standard::books_balances(entry.mt)) {
        for (const std::uint64_t item : entry.items) index.ids[item].reported = true;
      }
    }
  }
  index.template_by_name.reserve(templates.size());
  for (const MessageTemplate& tmpl : templates) index.template_by_name.emplace(tmpl.name, &tmpl);
  return index;
}

// ---- The running state of the walk --------------------------------------------------------------

struct Ledger {
  Decimal closing;
  Decimal uncleared;
  Decimal closing_available;  // closing - uncleared, which changes only at a statement
  Decimal pending;  // debits and credits met so far that no statement met so far has booked
  bool closing_available_out_of_range = false;
  std::optional<std::chrono::year_month_day> last_statement_date;
  std::uint32_t statement_number = 1;
  std::uint32_t sequence_number = 1;
};

// ---- Row step: what a row shows before its entry is booked --------------------------------------

// The entry's template, or null; a missing template or one of another message type is a problem.
const MessageTemplate* template_of(const StatementIndex& index, const Transaction& entry,
                                   StatementRow& row) {
  const auto found = index.template_by_name.find(entry.template_name);
  if (found == index.template_by_name.end()) {
    row.problems.push_back(
        fmt::format("template \"{}\" does not exist", support::quoted_value(entry.template_name)));
    return nullptr;
  }
  const MessageTemplate* tmpl = found->second;
  if (tmpl->mt != entry.mt) {
    row.problems.push_back(
        fmt::format("template \"{}\" is an {}, not an {}", support::quoted_value(tmpl->name),
                    standard::message_type_name(tmpl->mt), standard::message_type_name(entry.mt)));
  }
  return tmpl;
}

// The entry's own fields and the ledger as it stands; a statement row's balances are replaced
// when it books.
void start_row(const HistoryDay& day, const Transaction& entry, const IdState& own,
               const Ledger& ledger, unsigned places, StatementRow& row) {
  row.id = entry.id;
  row.date = day.date;
  row.mt = entry.mt;
  row.template_name = entry.template_name;
  row.initial = entry.initial;
  // Statement items resolve an id to its latest entry while a render picks its first one; with
  // the id taken twice the two would disagree, so such an entry is not rendered at all.
  if (own.count > 1) {
    row.problems.push_back(fmt::format("entry {} appears more than once in the history", entry.id));
  }
  row.amount = signed_amount(entry, places);
  row.opening_ledger = ledger.closing;
  row.closing_ledger = ledger.closing;
  row.uncleared = ledger.uncleared;
  row.closing_available = ledger.closing_available;
  row.opening_date = ledger.last_statement_date.value_or(day.date);
  row.statement_number = ledger.statement_number;
  row.sequence_number = ledger.sequence_number;
  row.items = entry.items;
}

// ---- Booking steps ------------------------------------------------------------------------------

// A debit or credit: pending until a statement books it.
void book_movement(IdState& own, Ledger& ledger, RowArithmetic& arithmetic, StatementRow& row) {
  own.seen = true;
  // A statement that listed this entry ahead of its date has booked it already.
  if (!own.booked) ledger.pending = arithmetic.add(ledger.pending, row.amount);
  row.unreported = !own.reported;
}

// The sum of the entries a statement lists; a listed id without an entry, or naming another
// statement, is a problem and adds nothing.
Decimal listed_sum(StatementIndex& index, const Transaction& entry, unsigned places,
                   RowArithmetic& arithmetic, StatementRow& row) {
  Decimal item_sum;
  for (const std::uint64_t item : entry.items) {
    const IdState* listed = index.entry_of(item);
    if (listed == nullptr) {
      row.problems.push_back(fmt::format("reported entry {} is not in the history", item));
    } else if (standard::is_statement(listed->entry->mt)) {
      row.problems.push_back(
          fmt::format("entry {} is an {}, a statement can only report MT900 / MT910", item,
                      standard::message_type_name(listed->entry->mt)));
    } else {
      item_sum = arithmetic.add(item_sum, signed_amount(*listed->entry, places));
    }
  }
  return item_sum;
}

// An MT940 or MT950: books its listed entries, moves the closing balance by their sum and its
// adjustment, and sets the uncleared amount and the forward balances.
void book_statement(StatementIndex& index, const HistoryDay& day, const Transaction& entry,
                    const Decimal& item_sum, unsigned places, Ledger& ledger,
                    RowArithmetic& arithmetic, StatementRow& row) {
  for (const std::uint64_t item : entry.items) {
    IdState* listed = index.entry_of(item);
    if (listed == nullptr || listed->booked) continue;
    listed->booked = true;
    // An entry listed before its own date is not pending yet; its own row then finds it booked
    // and leaves the pending total alone.
    if (listed->seen) {
      ledger.pending = arithmetic.sub(ledger.pending, signed_amount(*listed->entry, places));
    }
  }
  const Decimal opening = ledger.closing;
  auto moved = ledger.closing.add(item_sum);
  if (moved) moved = moved->add(rounded(entry.ledger_adjustment, places));
  ledger.closing = arithmetic.keep(std::move(moved), ledger.closing);
  ledger.uncleared = rounded(entry.uncleared, places);
  RowArithmetic available;
  ledger.closing_available = available.sub(ledger.closing, ledger.uncleared);
  ledger.closing_available_out_of_range = available.out_of_range;
  arithmetic.out_of_range = arithmetic.out_of_range || available.out_of_range;

  row.opening_ledger = opening;
  row.closing_ledger = ledger.closing;
  row.uncleared = ledger.uncleared;
  row.closing_available = ledger.closing_available;
  row.forward.reserve(entry.forward.size());
  for (const Decimal& offset : entry.forward) {
    row.forward.push_back(arithmetic.add(ledger.closing, rounded(offset, places)));
  }
  ledger.last_statement_date = day.date;
}

// After a booking statement: a template with a continuation (:62M:) goes on to the next sequence
// number of the same statement, any other starts the next statement.
void advance_numbers(const MessageTemplate* tmpl, Ledger& ledger) {
  const bool continues =
      tmpl != nullptr && std::ranges::find(tmpl->tags, Tag::T62M) != tmpl->tags.end();
  if (continues) {
    ledger.sequence_number = next_number(ledger.sequence_number);
  } else {
    ledger.statement_number = next_number(ledger.statement_number);
    ledger.sequence_number = 1;
  }
}

}  // namespace

void walk_statement(std::span<const HistoryDay> days, std::span<const MessageTemplate> templates,
                    std::uint32_t statement_start, std::string_view currency,
                    const std::function<void(StatementRow&)>& visit) {
  const unsigned places = standard::minor_units(currency);
  StatementIndex index = index_history(days, templates);
  Ledger ledger;
  ledger.statement_number = std::max<std::uint32_t>(statement_start, 1);

  for (const HistoryDay* day : index.order) {
    for (const Transaction& entry : day->transactions) {
      StatementRow row;
      IdState& own = index.ids.find(entry.id)->second;
      RowArithmetic arithmetic{.out_of_range = ledger.closing_available_out_of_range};
      const MessageTemplate* tmpl = template_of(index, entry, row);
      start_row(*day, entry, own, ledger, places, row);

      if (!standard::is_statement(entry.mt)) {
        book_movement(own, ledger, arithmetic, row);
      } else {
        row.amount = listed_sum(index, entry, places, arithmetic, row);
        if (standard::books_balances(entry.mt)) {
          book_statement(index, *day, entry, row.amount, places, ledger, arithmetic, row);
        }
      }
      row.latest_ledger = arithmetic.add(ledger.closing, ledger.pending);
      row.latest_available = arithmetic.sub(row.latest_ledger, ledger.uncleared);
      if (arithmetic.out_of_range) row.problems.emplace_back(kAmountOutOfRange);
      if (standard::books_balances(entry.mt)) advance_numbers(tmpl, ledger);
      visit(row);
    }
  }
}

std::vector<StatementRow> compute_statement(std::span<const HistoryDay> days,
                                            std::span<const MessageTemplate> templates,
                                            std::uint32_t statement_start,
                                            std::string_view currency) {
  std::vector<StatementRow> rows;
  std::size_t entries = 0;
  for (const HistoryDay& day : days) entries += day.transactions.size();
  rows.reserve(entries);
  walk_statement(days, templates, statement_start, currency,
                 [&rows](StatementRow& row) { rows.push_back(std::move(row)); });
  return rows;
}

}  // namespace quorvane::drafting
