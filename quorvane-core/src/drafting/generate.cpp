// A generation run. The statement rows of a history, and the history context that indexes them,
// depend only on the history and the account's currency, so they are built once per pair and
// shared by every account that has it; each entry then costs one render. The parameter set is
// the run's own and moves on once per entry that was rendered or failed, so the n-th message of
// a run reads row n - 1 whatever was skipped before it.
//
// A run of a million messages must fit beside its answer, so the answer is most of what a run
// holds: it is sized once before the walk, a message keeps its text at its own length and
// shares the names it repeats with the other messages of its account, the set of paths handed
// out refers to the answer's paths instead of copying them, and of a history's statement rows
// only what a render reads is kept, until the last account that reads them.
#include "drafting/generate.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "drafting/builtins.hpp"
#include "drafting/entry.hpp"
#include "drafting/params.hpp"
#include "drafting/render.hpp"
#include "drafting/statement.hpp"
#include "drafting/unique_names.hpp"
#include "standard/datefmt.hpp"
#include "standard/issues.hpp"
#include "standard/message_types.hpp"
#include "support/text.hpp"

namespace quorvane::drafting {

namespace {

using standard::MessageType;
using workspace::Account;
using workspace::AccountHistory;
using workspace::Environment;
using workspace::Generated;
using workspace::Transaction;
using workspace::User;

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// What a render reads from a statement row. A whole row is several times the size of the
// message made from it, so a run keeps this much of every row of a history and makes whole
// rows only for the render at hand.
struct RunRow {
  std::uint64_t id = 0;
  std::chrono::year_month_day date{};
  std::chrono::year_month_day opening_date{};
  std::uint32_t statement_number = 0;
  std::uint32_t sequence_number = 0;
  std::uint32_t problem = kNone;   // index of the row's first problem in HistoryRun::problems
  std::uint32_t balances = kNone;  // index in HistoryRun::balances; MT900/MT910 rows have none
  MessageType mt = MessageType::MT900;
};

// The balances a statement's render writes.
struct RunBalances {
  support::Decimal opening_ledger;
  support::Decimal closing_ledger;
  support::Decimal closing_available;
  std::vector<support::Decimal> forward;
};

// Id -> a value, sorted by id: the first of each id is kept.
template <typename T>
using IdIndex = std::vector<std::pair<std::uint64_t, T>>;

// The rows of one history for one currency, and the history's entries by id.
struct HistoryRun {
  const AccountHistory* history = nullptr;
  std::vector<RunRow> rows;  // row order
  std::vector<std::string> problems;
  std::vector<RunBalances> balances;
  IdIndex<std::uint32_t> row_by_id;         // the first row of an id in row order
  IdIndex<const Transaction*> entry_by_id;  // the first entry of an id in stored order
};

using HistoryRuns =
    std::unordered_map<std::string, HistoryRun, TransparentStringHash, std::equal_to<>>;

// Sorts by id, keeping the pairs of one id in their order, and keeps the first of each.
template <typename T>
void index_by_id(IdIndex<T>& index) {
  const auto by_id = [](const auto& a, const auto& b) { return a.first < b.first; };
  const auto same_id = [](const auto& a, const auto& b) { return a.first == b.first; };
  std::stable_sort(index.begin(), index.end(), by_id);
  index.erase(std::unique(index.begin(), index.end(), same_id), index.end());
  index.shrink_to_fit();
}

template <typename T>
const T* find_by_id(const IdIndex<T>& index, std::uint64_t id) {
  const auto found = std::lower_bound(index.begin(), index.end(), id,
                                      [](const auto& entry, std::uint64_t key) {
                                        return entry.first < key;
                                      });
  return found != index.end() && found->first == id ? &found->second : nullptr;
}

// Only the first problem of a row is ever shown: it is what keeps the entry from a render.
void keep_row(HistoryRun& run, StatementRow& row) {
  RunRow& kept = run.rows.emplace_back();
  kept.id = row.id;
  kept.date = row.date;
  kept.opening_date = row.opening_date;
  kept.statement_number = row.statement_number;
  kept.sequence_number = row.sequence_number;
  kept.mt = row.mt;
  if (!row.problems.empty()) {
    kept.problem = static_cast<std::uint32_t>(run.problems.size());
    run.problems.push_back(std::move(row.problems.front()));
  }
  if (row.mt != MessageType::MT900 && row.mt != MessageType::MT910) {
    kept.balances = static_cast<std::uint32_t>(run.balances.size());
    run.balances.push_back(RunBalances{row.opening_ledger, row.closing_ledger,
                                       row.closing_available, std::move(row.forward)});
  }
}

HistoryRun history_run_new(const workspace::Workspace& workspace, const AccountHistory& history,
                           std::string_view currency) {
  HistoryRun run;
  run.history = &history;
  std::size_t entries = 0;
  for (const workspace::HistoryDay& day : history.days) entries += day.transactions.size();
  run.rows.reserve(entries);
  walk_statement(history.days, workspace.templates, workspace.settings.statement_start, currency,
                 [&run](StatementRow& row) { keep_row(run, row); });
  run.row_by_id.reserve(run.rows.size());
  for (std::size_t i = 0; i < run.rows.size(); ++i) {
    run.row_by_id.emplace_back(run.rows[i].id, static_cast<std::uint32_t>(i));
  }
  index_by_id(run.row_by_id);
  run.entry_by_id.reserve(entries);
  for (const workspace::HistoryDay& day : history.days) {
    for (const Transaction& entry : day.transactions) {
      run.entry_by_id.emplace_back(entry.id, &entry);
    }
  }
  index_by_id(run.entry_by_id);
  return run;
}

// The whole statement row of a kept one, with every member a render reads.
StatementRow whole_row(const HistoryRun& run, const RunRow& kept) {
  StatementRow row;
  row.id = kept.id;
  row.date = kept.date;
  row.mt = kept.mt;
  row.opening_date = kept.opening_date;
  row.statement_number = kept.statement_number;
  row.sequence_number = kept.sequence_number;
  if (kept.problem != kNone) row.problems.push_back(run.problems[kept.problem]);
  if (kept.balances != kNone) {
    const RunBalances& balances = run.balances[kept.balances];
    row.opening_ledger = balances.opening_ledger;
    row.closing_ledger = balances.closing_ledger;
    row.closing_available = balances.closing_available;
    row.forward = balances.forward;
  }
  return row;
}

// The history context of one render: the rows and entries of the entry and of the entries it
// reports, as history_context_new would index them for the whole history.
class RenderScope {
 public:
  const HistoryContext& prepare(const HistoryContext& base, const HistoryRun& run,
                                const Transaction& entry) {
    context_.workspace = base.workspace;
    context_.history = run.history;
    context_.parameters = base.parameters;
    context_.generators = base.generators;
    context_.budget = base.budget;
    context_.row_by_id.clear();
    context_.entry_by_id.clear();
    rows_.clear();
    rows_.reserve(1 + entry.items.size());
    add(run, entry.id);
    for (const std::uint64_t item : entry.items) add(run, item);
    context_.rows = rows_;
    return context_;
  }

