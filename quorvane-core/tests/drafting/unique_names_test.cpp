// The one set of names a run hands out, as the batch and the generation run both keep it: over
// the run's own list of names, each added once it is handed out.
#include "drafting/unique_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::drafting {
namespace {

// Hands out a name for each stem in turn, keeping them as a run keeps its messages.
std::vector<std::string> handed_out(const std::vector<std::string>& stems) {
  std::vector<std::string> names;
  UniqueNames unique([&names](std::size_t index) -> std::string_view { return names[index]; });
  for (const std::string& stem : stems) {
    names.push_back(unique.free_name(stem));
    unique.add(names.size() - 1);
  }
  return names;
}

TEST(UniqueNames, FreeNamesStayAndTakenOnesCountOn) {
  struct Case {
    std::vector<std::string> stems;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {{"x", "y", "x", "x"}, {"x", "y", "x_1", "x_2"}},
      {{"x", "x", "x_1", "x"}, {"x", "x_1", "x_1_1", "x_2"}},
      {{"x_1", "x", "x"}, {"x_1", "x", "x_2"}},
      {{"a/x", "b/x", "a/x"}, {"a/x", "b/x", "a/x_1"}},
      {{"", ""}, {"", "_1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(handed_out(c.stems), c.names) << c.stems.size();
  }
}

TEST(UniqueNames, ManyNamesStayDistinctAsTheSetGrows) {
  std::vector<std::string> stems;
  for (int i = 0; i < 300; ++i) stems.push_back(i % 3 == 0 ? "same" : "n" + std::to_string(i % 7));
  const std::vector<std::string> names = handed_out(stems);
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = i + 1; j < names.size(); ++j) ASSERT_NE(names[i], names[j]);
  }
  EXPECT_EQ(names[0], "same");
  EXPECT_EQ(names[3], "same_1");
  EXPECT_EQ(names[297], "same_99");
}

}  // namespace
}  // namespace quorvane::drafting
