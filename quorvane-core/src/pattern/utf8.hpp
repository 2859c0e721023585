// UTF-8 in and out for the pattern engine: the parser reads the pattern as scalar values, and the
// translator and the generator write them back as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::pattern {

// The largest Unicode scalar value.
inline constexpr char32_t kMaxScalar = 0x10FFFF;

// The scalar values of a UTF-8 text; nothing when it is not valid UTF-8 (overlong forms and
// surrogates included).
std::optional<std::u32string> decode_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t c);

std::string to_utf8(std::u32string_view text);

}  // namespace quorvane::pattern
