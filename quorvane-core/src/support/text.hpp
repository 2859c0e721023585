// UTF-8 text helpers shared by every reader and writer: validation with the byte offset of the
// first bad byte, decoding to code points, the Unicode White_Space set and trimming by it, and
// the two line-end conversions. Texts stay UTF-8 std::string; decode only where a rule counts
// characters.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane::support {

// One decoded character: its code point and the bytes it took. An invalid sequence decodes as
// U+FFFD with `valid` false and a length of the bytes that belong to the broken sequence (at
// least 1), so a walk over any byte string always advances.
struct DecodedChar {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool valid = false;
};

// Decodes the character that starts at byte `offset` (which must be below text.size()).
// Overlong forms, surrogates and code points above U+10FFFF are invalid.
DecodedChar decode_at(std::string_view text, std::size_t offset);

// Byte offset of the first byte that does not start a well-formed UTF-8 sequence; none when the
// whole text is valid. The engine's one validator (requests, answers, files): runs of ASCII,
// most of any text, are crossed many bytes at a time.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);
bool is_valid_utf8(std::string_view text);

// The code points of a valid text; the error names the byte offset of the first invalid byte
// ("invalid UTF-8 at byte 3").
std::expected<std::u32string, std::string> decode_utf8(std::string_view text);
// The code points of any text, with U+FFFD for each invalid sequence.
std::u32string decode_utf8_lossy(std::string_view text);

// Number of characters (code points); each invalid sequence counts as one.
std::size_t count_code_points(std::string_view text);

// Appends the UTF-8 form of `code_point`; a surrogate or a value above U+10FFFF appends U+FFFD.
void append_utf8(std::string& out, char32_t code_point);
std::string encode_utf8(std::u32string_view code_points);

// The 25 code points of Unicode's White_Space property (U+FEFF is not one of them).
bool is_white_space(char32_t code_point);

// The text without Unicode white space at its start, its end, or both. Invalid bytes are never
// white space, so trimming stops at them.
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

// Offset of the first `byte` at or after `from`; npos when there is none. Inline, sixteen bytes
// at a time (eight where SSE2 is missing), for the many searches over short values and lines,
// where calling out to memchr costs more than the search itself.
inline std::size_t find_byte(std::string_view text, char byte, std::size_t from = 0) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
    if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits));
  }
  // The last few bytes of a longer text: the sixteen that end it, those already passed masked.
  if (i < text.size() && text.size() >= 16) {
    const std::size_t start = text.size() - 16;
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + start));
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted))) >>
                      (i - start);
    if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits));
    return std::string_view::npos;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const std::uint64_t pattern = kOnes * static_cast<unsigned char>(byte);
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    const std::uint64_t x = word ^ pattern;
    // The lowest marked byte is the first `byte` (a borrow only marks bytes above a match);
    // the bytes are in memory order on a little-endian machine.
    if (const std::uint64_t marks = (x - kOnes) & ~x & kHighs; marks != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
      }
      break;
    }
  }
  for (; i < text.size(); ++i) {
    if (text[i] == byte) return i;
  }
  return std::string_view::npos;
}

#if defined(__SSE2__)
// Bit k set when byte k of `chunk` stops a plain run of a JSON string: a quote, a backslash, a
// control byte (one the unsigned minimum with 0x1F leaves unchanged) or, with
// `stop_at_non_ascii`, a byte of 0x80 or more.
inline unsigned json_stop_bits(__m128i chunk, bool stop_at_non_ascii) {
  const __m128i stops = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')),
                   _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'))),
      _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(0x1F)), chunk));
  const unsigned non_ascii = stop_at_non_ascii ? 0xFFFFu : 0u;
  return static_cast<unsigned>(_mm_movemask_epi8(stops)) |
         (static_cast<unsigned>(_mm_movemask_epi8(chunk)) & non_ascii);
}
#endif

