#include "support/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::support {
namespace {

TEST(Utf8Validation, ReportsOffsetOfFirstInvalidByte) {
  struct Case {
    std::string text;
    std::optional<std::size_t> offset;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"plain ASCII", std::nullopt},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", std::nullopt},  // été € 😀
      {"\xEF\xBB\xBF", std::nullopt},                                     // U+FEFF
      {"\xF4\x8F\xBF\xBF", std::nullopt},                                 // U+10FFFF
      {"ab\x80", 2},                        // stray continuation byte
      {"a\xC0\x80", 1},                     // overlong NUL
      {"a\xC1\xBF", 1},                     // overlong
      {"\xE0\x80\x80", 0},                  // overlong three-byte
      {"xx\xED\xA0\x80", 2},                // surrogate U+D800
      {"\xF0\x80\x80\x80", 0},              // overlong four-byte
      {"\xF4\x90\x80\x80", 0},              // above U+10FFFF
      {"\xF5\x80\x80\x80", 0},              // lead byte never valid
      {"\xFF", 0},
      {"ok\xE2\x82", 2},                    // truncated at the end
      {"\xC3\xA9\xE2\x82x", 2},             // truncated before another character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_invalid_utf8(c.text), c.offset) << c.text;
    EXPECT_EQ(is_valid_utf8(c.text), !c.offset.has_value()) << c.text;
  }
}

TEST(Utf8Decoding, DecodesValidTextAndNamesTheBadByte) {
  EXPECT_EQ(decode_utf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80").value(),
            (std::u32string{U'a', 0xE9, 0x20AC, 0x1F600}));
  const auto bad = decode_utf8("abc\xC3(");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "invalid UTF-8 at byte 3");
}

TEST(Utf8Decoding, LossyDecodingReplacesMaximalSubparts) {
  // The truncated three-byte sequence is one replacement, and the "b" after it survives.
  EXPECT_EQ(decode_utf8_lossy("a\xE2\x82" "b"), (std::u32string{U'a', 0xFFFD, U'b'}));
  EXPECT_EQ(decode_utf8_lossy("\x80\x80"), (std::u32string{0xFFFD, 0xFFFD}));
  EXPECT_EQ(decode_utf8_lossy("\xED\xA0\x80"), (std::u32string{0xFFFD, 0xFFFD, 0xFFFD}));
}

TEST(Utf8Decoding, DecodeAtGivesLengthAndValidity) {
  const std::string text = "x\xE2\x82\xAC\xC3";
  EXPECT_EQ(decode_at(text, 0).length, 1u);
  const DecodedChar euro = decode_at(text, 1);
  EXPECT_TRUE(euro.valid);
  EXPECT_EQ(euro.code_point, 0x20ACu);
  EXPECT_EQ(euro.length, 3u);
  const DecodedChar truncated = decode_at(text, 4);
  EXPECT_FALSE(truncated.valid);
  EXPECT_EQ(truncated.length, 1u);
}

TEST(Utf8Decoding, CountsCodePoints) {
  EXPECT_EQ(count_code_points(""), 0u);
  EXPECT_EQ(count_code_points("abc"), 3u);
  EXPECT_EQ(count_code_points("\xC3\xA9t\xC3\xA9"), 3u);
  EXPECT_EQ(count_code_points("\xF0\x9F\x98\x80!"), 2u);
  EXPECT_EQ(count_code_points("a\xFF" "b"), 3u);  // an invalid byte counts as one
}

TEST(Utf8Encoding, RoundTripsAndReplacesNonCharacters) {
  const std::u32string code_points = {U'A', 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF};
  const std::string encoded = encode_utf8(code_points);
  EXPECT_TRUE(is_valid_utf8(encoded));
  EXPECT_EQ(decode_utf8(encoded).value(), code_points);

  std::string out;
  append_utf8(out, 0xD800);
  append_utf8(out, 0x110000);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(WhiteSpace, IsExactlyTheTwentyFiveCodePoints) {
  const char32_t expected[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                               0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                               0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                               0x2029, 0x202F, 0x205F, 0x3000};
  for (const char32_t c : expected) EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  std::size_t count = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) count += is_white_space(c) ? 1 : 0;
  EXPECT_EQ(count, 25u);
  // Often mistaken for white space, but not in the property.
  EXPECT_FALSE(is_white_space(0xFEFF));
  EXPECT_FALSE(is_white_space(0x200B));
  EXPECT_FALSE(is_white_space(0x180E));
  EXPECT_FALSE(is_white_space(0x1C));
}

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string text;
    std::string both;
    std::string start;
    std::string end;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"abc", "abc", "abc", "abc"},
      {" \t a b \r\n", "a b", "a b \r\n", " \t a b"},
      // NO-BREAK SPACE, IDEOGRAPHIC SPACE and NEXT LINE are trimmed.
      {"\xC2\xA0x\xE3\x80\x80\xC2\x85", "x", "x\xE3\x80\x80\xC2\x85", "\xC2\xA0x"},
      // The byte-order mark is not white space.
      {"\xEF\xBB\xBF x ", "\xEF\xBB\xBF x", "\xEF\xBB\xBF x ", "\xEF\xBB\xBF x"},
      // An invalid byte stops trimming and is kept.
      {" \xC2 ", "\xC2", "\xC2 ", " \xC2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim(c.text), c.both) << c.text;
    EXPECT_EQ(trim_start(c.text), c.start) << c.text;
    EXPECT_EQ(trim_end(c.text), c.end) << c.text;
  }
}

