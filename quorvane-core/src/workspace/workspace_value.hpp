// The workspace records as JSON values, as the engine commands and the host exchange them: one
// reader per record or list, the writers, and the entry writers that put one key into an object
// being built. Objects come out with their keys in byte order; errors carry no position.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "standard/issues.hpp"
#include "workspace/json_value.hpp"
#include "workspace/model.hpp"
#include "workspace/parameters.hpp"

namespace quorvane::workspace {

template <class T>
using ReadResult = std::expected<T, std::string>;

ReadResult<Workspace> workspace_from_value(const Json& value);
ReadResult<std::vector<Environment>> environments_from_value(const Json& value);
ReadResult<std::vector<User>> users_from_value(const Json& value);
ReadResult<std::vector<Account>> accounts_from_value(const Json& value);
ReadResult<AccountHistory> account_history_from_value(const Json& value);
ReadResult<std::vector<HistoryDay>> days_from_value(const Json& value);
ReadResult<std::vector<Transaction>> transactions_from_value(const Json& value);
ReadResult<std::vector<MessageTemplate>> templates_from_value(const Json& value);
ReadResult<Settings> settings_from_value(const Json& value);

Json workspace_to_value(const Workspace& workspace);
Json environments_to_value(std::span<const Environment> environments);
Json accounts_to_value(std::span<const Account> accounts);
Json history_to_value(const AccountHistory& history);
Json field_map_to_value(const FieldMap& fields);

// Entry writers: each puts one key with its value into `object`.
void serialize_mt_field(Json& object, MessageType type);                 // "mt"
void serialize_forward_field(Json& object, std::span<const Decimal> forward);  // "forward"
void serialize_tags_entry(Json& object, std::span<const Tag> tags);       // "tags"
void serialize_template_entry(Json& object, std::string_view name);       // "template"

}  // namespace quorvane::workspace