 private:
  void add(const HistoryRun& run, std::uint64_t id) {
    if (context_.entry_by_id.contains(id)) return;
    if (const Transaction* const* entry = find_by_id(run.entry_by_id, id)) {
      context_.entry_by_id.emplace(id, *entry);
    }
    if (const std::uint32_t* row = find_by_id(run.row_by_id, id)) {
      context_.row_by_id.emplace(id, &rows_.emplace_back(whole_row(run, run.rows[*row])));
    }
  }

  std::vector<StatementRow> rows_;  // reserved for every row added, so the context's views hold
  HistoryContext context_;
};

// A folder part that must not leave the output folder or name it from its root.
std::string safe_folder_name(std::string_view text) {
  std::string safe = safe_file_name(text);
  if (safe.empty() || safe == "." || safe == "..") return "_";
  return safe;
}

// Field errors first, in descending key order, then the validation issues.
std::vector<standard::Issue> generated_issues(RenderedMessage& rendered) {
  std::vector<standard::Issue> issues;
  issues.reserve(rendered.errors.size() + rendered.issues.size());
  for (auto it = rendered.errors.rbegin(); it != rendered.errors.rend(); ++it) {
    const std::string& key = it->first;
    standard::Issue issue;
    issue.severity = standard::Severity::Error;
    issue.tag = key.substr(0, key.find('_'));
    issue.component = key;
    issue.message = fmt::format("expression for {}: {}", key, it->second);
    issues.push_back(std::move(issue));
  }
  for (standard::Issue& issue : rendered.issues) issues.push_back(std::move(issue));
  return issues;
}

// Every generated path ends with it.
constexpr std::string_view kPathExtension = ".txt";

// About the FIN text of a short confirmation, for sizing the answer of a run that a command's
// budget bounds.
constexpr std::uint64_t kModestMessageBytes = 256;

// The stem of a generated message's path: its path without the extension.
struct PathStem {
  const std::vector<Generated>* messages;
  std::string_view operator()(std::size_t index) const {
    const std::string& path = (*messages)[index].path;
    return std::string_view(path).substr(0, path.size() - kPathExtension.size());
  }
};

// The texts every message of one account repeats, made once for the account.
struct Origin {
  workspace::SharedText environment;
  workspace::SharedText user;
  workspace::SharedText account;  // account key "BIC/number"
};

class Run {
 public:
  Run(const workspace::Workspace& workspace, const Selection& selection,
      support::OutputBudget* budget)
      : workspace_(workspace),
        selection_(selection),
        budget_(budget),
        parameters_(parameter_set_new(workspace.parameters)) {
    base_.workspace = &workspace;
    base_.parameters = &parameters_;
    base_.generators = &generators_;
    base_.budget = budget;
    for (const AccountHistory& history : workspace.histories) {
      histories_.try_emplace(history.name, &history);
    }
    if (selection.accounts) {
      accounts_.insert(selection.accounts->begin(), selection.accounts->end());
    }
    if (selection.transactions) {
      transactions_.insert(selection.transactions->begin(), selection.transactions->end());
    }
  }

