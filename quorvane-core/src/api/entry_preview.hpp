// The preview of one account-history entry as one account would receive it, for the
// `renderEntry` command: reading its request (the whole workspace, of which it needs only a few
// entries' fields), settling the account it is rendered for, and rendering the entry.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/records.hpp"
#include "drafting/render.hpp"
#include "standard/field_values.hpp"
#include "support/budget.hpp"
#include "workspace/model.hpp"

namespace quorvane::api {

// The first account whose key ("BIC/number") is exactly `key`.
const workspace::Account* find_account_by_key(std::span<const workspace::Account> accounts,
                                              std::string_view key);

// The account a preview uses when the workspace lacks the requested one.
workspace::Account default_account(std::string_view history_name);

// The account an entry is rendered for, as the preview settled it.
struct PreviewAccount {
  std::string environment;
  std::string user;
  std::string receiver_bic;
  workspace::Account account;
};

// Renders entry `id` of the workspace's history `history_name` for `target`. Fails with
// "account history "{}" does not exist", "entry {} is not in "{}"" or the rendering's text.
// `fields`, when present, replaces the entry's own fields. The text produced is charged to
// `budget` when there is one (see drafting::HistoryContext::budget).
std::expected<drafting::RenderedMessage, std::string> render_history_entry(
    const workspace::Workspace& workspace, const PreviewAccount& target,
    std::string_view history_name, std::uint64_t id,
    const std::optional<standard::FieldMap>& fields, support::OutputBudget* budget = nullptr);

// The `renderEntry` request: the whole argument value is one EntryArgs record; its reader's text
// is the error as it stands. Of the workspace's histories only the requested one is kept, and
// only the field maps of the rendered entry and of those it reports are read into records.
std::expected<EntryArgs, std::string> read_entry_request(const nlohmann::json& args);
// The same record from the arguments' JSON text; false when the text is not one that reads
// exactly as its value would (the caller then reads the value).
bool read_entry_request_text(std::string_view args_text, EntryArgs& out);
// The entry the request names, rendered for the account it names (or a stand-in), charged to
// `budget` as render_history_entry is.
std::expected<drafting::RenderedMessage, std::string> render_entry_request(
    const EntryArgs& request, support::OutputBudget* budget = nullptr);

}  // namespace quorvane::api
