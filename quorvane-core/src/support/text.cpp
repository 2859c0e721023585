// UTF-8 is decoded by hand so that every reader reports the same offsets and treats broken
// input the same way: an invalid sequence is the maximal subpart of a would-be sequence (as
// Unicode recommends for U+FFFD substitution), so no valid character is ever swallowed by one.
#include "support/text.hpp"

#include <fmt/format.h>

namespace quorvane::support {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

DecodedChar decode_at(std::string_view text, std::size_t offset) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + offset;
  const std::size_t available = text.size() - offset;
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {lead, 1, true};

  std::size_t needed = 0;
  char32_t value = 0;
  // Bounds of the second byte; they exclude overlong forms, surrogates and values past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (in_range(lead, 0xC2, 0xDF)) {
    needed = 1;
    value = lead & 0x1F;
  } else if (in_range(lead, 0xE0, 0xEF)) {
    needed = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (in_range(lead, 0xF0, 0xF4)) {
    needed = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }

  for (std::size_t i = 1; i <= needed; ++i) {
    if (i >= available) return {kReplacement, i, false};
    const unsigned char byte = bytes[i];
    const bool ok = i == 1 ? in_range(byte, low, high) : in_range(byte, 0x80, 0xBF);
    if (!ok) return {kReplacement, i, false};
    value = (value << 6) | (byte & 0x3F);
  }
  return {value, needed + 1, true};
}

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    // Runs of ASCII, thirty-two bytes at a time (a request or a message is mostly one), then
    // eight.
#if defined(__SSE2__)
    while (offset + 32 <= text.size()) {
      const auto* at = reinterpret_cast<const __m128i*>(text.data() + offset);
      if (_mm_movemask_epi8(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1))) != 0) {
        break;
      }
      offset += 32;
    }
#endif
    while (offset + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + offset, sizeof word);
      if ((word & 0x8080808080808080u) != 0) break;
      offset += 8;
    }
    if (offset == text.size()) break;
    const auto c = static_cast<unsigned char>(text[offset]);
    if (c < 0x80) {
      ++offset;
      continue;
    }
    const DecodedChar decoded = decode_at(text, offset);
    if (!decoded.valid) return offset;
    offset += decoded.length;
  }
  return std::nullopt;
}

bool is_valid_utf8(std::string_view text) { return !first_invalid_utf8(text).has_value(); }

std::expected<std::u32string, std::string> decode_utf8(std::string_view text) {
  if (const auto bad = first_invalid_utf8(text)) {
    return std::unexpected(fmt::format("invalid UTF-8 at byte {}", *bad));
  }
  return decode_utf8_lossy(text);
}

std::u32string decode_utf8_lossy(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    const DecodedChar decoded = decode_at(text, offset);
    out.push_back(decoded.code_point);
    offset += decoded.length;
  }
  return out;
}

std::size_t count_code_points(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t offset = 0; offset < text.size(); ++count) {
    offset += decode_at(text, offset).length;
  }
  return count;
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    code_point = kReplacement;
  }
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (const char32_t c : code_points) append_utf8(out, c);
  return out;
}

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
    case 0x0020: case 0x0085: case 0x00A0: case 0x1680:
    case 0x2000: case 0x2001: case 0x2002: case 0x2003: case 0x2004: case 0x2005:
    case 0x2006: case 0x2007: case 0x2008: case 0x2009: case 0x200A:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return false;
  }
}

std::string_view trim_start(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    // An ASCII byte is a character of its own; most texts stop at their first byte.
    if (const auto byte = static_cast<unsigned char>(text[offset]); byte < 0x80) {
      if (!is_white_space(byte)) break;
      ++offset;
      continue;
    }
    const DecodedChar decoded = decode_at(text, offset);
    if (!decoded.valid || !is_white_space(decoded.code_point)) break;
    offset += decoded.length;
  }
  return text.substr(offset);
}

// Walks back from the end. Decoding never lets a sequence take an ASCII byte or a lead byte, so
// the character that ends the text starts at the last byte that is not a continuation byte (or
// the last byte is a broken sequence of its own), and it is found without decoding the rest.
std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (last < 0x80) {
      if (!is_white_space(last)) break;
      --end;
      continue;
    }
    // The nearest byte before that is not a continuation byte, at most three back.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    const DecodedChar decoded = decode_at(text, start);
    if (start + decoded.length != end || !decoded.valid || !is_white_space(decoded.code_point)) {
      break;
    }
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) {
  // A text that opens and ends with a printable ASCII character has nothing to trim.
  const auto graphic = [](char c) { return c > ' ' && c < 0x7F; };
  if (!text.empty() && graphic(text.front()) && graphic(text.back())) return text;
  return trim_end(trim_start(text));
}

std::string quoted_value(std::string_view value) {
  if (value.size() <= kQuotedValueBytes) return std::string(value);
  // Back off the continuation bytes of a character that the bound would split; a valid
  // character has at most three.
  std::size_t end = kQuotedValueBytes;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80; ++back) {
    --end;
  }
  std::string out(value.substr(0, end));
  out += "\u2026";
  return out;
}

std::string crlf_to_lf(std::string_view text) {
  std::string out;
  crlf_to_lf(text, out);
  return out;
}

std::string lf_to_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  // Line by line: each LF ends a line, and a CR right before it already belongs to the line end.
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) break;
    const std::size_t line_end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
    out.append(text.substr(start, line_end - start));
    out += "\r\n";
    start = lf + 1;
  }
  if (start < text.size()) out.append(text.substr(start));
  return out;
}

}  // namespace quorvane::support
