#include "standard/charset.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>

namespace quorvane::standard {
namespace {

// The run skipper stops at a CR or at any byte outside the set, wherever in a sixteen-byte block
// or in the tail it stands.
TEST(Charset, RunSkipperStopsAtCarriageReturnsAndOutsiders) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool stops = c == '\r' || !is_swift_x_byte(c);
    for (const std::size_t length : {10u, 16u, 40u}) {
      for (const std::size_t at : {0u, 5u, 9u, 15u, 16u, 31u, 37u}) {
        if (at >= length) continue;
        std::string text(length, 'A');
        text[at] = c;
        const std::string where = std::to_string(byte) + " at " + std::to_string(at) + " of " +
                                  std::to_string(length);
        EXPECT_EQ(skip_swift_x_run(text, 0), stops ? at : text.size()) << where;
        EXPECT_EQ(skip_swift_x_run(text, at + 1), text.size()) << where;
        if (at >= 3) EXPECT_EQ(skip_swift_x_run(text, at - 3), stops ? at : text.size()) << where;
      }
    }
  }
  EXPECT_EQ(skip_swift_x_run("", 0), 0u);
}

TEST(Charset, ExactlyTheSwiftXCharacters) {
  const std::string allowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789\r\n '()+,-./:?";
  int count = 0;
  for (char32_t c = 0; c < 0x300; ++c) {
    const bool expected = c < 128 && allowed.find(static_cast<char>(c)) != std::string::npos;
    EXPECT_EQ(is_swift_x_char(c), expected) << static_cast<unsigned>(c);
    count += is_swift_x_char(c) ? 1 : 0;
  }
  EXPECT_EQ(count, 75);
}

// The field patterns' class of one line is the set without its line ends, byte for byte, and
// keeps the text the patterns have always had.
TEST(Charset, LinePatternIsTheSetWithoutLineEnds) {
  EXPECT_EQ(swift_x_line_pattern(1, 16).view(), R"(^[A-Za-z0-9/\-?:().,'+ ]{1,16}$)");
  EXPECT_EQ(swift_x_line_pattern(0, 65).view(), R"(^[A-Za-z0-9/\-?:().,'+ ]{0,65}$)");
  const RE2 one(std::string(swift_x_line_pattern(1, 1).view()));
  ASSERT_TRUE(one.ok());
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    EXPECT_EQ(RE2::FullMatch(std::string(1, c), one), is_swift_x_byte(c) && c != '\r' && c != '\n')
        << byte;
  }
}

TEST(Charset, FirstCharacterOutsideTheSet) {
  EXPECT_EQ(first_outside_swift_x(""), std::nullopt);
  EXPECT_EQ(first_outside_swift_x("ABC/123\r\n(X)+,-.:?' "), std::nullopt);
  EXPECT_EQ(first_outside_swift_x("PAY \xC3\xA9_X"), "\xC3\xA9");
  EXPECT_EQ(first_outside_swift_x("PAY _\xC3\xA9"), "_");
  EXPECT_EQ(first_outside_swift_x("A\tB"), "\t");
  EXPECT_EQ(first_outside_swift_x("A{B}"), "{");
  EXPECT_EQ(first_outside_swift_x("\xF0\x9F\x98\x80!"), "\xF0\x9F\x98\x80");
  // A broken sequence is named by the replacement character, never by its raw bytes.
  EXPECT_EQ(first_outside_swift_x("AB\xFF"), "\xEF\xBF\xBD");
  EXPECT_EQ(first_outside_swift_x("AB\xC3"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quorvane::standard
