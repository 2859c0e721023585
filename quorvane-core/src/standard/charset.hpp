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

// The set's marks, besides letters, digits, space, CR and LF, in the order the field patterns
// have always listed them (the order is part of the pattern texts the interface is sent).
inline constexpr std::string_view kSwiftXMarks = "/-?:().,'+";

namespace detail {
constexpr std::array<bool, 128> make_swift_x_table() {
  std::array<bool, 128> table{};
  for (char c = 'A'; c <= 'Z'; ++c) table[static_cast<unsigned char>(c)] = true;
  for (char c = 'a'; c <= 'z'; ++c) table[static_cast<unsigned char>(c)] = true;
  for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = true;
  for (const char c : kSwiftXMarks) table[static_cast<unsigned char>(c)] = true;
  for (const char c : std::string_view("\r\n ")) table[static_cast<unsigned char>(c)] = true;
  return table;
}
inline constexpr std::array<bool, 128> kSwiftX = make_swift_x_table();

// A pattern text built at compile time, kept in a fixed buffer so that a string_view of it can
// stand in a constant table.
struct PatternText {
  std::array<char, 64> chars{};
  std::size_t size = 0;

  constexpr void append(std::string_view text) {
    for (const char c : text) chars[size++] = c;
  }
  constexpr void append_number(std::size_t n) {
    if (n >= 10) append_number(n / 10);
    chars[size++] = static_cast<char>('0' + n % 10);
  }
  constexpr std::string_view view() const { return {chars.data(), size}; }
};
}  // namespace detail

// The anchored pattern of one line of the set (every character but CR and LF) from `min` to
// `max` characters long: "^[A-Za-z0-9/\-?:().,'+ ]{1,16}$" for 1 and 16.
constexpr detail::PatternText swift_x_line_pattern(std::size_t min, std::size_t max) {
  detail::PatternText out;
  out.append("^[A-Za-z0-9");
  for (const char c : kSwiftXMarks) {
    // Only a hyphen means something inside a character class, where the marks stand.
    if (c == '-') out.append("\\");
    out.chars[out.size++] = c;
  }
  out.append(" ]{");
  out.append_number(min);
  out.append(",");
  out.append_number(max);
  out.append("}$");
  return out;
}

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
