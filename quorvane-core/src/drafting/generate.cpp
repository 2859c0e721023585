// A generation run. The statement rows of a history, and the history context that indexes them,
// depend only on the history and the account's currency, so they are built once per pair and
// shared by every account that has it; each entry then costs one render. The parameter set is
// the run's own and moves on once per entry that was rendered or failed, so the n-th message of
// a run reads row n - 1 whatever was skipped before it.
#include "drafting/generate.hpp"

#include <fmt/format.h>

#include <cstdint>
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

namespace quorvane::drafting {

namespace {

using standard::MessageType;
using workspace::Account;
using workspace::AccountHistory;
using workspace::Environment;
using workspace::Generated;
using workspace::Transaction;
using workspace::User;

// The rows of one history for one currency and the context that renders from them. Held by
// pointer so the context's views into `rows` stay put while the cache grows.
struct HistoryRun {
  std::vector<StatementRow> rows;
  HistoryContext context;
};

using HistoryRuns = std::unordered_map<std::string, std::unique_ptr<HistoryRun>,
                                       TransparentStringHash, std::equal_to<>>;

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

bool is_statement(MessageType mt) { return mt == MessageType::MT940 || mt == MessageType::MT950; }

class Run {
 public:
  Run(const workspace::Workspace& workspace, const Selection& selection,
      support::OutputBudget* budget)
      : workspace_(workspace),
        selection_(selection),
        budget_(budget),
        parameters_(parameter_set_new(workspace.parameters)) {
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

  GenerateResult walk() {
    for (const Environment& environment : workspace_.environments) {
      if (selection_.environment && environment.name != *selection_.environment) continue;
      for (const User& user : environment.users) {
        if (selection_.user && user.name != *selection_.user) continue;
        for (const Account& account : user.accounts) {
          const std::string key = workspace::account_key(account);
          if (selection_.accounts && !accounts_.contains(key)) continue;
          const AccountContext context{environment.name, user.name, environment.receiver_bic,
                                       account};
          if (!generate_account(context, key)) return std::move(result_);
        }
      }
    }
    return std::move(result_);
  }

 private:
  // False when the run has to stop.
  bool generate_account(const AccountContext& account, const std::string& key) {
    const auto found = histories_.find(std::string_view(account.account.history));
    if (found == histories_.end()) {
      result_.notes.push_back(fmt::format("{} / {} / {}: account history \"{}\" does not exist",
                                          account.environment, account.user, key,
                                          account.account.history));
      return true;
    }
    const HistoryRun& run = history_run(*found->second, account.account.currency);
    for (const StatementRow& row : run.rows) {
      if (selection_.transactions && !transactions_.contains(row.id)) continue;
      if (selection_.statements_only && !is_statement(row.mt)) continue;
      const auto entry = run.context.entry_by_id.find(row.id);
      if (entry == run.context.entry_by_id.end()) continue;
      generate_entry(run.context, account, key, row, *entry->second);
      if (auto advanced = advance_parameter_row(parameters_); !advanced) {
        result_.notes.push_back(fmt::format("stopped: {}", param_error_display(advanced.error())));
        return false;
      }
    }
    return true;
  }

  void generate_entry(const HistoryContext& context, const AccountContext& account,
                      const std::string& key, const StatementRow& row, const Transaction& entry) {
    auto rendered = render_entry_fields(context, account, entry, entry.fields);
    if (!rendered) {
      result_.notes.push_back(fmt::format("{} / {} / {}: entry {} ({}): {}", account.environment,
                                          account.user, key, entry.id,
                                          standard::message_type_name(entry.mt), rendered.error()));
      return;
    }
    Generated generated;
    generated.environment = std::string(account.environment);
    generated.user = std::string(account.user);
    generated.account = key;
    generated.id = entry.id;
    generated.date = row.date;
    generated.mt = entry.mt;
    generated.template_name = entry.template_name;
    generated.path = unique_path(generated_path(account.environment, account.user, entry.id,
                                                account.account.bic, account.account.number,
                                                row.date, entry.mt, entry.template_name));
    generated.issues = generated_issues(*rendered);
    generated.fin = std::move(rendered->fin);
    result_.messages.push_back(std::move(generated));
  }

  // Names made safe can meet ("A/B" and "A:B"), and one user may hold two accounts with one
  // key: a path already handed out gets a counter before its extension, so the host writes
  // every message of the run to a file of its own.
  std::string unique_path(std::string path) {
    path.resize(path.size() - kPathExtension.size());
    return paths_.take(std::move(path), kPathExtension);
  }

  const HistoryRun& history_run(const AccountHistory& history, const std::string& currency) {
    std::string key = history.name;
    key.push_back('\0');
    key += currency;
    auto [slot, inserted] = runs_.try_emplace(std::move(key));
    if (inserted) {
      auto run = std::make_unique<HistoryRun>();
      run->rows = compute_statement(history.days, workspace_.templates,
                                    workspace_.settings.statement_start, currency);
      run->context = history_context_new(workspace_, history, run->rows, &parameters_);
      run->context.generators = &generators_;
      run->context.budget = budget_;
      slot->second = std::move(run);
    }
    return *slot->second;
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
  UniqueNames paths_;
  GenerateResult result_;
};

}  // namespace

GenerateResult generate_messages(const workspace::Workspace& workspace,
                                 const Selection& selection, support::OutputBudget* budget) {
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
