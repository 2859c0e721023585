// Generating the messages of a workspace selection: every chosen entry of every chosen account's
// history rendered as that account sees it, each with the relative path of the file it belongs
// in. A run never fails as a whole; what goes wrong for one account or entry becomes a note, and
// only a stopping parameter that has run out ends it early.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standard/types.hpp"
#include "support/budget.hpp"
#include "workspace/generated.hpp"
#include "workspace/model.hpp"

namespace quorvane::drafting {

// What a run covers. An absent filter restricts nothing; a present empty list selects nothing.
struct Selection {
  std::optional<std::string> environment;                  // exact environment name
  std::optional<std::string> user;                         // exact user name, in every environment
  std::optional<std::vector<std::string>> accounts;        // account keys "BIC/number"
  std::optional<std::vector<std::uint64_t>> transactions;  // entry ids
  bool statements_only = false;  // only MT940 and MT950 entries; JSON key "statementsOnly"

  bool operator==(const Selection&) const = default;
};

struct GenerateResult {
  std::vector<workspace::Generated> messages;  // in generation order
  std::vector<std::string> notes;              // in the order they arose

  bool operator==(const GenerateResult&) const = default;
};

// Walks environments, users and accounts in workspace order and renders the selected entries of
// each account's history in row order, with one parameter set for the whole run (advanced after
// every entry rendered or failed, never after a skipped one). Statement rows are computed once
// per history and currency. A message whose path an earlier message of the run already has gets
// "_1", "_2", ... before ".txt", so every message has a file of its own. The text produced is
// charged to `budget` when there is one (see EvalContext::budget); the run fails, with the
// budget's error text, only once it is spent.
std::expected<GenerateResult, std::string> generate_messages(
    const workspace::Workspace& workspace, const Selection& selection,
    support::OutputBudget* budget = nullptr);

// The text with "/", ":", "\" and every control character (U+0000-U+001F, U+007F-U+009F)
// replaced by "_"; everything else, spaces and letters beyond ASCII included, unchanged.
std::string safe_file_name(std::string_view text);

// "{environment}/{user}/{id:06}_{bic}_{number}_{yyMMdd}_{MT}_{template}.txt" with every name made
// safe, and an environment or user part that would be empty, "." or ".." written "_", so the
// path always stays inside the folder it is joined to.
std::string generated_path(std::string_view environment, std::string_view user, std::uint64_t id,
                           std::string_view bic, std::string_view number,
                           std::chrono::year_month_day date, standard::MessageType mt,
                           std::string_view template_name);

}  // namespace quorvane::drafting