  std::expected<GenerateResult, std::string> walk() {
    plan();
    Origin origin;
    const Environment* environment_seen = nullptr;
    const User* user_seen = nullptr;
    each_account([&](const Environment& environment, const User& user, const Account& account,
                     std::string key) {
      if (environment_seen != &environment) {
        environment_seen = &environment;
        origin.environment = workspace::SharedText(environment.name);
      }
      if (user_seen != &user) {
        user_seen = &user;
        origin.user = workspace::SharedText(user.name);
      }
      origin.account = workspace::SharedText(std::move(key));
      const AccountContext context{environment.name, user.name, environment.receiver_bic, account};
      return generate_account(context, origin);
    });
    if (budget_ != nullptr && budget_->exceeded()) return std::unexpected(budget_->error_text());
    // A run that stopped early leaves most of the room it reserved unused.
    if (result_.messages.size() * 2 < result_.messages.capacity()) {
      result_.messages.shrink_to_fit();
    }
    return std::move(result_);
  }

 private:
  // Calls `visit(environment, user, account, key)` for every selected account in workspace
  // order while it answers true; false when a visit stopped the walk.
  template <typename Visit>
  bool each_account(Visit&& visit) {
    for (const Environment& environment : workspace_.environments) {
      if (selection_.environment && environment.name != *selection_.environment) continue;
      for (const User& user : environment.users) {
        if (selection_.user && user.name != *selection_.user) continue;
        for (const Account& account : user.accounts) {
          std::string key = workspace::account_key(account);
          if (selection_.accounts && !accounts_.contains(key)) continue;
          if (!visit(environment, user, account, std::move(key))) return false;
        }
      }
    }
    return true;
  }

