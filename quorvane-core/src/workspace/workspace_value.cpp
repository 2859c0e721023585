// The named readers and writers of the workspace's value form; each is the generic record rule
// of json_value.hpp applied to one record of the model.
#include "workspace/standard_values.hpp"
#include "workspace/workspace_value.hpp"

#include "standard/message_types.hpp"

namespace quorvane::workspace {

// Each reader hands the whole value to the generic from_value of json_value.hpp for one model
// type; its error texts come back as they are, without a position.
ReadResult<Workspace> workspace_from_value(const Json& value) {
  return from_value<Workspace>(value);
}
ReadResult<std::vector<Environment>> environments_from_value(const Json& value) {
  return from_value<std::vector<Environment>>(value);
}
ReadResult<std::vector<User>> users_from_value(const Json& value) {
  return from_value<std::vector<User>>(value);
}
ReadResult<std::vector<Account>> accounts_from_value(const Json& value) {
  return from_value<std::vector<Account>>(value);
}
ReadResult<AccountHistory> account_history_from_value(const Json& value) {
  return from_value<AccountHistory>(value);
}
ReadResult<std::vector<HistoryDay>> days_from_value(const Json& value) {
  return from_value<std::vector<HistoryDay>>(value);
}
ReadResult<std::vector<Transaction>> transactions_from_value(const Json& value) {
  return from_value<std::vector<Transaction>>(value);
}
ReadResult<std::vector<MessageTemplate>> templates_from_value(const Json& value) {
  return from_value<std::vector<MessageTemplate>>(value);
}
ReadResult<Settings> settings_from_value(const Json& value) { return from_value<Settings>(value); }

// Writers go through the generic to_value; the list writers below build an array element by
// element, in span order.
Json workspace_to_value(const Workspace& workspace) { return to_value(workspace); }

Json environments_to_value(std::span<const Environment> environments) {
  Json out = Json::array();
  for (const Environment& environment : environments) out.push_back(to_value(environment));
  return out;
}

Json accounts_to_value(std::span<const Account> accounts) {
  Json out = Json::array();
  for (const Account& account : accounts) out.push_back(to_value(account));
  return out;
}

Json history_to_value(const AccountHistory& history) { return to_value(history); }

Json field_map_to_value(const FieldMap& fields) { return to_value(fields); }

// Assigning through operator[] replaces any value already under the key, so an entry writer sets
// its one key however the object was built before.
void serialize_mt_field(Json& object, MessageType type) { object["mt"] = to_value(type); }

// Each Decimal is written through to_value and keeps its place in the list.
void serialize_forward_field(Json& object, std::span<const Decimal> forward) {
  Json list = Json::array();
  for (const Decimal& value : forward) list.push_back(to_value(value));
  object["forward"] = std::move(list);
}

// Tags are written through the standard layer's tags_to_value, as tag names in list order.
void serialize_tags_entry(Json& object, std::span<const Tag> tags) {
  object["tags"] = standard::tags_to_value(tags);
}

void serialize_template_entry(Json& object, std::string_view name) {
  object["template"] = std::string(name);
}

}  // namespace quorvane::workspace
