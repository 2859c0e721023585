// The engine's single entry: a command name and a JSON object of named arguments in, one JSON
// value or one error text out. The engine keeps nothing between calls.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvane::api {

// The 26 command names in table order.
std::span<const std::string_view> command_names();

// Never throws: every failure, including an unexpected exception inside a command, comes back
// as an error text.
std::expected<nlohmann::json, std::string> call_command(std::string_view name,
                                                        const nlohmann::json& args);

}  // namespace quorvane::api
