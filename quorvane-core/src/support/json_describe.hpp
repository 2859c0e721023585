// Descriptions of a found JSON value as the engine's reading errors name it ("invalid type:
// boolean `true`, expected a string"). Every layer that reads records from JSON words its errors
// with these, so a value reads the same wherever it is refused.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quorvane::support {

// "null", "boolean `true`", "integer `-1`", "floating point `12.5`", "string \"x\"", "sequence",
// "map".
std::string describe_value(const nlohmann::json& value);
// "string " and the text in double quotes, with backslash escapes for quotes, backslashes and
// control characters.
std::string describe_string(std::string_view text);
std::string describe_unsigned(std::uint64_t value);
std::string describe_signed(std::int64_t value);
// The shortest digits that read back as the same double: plain up to 16 integer digits or 4
// leading fraction zeros, "1.5e300" beyond, and ".0" on a whole number.
std::string describe_float(double value);

}  // namespace quorvane::support