  // Before the walk: how many accounts read each history run, so that its rows are freed after
  // the last of them, and room for every message the run can give, so that the answer is
  // allocated once rather than copied as it grows.
  void plan() {
    std::unordered_map<const AccountHistory*, std::size_t> selected;
    std::size_t messages = 0;
    each_account([&](const Environment&, const User&, const Account& account, std::string) {
      const auto found = histories_.find(std::string_view(account.history));
      if (found == histories_.end()) return true;
      ++readers_[run_key(*found->second, account.currency)];
      auto [count, inserted] = selected.try_emplace(found->second, 0);
      if (inserted) count->second = selected_entries(*found->second);
      messages += count->second;
      return true;
    });
    // A command's budget ends its run once the texts pass the limit, and many accounts reading
    // one long history can count far more messages than that: room is then made only for as
    // many messages of a modest size as fill the budget, and a run of smaller ones grows the
    // answer past it.
    if (budget_ != nullptr) {
      messages = std::min<std::uint64_t>(messages, budget_->limit() / kModestMessageBytes);
    }
    result_.messages.reserve(messages);
  }

  std::size_t selected_entries(const AccountHistory& history) const {
    std::size_t count = 0;
    for (const workspace::HistoryDay& day : history.days) {
      for (const Transaction& entry : day.transactions) {
        if (selection_.transactions && !transactions_.contains(entry.id)) continue;
        if (selection_.statements_only && !standard::books_balances(entry.mt)) continue;
        ++count;
      }
    }
    return count;
  }

  // False when the run has to stop.
  bool generate_account(const AccountContext& account, const Origin& origin) {
    const auto found = histories_.find(std::string_view(account.account.history));
    if (found == histories_.end()) {
      result_.notes.push_back(fmt::format("{} / {} / {}: account history \"{}\" does not exist",
                                          account.environment, account.user, origin.account.str(),
                                          support::quoted_value(account.account.history)));
      return true;
    }
    const std::string key = run_key(*found->second, account.account.currency);
    const bool go_on = generate_history(history_run(key, *found->second, account.account.currency),
                                        account, origin);
    release_history_run(key);
    return go_on;
  }

  bool generate_history(const HistoryRun& run, const AccountContext& account,
                        const Origin& origin) {
    for (const RunRow& row : run.rows) {
      if (selection_.transactions && !transactions_.contains(row.id)) continue;
      if (selection_.statements_only && !standard::books_balances(row.mt)) continue;
      const Transaction* const* entry = find_by_id(run.entry_by_id, row.id);
      if (entry == nullptr) continue;
      if (!generate_entry(scope_.prepare(base_, run, **entry), account, origin, row, **entry)) {
        return false;
      }
      if (auto advanced = advance_parameter_row(parameters_); !advanced) {
        result_.notes.push_back(fmt::format("stopped: {}", param_error_display(advanced.error())));
        return false;
      }
    }
    return true;
  }

  // False when the run has to stop: the budget is spent, so no answer comes of it.
  bool generate_entry(const HistoryContext& context, const AccountContext& account,
                      const Origin& origin, const RunRow& row, const Transaction& entry) {
    auto rendered = render_entry_fields(context, account, entry, entry.fields);
    if (!rendered) {
      if (budget_ != nullptr && budget_->exceeded()) return false;
      result_.notes.push_back(fmt::format("{} / {} / {}: entry {} ({}): {}", account.environment,
                                          account.user, origin.account.str(), entry.id,
                                          standard::message_type_name(entry.mt), rendered.error()));
      return true;
    }
    Generated generated;
    generated.environment = origin.environment;
    generated.user = origin.user;
    generated.account = origin.account;
    generated.id = entry.id;
    generated.date = row.date;
    generated.mt = entry.mt;
    generated.template_name = shared_template_name(entry.template_name);
    generated.path = unique_path(generated_path(account.environment, account.user, entry.id,
                                                account.account.bic, account.account.number,
                                                row.date, entry.mt, entry.template_name));
    generated.issues = generated_issues(*rendered);
    generated.fin = std::move(rendered->fin);
    // The text grew while it was written; the answer keeps it for the rest of the run.
    generated.fin.shrink_to_fit();
    result_.messages.push_back(std::move(generated));
    names_.add(result_.messages.size() - 1);
    return true;
  }

