// Both records are read by the workspace's generic record reader (their declarations are in the
// header), so their keys, required keys, array form and error order follow exactly the rules
// every other record of the engine follows.
#include "api/records.hpp"

#include "api/value_forms.hpp"
#include "api/wire.hpp"
#include "standard/message_types.hpp"
#include "workspace/json_value.hpp"
#include "workspace/parameters.hpp"
#include "workspace/standard_values.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::api {

std::expected<Selection, std::string> selection_from_value(const nlohmann::json& value) {
  return workspace::from_value<Selection>(value);
}

nlohmann::json draft_result(const drafting::Draft& draft) {
  return drafting::draft_to_value(draft);
}

nlohmann::json rendered_result(const drafting::RenderedMessage& message) {
  return drafting::rendered_message_to_value(message);
}

nlohmann::json balances_result(std::span<const drafting::StatementRow> rows) {
  ValueWriter out;
  write_statement_rows(out, rows);
  return out.take();
}

nlohmann::json strings_result(std::span<const std::string> texts) {
  nlohmann::json out = nlohmann::json::array();
  for (const std::string& text : texts) out.push_back(text);
  return out;
}

nlohmann::json tags_result(std::span<const standard::Tag> tags) {
  return standard::tags_to_value(tags);
}

nlohmann::json default_fields_result(const standard::FieldMap& fields) {
  return workspace::field_map_to_value(fields);
}

nlohmann::json generated_result(const drafting::GenerateResult& result) {
  return drafting::generate_result_to_value(result);
}

nlohmann::json batch_result(const drafting::BatchResult& result) {
  return drafting::batch_result_to_value(result);
}

}  // namespace quorvane::api
