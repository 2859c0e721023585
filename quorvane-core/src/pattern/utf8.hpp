// UTF-8 in and out for the pattern engine: the parser reads the pattern as scalar values, and the
// translator and the generator write them back as UTF-8. The engine's one UTF-8 codec serves
// here too, so a pattern and the text it is matched against agree on what a character is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/text.hpp"

namespace quorvane::pattern {

// The largest Unicode scalar value.
inline constexpr char32_t kMaxScalar = 0x10FFFF;

// The scalar values of a UTF-8 text; nothing when it is not valid UTF-8 (overlong forms and
// surrogates included).
inline std::optional<std::u32string> decode_utf8(std::string_view text) {
  auto decoded = support::decode_utf8(text);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

// A value that is no scalar value (a surrogate, or one above U+10FFFF) is written as U+FFFD, so
// what is written is always well-formed UTF-8.
inline void append_utf8(std::string& out, char32_t c) { support::append_utf8(out, c); }

inline std::string to_utf8(std::u32string_view text) { return support::encode_utf8(text); }

}  // namespace quorvane::pattern
