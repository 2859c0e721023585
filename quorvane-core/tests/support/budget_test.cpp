#include "support/budget.hpp"

#include <gtest/gtest.h>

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

TEST(OutputBudget, ThrowsOncePastTheLimit) {
  OutputBudget budget(10);
  budget.charge(4);
  budget.charge(6);
  try {
    budget.charge(1);
    FAIL() << "no throw";
  } catch (const AnswerTooLarge& error) {
    EXPECT_STREQ(error.what(), "the answer would be larger than 10 bytes");
  }
}

}  // namespace
}  // namespace quorvane::support
