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

}  // namespace quorvane::api