// Trimming the end walks back from the end; it must cut exactly where a walk that decodes the
// whole text from the start would, broken sequences included. Texts are drawn from pieces that
// put white space right after broken or complete sequences of every length.
TEST(Trim, EndMatchesAForwardDecodeOverMixedBytes) {
  const auto forward_trim_end = [](std::string_view text) {
    std::size_t keep = 0;
    for (std::size_t offset = 0; offset < text.size();) {
      const DecodedChar decoded = decode_at(text, offset);
      offset += decoded.length;
      if (!decoded.valid || !is_white_space(decoded.code_point)) keep = offset;
    }
    return text.substr(0, keep);
  };
  const std::string pieces[] = {
      " ",    "\t",  "\r\n", "a",    "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80",
      "\xE2\x80\xA9", "\xE3\x80\x80", "\xEF\xBB\xBF", "\x80", "\xBF",     "\xC2",      "\xE2\x80",
      "\xE3",  "\xF0\x9F\x98\x80", "\xF0\x9F\x98", "\xF0\x9F", "\xC0", "\xFF", "\xED\xA0\x80"};
  std::uint64_t state = 7;
  const auto next = [&](std::uint64_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % bound;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const std::uint64_t count = next(7);
    for (std::uint64_t k = 0; k < count; ++k) text += pieces[next(std::size(pieces))];
    ASSERT_EQ(trim_end(text), forward_trim_end(text)) << testing::PrintToString(text);
  }
}

// The search goes by sixteen, then eight bytes, then one: a match in every lane of every step,
// a second match after it, bytes that differ from the wanted one only in the high bit or by a
// borrow, and every start offset (also past the end) must find what std::string_view::find does.
TEST(FindByte, AgreesWithFindAtEveryOffsetAndLength) {
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {
      std::string text(length, '\x8A');  // '\n' with the high bit set
      for (std::size_t i = 0; i < length; ++i) {
        if (i % 3 == 0) text[i] = '\x0B';  // one above '\n'
      }
      if (at < length) text[at] = '\n';
      if (at + 5 < length) text[at + 5] = '\n';
      for (std::size_t from = 0; from <= length + 1; ++from) {
        const std::string_view view(text);
        EXPECT_EQ(find_byte(view, '\n', from), view.find('\n', from))
            << "length " << length << ", match at " << at << ", from " << from;
      }
    }
  }
  EXPECT_EQ(find_byte("ab\xFF" "cd", '\xFF'), 2U);
  EXPECT_EQ(find_byte(std::string(20, '\0') + "x", '\0', 3), 3U);
}

// The string scan (and the scan that copies what it crosses) goes by sixteen, then eight bytes, then one: each byte that stops it, in every
// lane of every step and from every start, among bytes that border on the stopping ones (space,
// DEL, a quote or backslash with the high bit set, which stop only with `stop_at_non_ascii`).
TEST(JsonPlainEnd, StopsWhereAByteByByteScanStops) {
  const auto stops = [](unsigned char c, bool non_ascii) {
    return c < 0x20 || c == '"' || c == '\\' || (non_ascii && c >= 0x80);
  };
  const std::string fillers = std::string(" \x7F!#[]") + "\xA2\xDC\xC3";
  for (const char stop : {'"', '\\', '\0', '\x1F', '\n', '\x80', '\xFF'}) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += fillers[i % fillers.size()];
        if (at < length) text[at] = stop;
        if (at + 3 < length) text[at + 3] = '"';
        for (const bool non_ascii : {false, true}) {
          for (std::size_t from = 0; from <= length; ++from) {
            std::size_t expected = from;
            while (expected < length &&
                   !stops(static_cast<unsigned char>(text[expected]), non_ascii)) {
              ++expected;
            }
            EXPECT_EQ(json_plain_end(text, from, non_ascii), expected)
                << "stop " << int(static_cast<unsigned char>(stop)) << ", length " << length
                << ", at " << at << ", from " << from << ", non-ASCII " << non_ascii;
            // The copy writes into exactly the room the rest of the text would take.
            std::vector<char> copy(length - from);
            ASSERT_EQ(json_copy_plain(text, from, non_ascii, copy.data()), expected);
            EXPECT_EQ(std::string_view(copy.data(), expected - from),
                      std::string_view(text).substr(from, expected - from));
          }
        }
      }
    }
  }
}

