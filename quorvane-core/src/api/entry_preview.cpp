// The preview settles what the workspace may lack (an environment, a user, an account) with
// stand-ins, because the page previews entries while the user is still building the data; only
// what the render cannot do without (the history and its entry) fails the call.
#include "api/entry_preview.hpp"

#include <chrono>
#include <cstring>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "api/arguments.hpp"
#include "api/records.hpp"
#include "api/request_text.hpp"
#include "api/value_forms.hpp"
#include "api/wire.hpp"
#include "drafting/entry.hpp"
#include "drafting/expr.hpp"
#include "drafting/params.hpp"
#include "drafting/statement.hpp"
#include "standard/fin.hpp"
#include "standard/issues.hpp"
#include "standard/validate.hpp"
#include "standard/xml.hpp"
#include "support/budget.hpp"
#include "support/text.hpp"
#include "workspace/json_value.hpp"
#include "workspace/parameters.hpp"
#include "workspace/standard_values.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::api {

// ---- Reading the entry request --------------------------------------------------------------
// The preview runs after every keystroke and receives the whole workspace each time, yet needs
// the field maps of only a few entries: the one rendered and the ones a statement reports.
// Building the maps of every entry (tens of keys each, a node and strings per key) would be most
// of the call, so the request is read as EntryArgs whose field maps are of another type: each is
// checked with the same field rules and kept packed in one text. The generic record reader runs
// over every value, so a request fails with exactly the text, and at exactly the value, that
// reading it whole would give; the maps the render needs are unpacked afterwards. The same
// records read the request's JSON text directly; there a map is only checked, its span kept,
// and read again from the text if the render needs it, so that the maps of a long history cost
// one pass over their text and nothing more.

namespace {

// A field map checked like FieldMap (an object of DataField values). From a value it is kept as
// its members in the order met, each as three length-prefixed texts (key, text, expr); from text
// only its span in the request text is kept.
struct DeferredFields {
  std::string packed;
  std::size_t text_begin = 0;
  std::size_t text_end = 0;  // 0 when the map was read from a value
};

// A DataField's string, checked as it is read but not kept.
struct SkippedString {};

workspace::Read<void> read_text(workspace::JsonTextReader& in, SkippedString&) {
  if (in.peek_ws() != '"') return in.fail_peek("expected a string");
  in.eat();
  if (!in.parse_string()) return workspace::stopped();
  return {};
}

struct SkippedDataField {
  SkippedString text;
  SkippedString expr;
};

}  // namespace
}  // namespace quorvane::api

namespace quorvane::workspace {

template <>
struct RecordSpec<api::SkippedDataField> {
  using F = api::SkippedDataField;
  static constexpr std::string_view name = RecordSpec<DataField>::name;
  static constexpr auto fields =
      std::tuple{FieldSpec<F, api::SkippedString>{"text", &F::text, spec_detail::kOptional},
                 FieldSpec<F, api::SkippedString>{"expr", &F::expr, spec_detail::kOptional}};
};

}  // namespace quorvane::workspace

namespace quorvane::api {
namespace {

void pack_text(std::string& packed, std::string_view text) {
  const auto size = static_cast<std::uint32_t>(text.size());
  packed.append(reinterpret_cast<const char*>(&size), sizeof size);
  packed.append(text);
}

std::string_view unpack_text(std::string_view& packed) {
  std::uint32_t size = 0;
  std::memcpy(&size, packed.data(), sizeof size);
  const std::string_view text = packed.substr(sizeof size, size);
  packed.remove_prefix(sizeof size + size);
  return text;
}

void pack_member(std::string& packed, std::string_view key, const standard::DataField& field) {
  pack_text(packed, key);
  pack_text(packed, field.text);
  pack_text(packed, field.expr);
}

// The map the packed members make; a key met twice keeps its later value, as when read whole.
standard::FieldMap unpack_fields(std::string_view packed) {
  standard::FieldMap fields;
  while (!packed.empty()) {
    const std::string_view key = unpack_text(packed);
    standard::DataField field;
    field.text = unpack_text(packed);
    field.expr = unpack_text(packed);
    fields.insert_or_assign(std::string(key), std::move(field));
  }
  return fields;
}

workspace::Status read_json(const Json& value, DeferredFields& out) {
  if (!value.is_object()) {
    return std::unexpected(
        workspace::invalid_type(workspace::describe_value(value), workspace::kExpectMap));
  }
  standard::DataField scratch;  // one buffer for all values of the map
  for (auto it = value.begin(); it != value.end(); ++it) {
    scratch = {};
    if (auto status = workspace::read_json(it.value(), scratch); !status) return status;
    pack_member(out.packed, it.key(), scratch);
  }
  return {};
}

// The text form accepts exactly what read_text(FieldMap) accepts; its errors are never shown
// (a request that fails in text is answered from its value).
workspace::Read<void> read_text(workspace::JsonTextReader& in, DeferredFields& out) {
  if (in.peek_ws() != '{') return in.fail_peek("expected a map");
  out.text_begin = in.offset();
  if (!in.enter()) return workspace::stopped();
  in.eat();
  bool first = true;
  SkippedDataField field;
  for (;;) {
    const auto key = in.next_key(first);
    if (!key) return workspace::stopped();
    if (!*key) break;
    if (!in.parse_colon() || !workspace::read_text(in, field)) return workspace::stopped();
  }
  in.leave();
  if (!in.end_map()) return workspace::stopped();
  out.text_end = in.offset();
  return {};
}

// The map of an entry read so: unpacked, or read again from its span of `request_text`; none only
// if that span no longer reads, which its check rules out.
std::optional<standard::FieldMap> deferred_fields(const DeferredFields& map,
                                                  std::string_view request_text) {
  if (map.text_end == 0) return unpack_fields(map.packed);
  workspace::JsonTextReader in(request_text.substr(map.text_begin, map.text_end - map.text_begin));
  standard::FieldMap fields;
  if (!workspace::read_text(in, fields) || !in.end()) return std::nullopt;
  return fields;
}

using DeferredEntry = workspace::BasicTransaction<DeferredFields>;
using DeferredDay = workspace::BasicHistoryDay<DeferredFields>;
using DeferredHistory = workspace::BasicAccountHistory<DeferredFields>;
using DeferredEntryArgs = BasicEntryArgs<DeferredFields>;

}  // namespace
}  // namespace quorvane::api

