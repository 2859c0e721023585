// The SWIFT x character set that block-4 field values are written in: upper- and lower-case
// ASCII letters, digits, CR, LF, space and ' ( ) + , - . / : ? — nothing outside ASCII.
// Validation reports the first character of a value that falls outside it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::standard {

namespace detail {
constexpr std::array<bool, 128> make_swift_x_table() {
  std::array<bool, 128> table{};
  for (char c = 'A'; c <= 'Z'; ++c) table[static_cast<unsigned char>(c)] = true;
  for (char c = 'a'; c <= 'z'; ++c) table[static_cast<unsigned char>(c)] = true;
  for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = true;
  for (const char c : std::string_view("\r\n '()+,-./:?")) table[static_cast<unsigned char>(c)] = true;
  return table;
}
inline constexpr std::array<bool, 128> kSwiftX = make_swift_x_table();
}  // namespace detail

// True for a byte that is a character of the set (every one of them is ASCII), for scans that
// look at each byte anyway.
inline bool is_swift_x_byte(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value < 128 && detail::kSwiftX[value];
}

// Offset of the first byte at or after `from` that is a CR or not a character of the set; the
// size of the text when there is none. Walks sixteen bytes at a time where it can.
std::size_t skip_swift_x_run(std::string_view text, std::size_t from);

// True for the 75 characters of the SWIFT x set.
bool is_swift_x_char(char32_t code_point);

// The first character of `text` outside the set, as UTF-8 text; a byte sequence that is not
// valid UTF-8 is given as U+FFFD, so the result is always valid UTF-8. None when every
// character is in the set. Runs in time linear in the text.
std::optional<std::string> first_outside_swift_x(std::string_view text);

}  // namespace quorvane::standard