TEST(LineEnds, ConvertBothWaysAndKeepLoneCarriageReturns) {
  struct Case {
    std::string text;
    std::string lf;
    std::string crlf;
  };
  const Case cases[] = {
      {"", "", ""},
      {"a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
      {"a\nb\n", "a\nb\n", "a\r\nb\r\n"},
      {"\n\n", "\n\n", "\r\n\r\n"},
      {"a\rb", "a\rb", "a\rb"},
      {"a\r\r\nb", "a\r\nb", "a\r\r\nb"},
      {"mixed\r\nand\nlone\r", "mixed\nand\nlone\r", "mixed\r\nand\r\nlone\r"},
      // Past the first sixteen bytes, where the search for CR takes whole chunks.
      {"0123456789abcdefghij\r\nklmnopqrstuvwxyz\r\r\n",
       "0123456789abcdefghij\nklmnopqrstuvwxyz\r\n",
       "0123456789abcdefghij\r\nklmnopqrstuvwxyz\r\r\n"},
  };
  // One buffer for every case: what an earlier conversion left in it never shows.
  std::string buffer = "left over";
  for (const auto& c : cases) {
    EXPECT_EQ(crlf_to_lf(c.text), c.lf);
    crlf_to_lf(c.text, buffer);
    EXPECT_EQ(buffer, c.lf);
    EXPECT_EQ(lf_to_crlf(c.text), c.crlf);
  }
}

// A quoted value keeps every short value as it is and cuts a long one where a character ends.
TEST(QuotedValue, KeepsShortValuesAndCutsLongOnesAtACharacterBoundary) {
  const std::string e_acute = "\u00e9";   // two bytes
  const std::string euro = "\u20ac";      // three bytes
  const std::string face = "\U0001F600";  // four bytes
  const auto times = [](const std::string& unit, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += unit;
    return out;
  };
  struct Case {
    std::string value;
    std::string quoted;
  };
  const Case cases[] = {
      {"", ""},
      {"MT941", "MT941"},
      {std::string(200, 'A'), std::string(200, 'A')},
      {std::string(201, 'A'), std::string(200, 'A') + "\u2026"},
      {std::string(20'000'000, 'A'), std::string(200, 'A') + "\u2026"},
      {times(e_acute, 100), times(e_acute, 100)},
      {times(e_acute, 101), times(e_acute, 100) + "\u2026"},
      {"A" + times(e_acute, 100), "A" + times(e_acute, 99) + "\u2026"},
      {"AA" + times(euro, 80), "AA" + times(euro, 66) + "\u2026"},
      {"AAA" + times(face, 60), "AAA" + times(face, 49) + "\u2026"},
      // Bytes that are not UTF-8 are cut no further back than a character could reach.
      {std::string(300, '\x80'), std::string(197, '\x80') + "\u2026"},
  };
  for (const Case& c : cases) {
    const std::string quoted = quoted_value(c.value);
    EXPECT_EQ(quoted, c.quoted) << c.value.substr(0, 40);
    EXPECT_LE(quoted.size(), kQuotedValueBytes + 3);
    if (is_valid_utf8(c.value)) EXPECT_TRUE(is_valid_utf8(quoted));
  }
}

TEST(Blank, OnlyEmptyOrUnicodeWhiteSpaceIsBlank) {
  for (const std::string_view text : {"", " ", " \t\r\n", "\u2003", "\u3000 \u00a0"}) {
    EXPECT_TRUE(is_blank(text)) << text;
  }
  // A byte that is not UTF-8 is never white space, nor is U+FEFF.
  for (const std::string_view text : {"a", " a", "\u2003x", " \xff ", "\ufeff"}) {
    EXPECT_FALSE(is_blank(text)) << text;
  }
}

// ASCII is crossed in blocks of thirty-two and eight bytes: a sequence, good or bad, is judged
// the same in every lane of every block and at the end of the text.
TEST(Utf8Check, JudgesASequenceAtEveryOffset) {
  const std::pair<std::string, bool> sequences[] = {
      {"\xC3\xA9", true}, {"\xF0\x9F\x98\x80", true}, {"\xFF", false},
      {"\xC3", false},    {"\xED\xA0\x80", false},    {"\xC0\xAF", false},
  };
  for (const auto& [sequence, valid] : sequences) {
    for (std::size_t at = 0; at <= 70; ++at) {
      std::string text(70, 'a');
      text.insert(at, sequence);
      EXPECT_EQ(is_valid_utf8(text), valid) << "at " << at;
      EXPECT_EQ(first_invalid_utf8(text), valid ? std::nullopt : std::optional<std::size_t>(at))
          << "at " << at;
    }
  }
}

}  // namespace
}  // namespace quorvane::support