namespace quorvane::workspace::record_detail {
// The skipped field keeps the name, keys and presence of the record it checks.
static_assert(kKeys<api::SkippedDataField> == kKeys<DataField> &&
              kRequired<api::SkippedDataField> == kRequired<DataField> &&
              RecordSpec<api::SkippedDataField>::name == RecordSpec<DataField>::name);
}  // namespace quorvane::workspace::record_detail

namespace quorvane::api {

namespace {

constexpr std::string_view kDefaultBic = "KAVRGB20XXX";
constexpr std::string_view kDefaultNumber = "12345678";
constexpr std::string_view kDefaultCurrency = "GBP";

const workspace::AccountHistory* find_history(const workspace::Workspace& workspace,
                                              std::string_view name) {
  for (const workspace::AccountHistory& history : workspace.histories) {
    if (history.name == name) return &history;
  }
  return nullptr;
}

}  // namespace

// ---- Entry preview ---------------------------------------------------------------------------

const workspace::Account* find_account_by_key(std::span<const workspace::Account> accounts,
                                              std::string_view key) {
  for (const workspace::Account& account : accounts) {
    // The key is BIC "/" number; compared in place so no key text is built per account.
    if (key.size() == account.bic.size() + 1 + account.number.size() &&
        key.starts_with(account.bic) && key[account.bic.size()] == '/' &&
        key.ends_with(account.number)) {
      return &account;
    }
  }
  return nullptr;
}

workspace::Account default_account(std::string_view history_name) {
  workspace::Account account;
  account.bic = kDefaultBic;
  account.number = kDefaultNumber;
  account.currency = kDefaultCurrency;
  account.history = history_name;
  return account;
}

std::expected<drafting::RenderedMessage, std::string> render_history_entry(
    const workspace::Workspace& workspace, const PreviewAccount& target,
    std::string_view history_name, std::uint64_t id,
    const std::optional<standard::FieldMap>& fields, support::OutputBudget* budget) {
  const workspace::AccountHistory* history = find_history(workspace, history_name);
  if (history == nullptr) {
    return std::unexpected(
        fmt::format("account history \"{}\" does not exist", support::quoted_value(history_name)));
  }
  const std::vector<drafting::StatementRow> rows =
      drafting::compute_statement(history->days, workspace.templates,
                                  workspace.settings.statement_start, target.account.currency);
  drafting::ParameterSet parameters = drafting::parameter_set_new(workspace.parameters);
  drafting::HistoryContext context =
      drafting::history_context_new(workspace, *history, rows, &parameters);
  context.budget = budget;
  // The context's index holds the first entry of each id in stored order.
  const auto found = context.entry_by_id.find(id);
  if (found == context.entry_by_id.end()) {
    return std::unexpected(
        fmt::format("entry {} is not in \"{}\"", id, support::quoted_value(history_name)));
  }
  const workspace::Transaction& entry = *found->second;
  const drafting::AccountContext account{target.environment, target.user, target.receiver_bic,
                                         target.account};
  return drafting::render_entry_fields(context, account, entry, fields ? *fields : entry.fields);
}

namespace {

workspace::Transaction entry_without_fields(DeferredEntry&& checked) {
  workspace::Transaction entry;
  entry.id = checked.id;
  entry.mt = checked.mt;
  entry.template_name = std::move(checked.template_name);
  entry.initial = checked.initial;
  entry.amount = checked.amount;
  entry.items = std::move(checked.items);
  entry.ledger_adjustment = checked.ledger_adjustment;
  entry.uncleared = checked.uncleared;
  entry.forward = std::move(checked.forward);
  return entry;
}

// The history with the field maps of entry `id` and of the entries it reports (the first entry
// of each id, as the render looks them up); every other entry without its map. `request_text`
// is the text the history was read from, if it was.
std::optional<workspace::AccountHistory> history_for_entry(DeferredHistory&& checked,
                                                           std::uint64_t id,
                                                           std::string_view request_text) {
  workspace::AccountHistory history;
  history.name = std::move(checked.name);
  history.description = std::move(checked.description);
  history.days.reserve(checked.days.size());
  struct Place {
    std::size_t day;
    std::size_t entry;
  };
  std::unordered_map<std::uint64_t, Place> places;
  for (std::size_t d = 0; d < checked.days.size(); ++d) {
    DeferredDay& day = checked.days[d];
    workspace::HistoryDay& out = history.days.emplace_back();
    out.date = day.date;
    out.transactions.reserve(day.transactions.size());
    for (std::size_t t = 0; t < day.transactions.size(); ++t) {
      places.try_emplace(day.transactions[t].id, Place{d, t});
      out.transactions.push_back(entry_without_fields(std::move(day.transactions[t])));
    }
  }
  const auto rendered = places.find(id);
  if (rendered == places.end()) return history;

  std::vector<std::uint64_t> needed = {id};
  const std::vector<std::uint64_t>& items =
      history.days[rendered->second.day].transactions[rendered->second.entry].items;
  needed.insert(needed.end(), items.begin(), items.end());
  for (const std::uint64_t wanted : needed) {
    const auto place = places.find(wanted);
    if (place == places.end()) continue;
    workspace::Transaction& entry =
        history.days[place->second.day].transactions[place->second.entry];
    if (!entry.fields.empty()) continue;  // an id reported twice
    auto fields = deferred_fields(
        checked.days[place->second.day].transactions[place->second.entry].fields, request_text);
    if (!fields) return std::nullopt;
    entry.fields = std::move(*fields);
  }
  return history;
}

// The request as the render needs it: of the workspace's histories only the requested one (the
// first of that name), with the field maps it needs. None only when a field map read from
// `request_text` fails to read again.
std::optional<EntryArgs> needed_request(DeferredEntryArgs&& request,
                                        std::string_view request_text) {
  EntryArgs out;
  out.workspace.format = request.workspace.format;
  out.workspace.environments = std::move(request.workspace.environments);
  out.workspace.templates = std::move(request.workspace.templates);
  out.workspace.parameters = std::move(request.workspace.parameters);
  out.workspace.settings = std::move(request.workspace.settings);
  for (DeferredHistory& history : request.workspace.histories) {
    if (history.name != request.history) continue;
    auto needed = history_for_entry(std::move(history), request.id, request_text);
    if (!needed) return std::nullopt;
    out.workspace.histories.push_back(std::move(*needed));
    break;
  }
  out.environment = std::move(request.environment);
  out.user = std::move(request.user);
  out.account = std::move(request.account);
  out.history = std::move(request.history);
  out.id = request.id;
  out.fields = std::move(request.fields);
  return out;
}

}  // namespace

std::expected<EntryArgs, std::string> read_entry_request(const nlohmann::json& args) {
  auto read = workspace::from_value<DeferredEntryArgs>(args);
  if (!read) {
    // As for every argument: depth is measured only when reading fails.
    if (json_depth(args, kMaxArgumentDepth) > kMaxArgumentDepth) {
      return std::unexpected(std::string(workspace::kTooDeep));
    }
    return std::unexpected(std::move(read.error()));
  }
  // Maps read from a value are unpacked, which cannot fail.
  return std::move(*needed_request(std::move(*read), {}));
}

bool read_entry_request_text(std::string_view args_text, EntryArgs& out) {
  // The records read the whole text and check its grammar, and what they cannot vouch for
  // on their own is noted as they read.
  DeferredEntryArgs request;
  if (!read_plain_value_text(args_text, request)) return false;
  auto needed = needed_request(std::move(request), args_text);
  if (!needed) return false;
  out = std::move(*needed);
  return true;
}

std::expected<drafting::RenderedMessage, std::string> render_entry_request(
    const EntryArgs& request, support::OutputBudget* budget) {
  PreviewAccount target;
  target.environment = request.environment;
  target.user = request.user;
  const workspace::Environment* environment = nullptr;
  for (const workspace::Environment& candidate : request.workspace.environments) {
    if (candidate.name == request.environment) {
      environment = &candidate;
      break;
    }
  }
  const workspace::Account* account = nullptr;
  if (environment != nullptr) {
    target.receiver_bic = environment->receiver_bic;
    for (const workspace::User& user : environment->users) {
      if (user.name == request.user) {
        account = find_account_by_key(user.accounts, request.account);
        break;
      }
    }
  }
  target.account = account != nullptr ? *account : default_account(request.history);
  return render_history_entry(request.workspace, target, request.history, request.id,
                              request.fields, budget);
}

}  // namespace quorvane::api
