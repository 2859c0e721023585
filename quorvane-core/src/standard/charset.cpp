// The set is a 128-entry table looked up byte by byte: every byte of a value in the set is
// ASCII, so a scan only decodes UTF-8 at the one byte where it stops.
#include "standard/charset.hpp"

#include "support/text.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane::standard {

namespace {

#if defined(__SSE2__)
// A mask of the bytes in [low, high]; bytes from 0x80 up compare as negative and fall outside.
__m128i in_range(__m128i bytes, char low, char high) {
  return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                       _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(high + 1))));
}

// A mask of the bytes that are in the set and are not CR: LF, space, ' ( ), + , - . / 0-9 :,
// ?, A-Z and a-z.
__m128i plain_swift_x(__m128i bytes) {
  __m128i mask = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
  mask = _mm_or_si128(mask, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
  mask = _mm_or_si128(mask, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('?')));
  mask = _mm_or_si128(mask, in_range(bytes, '\'', ')'));
  mask = _mm_or_si128(mask, in_range(bytes, '+', ':'));
  mask = _mm_or_si128(mask, in_range(bytes, 'A', 'Z'));
  return _mm_or_si128(mask, in_range(bytes, 'a', 'z'));
}
#endif

}  // namespace

std::size_t skip_swift_x_run(std::string_view text, std::size_t from) {
  std::size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(plain_swift_x(bytes)));
    if (plain != 0xFFFF) return i + static_cast<std::size_t>(__builtin_ctz(~plain & 0xFFFF));
  }
  // The last few bytes of a longer text: the sixteen that end it, those already passed masked.
  if (i < text.size() && text.size() >= 16) {
    const std::size_t start = text.size() - 16;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + start));
    const unsigned passed = (1u << (i - start)) - 1;
    const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(plain_swift_x(bytes))) | passed;
    if (plain != 0xFFFF) return start + static_cast<std::size_t>(__builtin_ctz(~plain & 0xFFFF));
    return text.size();
  }
#endif
  for (; i < text.size(); ++i) {
    if (text[i] == '\r' || !is_swift_x_byte(text[i])) return i;
  }
  return text.size();
}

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
