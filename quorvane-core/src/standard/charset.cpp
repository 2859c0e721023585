// The set is a 128-entry table looked up byte by byte: every byte of a value in the set is
// ASCII, so a scan only decodes UTF-8 at the one byte where it stops.
#include "standard/charset.hpp"

#include "support/text.hpp"

namespace quorvane::standard {

bool is_swift_x_char(char32_t code_point) { return code_point < 128 && detail::kSwiftX[code_point]; }

std::optional<std::string> first_outside_swift_x(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 128) {
      if (detail::kSwiftX[byte]) continue;
      return std::string(1, static_cast<char>(byte));
    }
    const support::DecodedChar decoded = support::decode_at(text, i);
    if (!decoded.valid) return std::string("\xEF\xBF\xBD");
    return std::string(text.substr(i, decoded.length));
  }
  return std::nullopt;
}

}  // namespace quorvane::standard
