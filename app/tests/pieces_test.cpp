// Large texts cross between the page and the window in pieces: the window puts a request back
// together exactly, refuses one it cannot, and the web process cuts an answer only between
// characters.
#include "pieces.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bounded_json.hpp"

namespace quorvane::app {
namespace {

// "..." while more is to come, the text once whole, "!" and the reason when refused.
std::string outcome(const std::expected<std::optional<std::string>, std::string>& answer) {
  if (!answer) return "!" + answer.error();
  return answer->value_or("...");
}

TEST(Pieces, CutsUtf8OnlyBetweenCharacters) {
  // One, two, three and four bytes a character, and a text that is not UTF-8 at all.
  const std::vector<std::string> texts = {
      std::string(37, 'a'), "Größe · Größe · Größe · Ω", "€€€€€€€€€€€€€", "𝄞x𝄞xx𝄞xxx𝄞𝄞𝄞",
      std::string(20, '\x80')};
  for (const std::string& text : texts) {
    for (std::size_t most = 1; most <= 9; ++most) {
      std::string joined;
      std::size_t pieces = 0;
      for (std::size_t at = 0; at < text.size(); ++pieces) {
        const std::size_t end = utf8_piece_end(text, at, most);
        ASSERT_GT(end, at) << text << ' ' << most;
        ASSERT_LE(end - at, most);
        const bool utf8 = text[0] != '\x80';
        // Every piece of UTF-8 starts a character, so each decodes on its own (a piece holds
        // at least one character of up to four bytes).
        if (utf8 && most >= 4 && end < text.size()) {
          EXPECT_NE(static_cast<unsigned char>(text[end]) & 0xC0U, 0x80U) << text << ' ' << most;
        }
        joined.append(text, at, end - at);
        at = end;
      }
      EXPECT_EQ(joined, text);
      EXPECT_GE(pieces, (text.size() + most - 1) / most);
    }
  }
  EXPECT_EQ(utf8_piece_end("abc", 3, 2), 3U);
  EXPECT_EQ(utf8_piece_end("", 0, 2), 0U);
}

TEST(Pieces, PutsARequestTogetherInOrderAndRefusesWhatCannotBe) {
  RequestPieces pieces;
  // Two requests under way at once, each whole at its last piece.
  EXPECT_EQ(outcome(pieces.add(1, 0, "{\"command\":", false)), "...");
  EXPECT_EQ(outcome(pieces.add(2, 0, "[1,", false)), "...");
  EXPECT_EQ(outcome(pieces.add(1, 1, "\"engine\"", false)), "...");
  EXPECT_EQ(outcome(pieces.add(2, 1, "2]", true)), "[1,2]");
  EXPECT_EQ(outcome(pieces.add(1, 2, "}", true)), "{\"command\":\"engine\"}");
  EXPECT_EQ(pieces.under_way(), 0U);

  // A piece 0 starts its number afresh: what a replaced document left is dropped.
  ASSERT_TRUE(pieces.add(3, 0, "stale", false));
  EXPECT_EQ(outcome(pieces.add(3, 0, "fresh", false)), "...");
  EXPECT_EQ(outcome(pieces.add(3, 1, "!", true)), "fresh!");

  struct Refused {
    const char* what;
    std::vector<double> indexes;  // the last one carries the end
    std::string reason;
  };
  const std::vector<Refused> refused = {
      {"a piece skipped", {0, 2}, "a piece of the request is missing"},
      {"a piece twice", {0, 1, 1}, "a piece of the request is missing"},
      {"no first piece", {1, 2}, "a piece of the request is missing"},
      {"an index that is no whole number", {0, 0.5}, "a piece of a request is not numbered"},
      {"a negative index", {-1}, "a piece of a request is not numbered"},
  };
  for (const Refused& c : refused) {
    std::expected<std::optional<std::string>, std::string> answer;
    for (std::size_t i = 0; i < c.indexes.size(); ++i) {
      answer = pieces.add(9, c.indexes[i], "x", i + 1 == c.indexes.size());
    }
    ASSERT_FALSE(answer) << c.what;
    EXPECT_EQ(answer.error(), c.reason) << c.what;
    // Once refused, a request stays refused to its end, and nothing of it is kept.
    pieces.clear();
  }
  for (const double number : {-1.0, 1.5, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(pieces.add(number, 0, "x", true)) << number;
  }
  // Pieces after a refusal are not kept, and the end says why.
  EXPECT_TRUE(pieces.add(4, 0, "a", false));
  EXPECT_TRUE(pieces.add(4, 2, "b", false));
  EXPECT_TRUE(pieces.add(4, 3, "c", false));
  const auto missing = pieces.add(4, 4, "d", true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "a piece of the request is missing");
  EXPECT_EQ(pieces.under_way(), 0U);
}

TEST(Pieces, HoldsNoRequestBeyondTheBound) {
  RequestPieces pieces;
  const std::string half(kMaxRequestBytes / 2, 'x');
  ASSERT_TRUE(pieces.add(1, 0, half, false));
  ASSERT_TRUE(pieces.add(1, 1, half, false));
  ASSERT_TRUE(pieces.add(1, 2, "y", false));
  const auto answer = pieces.add(1, 3, "}", true);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "the request is larger than 268435456 bytes");
  // Exactly the bound is whole.
  ASSERT_TRUE(pieces.add(2, 0, half, false));
  const auto full = pieces.add(2, 1, half, true);
  ASSERT_TRUE(full && *full);
  EXPECT_EQ((*full)->size(), kMaxRequestBytes);
}

}  // namespace
}  // namespace quorvane::app