// The first position at or after `from` whose byte a JSON string cannot hold as it stands: a
// control byte, a quote or a backslash, and with `stop_at_non_ascii` any byte of 0x80 or more;
// text.size() when there is none. Both the reader of request text and the answer writer cross
// every string with it, most of them short runs between two escapes (the CR LF of each line of
// a message), so it stays inline and takes sixteen bytes at a time (eight without SSE2).
inline std::size_t json_plain_end(std::string_view text, std::size_t from, bool stop_at_non_ascii) {
  std::size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    if (const unsigned hits = json_stop_bits(chunk, stop_at_non_ascii); hits != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(hits));
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    // Per byte: the high bit is set for a zero byte (and, after a borrow, only for bytes above
    // one that is zero), so the lowest bit set marks the first byte that stops the run.
    const auto zero_bytes = [](std::uint64_t word) { return (word - kOnes) & ~word & kHighs; };
    const std::uint64_t non_ascii = stop_at_non_ascii ? kHighs : 0;
    for (; i + 8 <= text.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      const std::uint64_t found = ((word - kOnes * 0x20) & ~word & kHighs) |
                                  zero_bytes(word ^ (kOnes * '"')) |
                                  zero_bytes(word ^ (kOnes * '\\')) | (word & non_ascii);
      if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == '"' || c == '\\' || (stop_at_non_ascii && c >= 0x80)) return i;
  }
  return text.size();
}

// json_plain_end that also copies the bytes it crosses, text[from, end), to `to`, for writers
// that copy every run they find: the scan's chunks are stored as they are loaded. It may also
// write up to fifteen bytes of the text that follow the run, never more than the
// text.size() - from bytes the whole rest would take, so `to` needs room for that rest.
inline std::size_t json_copy_plain(std::string_view text, std::size_t from, bool stop_at_non_ascii,
                                   char* to) {
  std::size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (i - from)), chunk);
    if (const unsigned hits = json_stop_bits(chunk, stop_at_non_ascii); hits != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(hits));
    }
  }
#endif
  const std::size_t end = json_plain_end(text, i, stop_at_non_ascii);
  if (end > i) std::memcpy(to + (i - from), text.data() + i, end - i);
  return end;
}

// ASCII classes, for formats defined over ASCII only (digits of a date, letters of a code).
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_alnum(char c) {
  return is_ascii_digit(c) || is_ascii_upper(c) || (c >= 'a' && c <= 'z');
}

// Error texts quote a value from input (a name, a path, a field) by at most this many bytes, so
// that refusing a value of megabytes does not answer with megabytes.
inline constexpr std::size_t kQuotedValueBytes = 200;

// The value as an error text quotes it: whole when it takes at most kQuotedValueBytes bytes, else
// its start up to a character boundary within that many bytes, followed by "…".
std::string quoted_value(std::string_view value);

// CR LF becomes LF; a lone CR is kept.
std::string crlf_to_lf(std::string_view text);
// The same written into `out` (cleared first), so a caller that converts many values reuses one
// buffer. Inline, as validation converts every multi-line field with it: the runs between CRs
// are copied whole.
inline void crlf_to_lf(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  std::size_t start = 0;
  for (;;) {
    const std::size_t cr = find_byte(text, '\r', start);
    if (cr == std::string_view::npos) break;
    // The LF of a pair is copied with the next run; a lone CR stays with this one.
    const bool pair = cr + 1 < text.size() && text[cr + 1] == '\n';
    out.append(text.substr(start, pair ? cr - start : cr + 1 - start));
    start = cr + 1;
  }
  out.append(text.substr(start));
}
// Every LF not already preceded by CR becomes CR LF; a lone CR is kept.
std::string lf_to_crlf(std::string_view text);

// True when the text is empty or Unicode white space only. Inline, as validation asks it of
// every line of every narrative: most lines open with a printable ASCII character, which
// settles it without decoding.
inline bool is_blank(std::string_view text) {
  if (!text.empty() && text.front() > ' ' && text.front() < 0x7F) return false;
  return trim_start(text).empty();
}

}  // namespace quorvane::support
