#include "standard/charset.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::standard {
namespace {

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
