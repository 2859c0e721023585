// The engine's single entry: a command name and a JSON object of named arguments in, one JSON
// value or one error text out. The engine keeps nothing between calls.
#pragma once

#include <expected>
#include <optional>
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

// The same command run from its arguments' JSON text, its answer's JSON text appended to `out`
// (on an error `out` is left as it was). Answers none, with `out` unchanged, when the command or
// its request is one that only call_command answers exactly (any request this reader cannot
// vouch for reads the same way: a malformed one, one with a key given twice, ...); the caller
// then parses the request and calls call_command. What it does answer is byte for byte what
// call_command's value, dumped, or its error would be.
std::optional<std::expected<void, std::string>> try_call_command_text(std::string_view name,
                                                                      std::string_view args_text,
                                                                      std::string& out);

}  // namespace quorvane::api