  const workspace::SharedText& shared_template_name(const std::string& name) {
    auto found = template_names_.find(name);
    if (found == template_names_.end()) {
      found = template_names_.try_emplace(name, workspace::SharedText(name)).first;
    }
    return found->second;
  }

  // Names made safe can meet ("A/B" and "A:B"), and one user may hold two accounts with one
  // key: a path already handed out gets "_" and a counter before its extension, so the host
  // writes every message of the run to a file of its own.
  std::string unique_path(std::string path) {
    path.resize(path.size() - kPathExtension.size());
    std::string unique = names_.free_name(std::move(path));
    unique += kPathExtension;
    return unique;
  }

  static std::string run_key(const AccountHistory& history, std::string_view currency) {
    std::string key = history.name;
    key.push_back('\0');
    key += currency;
    return key;
  }

  const HistoryRun& history_run(const std::string& key, const AccountHistory& history,
                                const std::string& currency) {
    auto found = runs_.find(key);
    if (found == runs_.end()) {
      found = runs_.try_emplace(key, history_run_new(workspace_, history, currency)).first;
    }
    return found->second;
  }

  // The rows of a history run are built for its first account and kept until its last.
  void release_history_run(const std::string& key) {
    const auto readers = readers_.find(key);
    if (readers != readers_.end() && --readers->second == 0) runs_.erase(key);
  }

  const workspace::Workspace& workspace_;
  const Selection& selection_;
  support::OutputBudget* budget_;
  ParameterSet parameters_;
  // Compiled pattern generators shared by every render of the run.
  decltype(EvalContext::generators) generators_;
  // Name -> the first history with that name.
  std::unordered_map<std::string_view, const AccountHistory*> histories_;
  std::unordered_set<std::string_view> accounts_;
  std::unordered_set<std::uint64_t> transactions_;
  HistoryRuns runs_;
  // What every render of the run shares: the workspace, the parameter set, the generators and
  // the budget.
  HistoryContext base_;
  RenderScope scope_;
  // Run key -> the accounts still to read that run.
  std::unordered_map<std::string, std::size_t> readers_;
  std::unordered_map<std::string, workspace::SharedText, TransparentStringHash, std::equal_to<>>
      template_names_;
  GenerateResult result_;
  UniqueNames<PathStem> names_{PathStem{&result_.messages}};
};

}  // namespace

std::expected<GenerateResult, std::string> generate_messages(const workspace::Workspace& workspace,
                                                             const Selection& selection,
                                                             support::OutputBudget* budget) {
  return Run(workspace, selection, budget).walk();
}

std::string safe_file_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F || byte == '/' || byte == ':' || byte == '\\') {
      out.push_back('_');
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080 to U+009F, the C1 controls, in their two-byte UTF-8 form.
      out.push_back('_');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string generated_path(std::string_view environment, std::string_view user, std::uint64_t id,
                           std::string_view bic, std::string_view number,
                           std::chrono::year_month_day date, standard::MessageType mt,
                           std::string_view template_name) {
  return fmt::format("{}/{}/{:06}_{}_{}_{}_{}_{}{}", safe_folder_name(environment),
                     safe_folder_name(user), id, safe_file_name(bic), safe_file_name(number),
                     standard::format_date(date, "yyMMdd"), standard::message_type_name(mt),
                     safe_file_name(template_name), kPathExtension);
}

}  // namespace quorvane::drafting
