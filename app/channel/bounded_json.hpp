// Reading JSON text that comes from outside the program (the page's requests, the driver's
// input lines) with bounds on size and nesting, so that a hostile or broken request cannot
// exhaust memory or the stack of the code that copies and walks the value afterwards.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvane::app {

inline constexpr std::size_t kMaxRequestBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMaxRequestDepth = 512;

// Parses one JSON text within the bounds above. Errors are sentences for the user.
std::expected<nlohmann::json, std::string> parse_bounded_json(std::string_view text);

// Writes a value as compact JSON text; invalid UTF-8 inside a string fails with the writer's
// text instead of being passed on.
std::expected<std::string, std::string> write_json_text(const nlohmann::json& value);

}  // namespace quorvane::app
