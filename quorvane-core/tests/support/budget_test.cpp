#include "support/budget.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quorvane::support {
namespace {

using nlohmann::json;

// The count is the length of the text the answer is written as, escapes included.
TEST(JsonTextSize, IsTheLengthOfTheCompactText) {
  const json values[] = {
      nullptr,
      true,
      -17,
      18446744073709551615u,
      1.5,
      "",
      "plain caf\u00e9",
      "quote \" backslash \\ controls \b\f\n\r\t \x01\x1f",
      json::array(),
      json::object(),
      json{{"b", {1, 2, {{"c", nullptr}}}}, {"a", "x"}, {"\n", json::array({json::object()})}},
  };
  for (const json& value : values) {
    EXPECT_EQ(json_text_size(value, kMaxAnswerBytes), value.dump().size()) << value.dump();
  }
  // Past the limit the count stops early, above it.
  const json big = json::array({std::string(100, 'x'), std::string(100, 'y')});
  EXPECT_GT(json_text_size(big, 50), 50u);
  EXPECT_LT(json_text_size(big, 50), big.dump().size());
}

// Passing the limit is recorded and stays recorded, whatever is charged after it; a foreseen
// answer that cannot fit in what is left is recorded the same way, before any of it is charged.
TEST(OutputBudget, RecordsOncePastTheLimit) {
  OutputBudget budget(10);
  EXPECT_TRUE(budget.charge(4));
  EXPECT_TRUE(budget.charge(6));
  EXPECT_FALSE(budget.exceeded());
  EXPECT_FALSE(budget.charge(1));
  EXPECT_TRUE(budget.exceeded());
  EXPECT_FALSE(budget.charge(0));
  EXPECT_TRUE(budget.exceeded());
  EXPECT_EQ(budget.used(), 11u);
  EXPECT_EQ(budget.error_text(), "the answer would be larger than 10 bytes");
  EXPECT_EQ(answer_too_large_text(), "the answer would be larger than 268435456 bytes");

  struct Case {
    std::uint64_t used, least, times;
    bool fits;
  };
  const Case cases[] = {
      {0, 5, 2, true},  {0, 6, 2, false},          {4, 3, 2, true},  {4, 4, 2, false},
      {0, 11, 0, true}, {0, UINT64_MAX, 1, false}, {10, 0, 5, true}, {0, 1, UINT64_MAX, false},
  };
  for (const Case& c : cases) {
    OutputBudget foreseen(10);
    foreseen.charge(c.used);
    EXPECT_EQ(foreseen.foresee(c.least, c.times), c.fits)
        << c.used << " " << c.least << " " << c.times;
    EXPECT_EQ(foreseen.exceeded(), !c.fits);
    EXPECT_EQ(foreseen.used(), c.used);
  }
}

}  // namespace
}  // namespace quorvane::support
