// The web view paints with the CPU only where no GPU can be opened and the environment has not
// chosen already.
#include "painting.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.hpp"

namespace quorvane::app {
namespace {

TEST(Painting, AsksForTheCpuOnlyWithoutAGpuAndWithoutAChoiceMade) {
  struct Case {
    const char* setting;
    bool gpu;
    bool expected;
  };
  const Case cases[] = {
      {nullptr, false, true},
      {nullptr, true, false},
      {"0", false, false},
      {"1", true, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paints_with_cpu(c.setting, c.gpu), c.expected) << (c.setting ? c.setting : "(unset)") << ' ' << c.gpu;
  }
}

TEST(Painting, FindsARenderNodeAndNothingElse) {
  const test_support::TempFolder dri("quorvane-dri");
  EXPECT_FALSE(has_gpu_render_node(dri.path() / "missing"));
  EXPECT_FALSE(has_gpu_render_node(dri.path()));
  // A display's card alone is no render node.
  std::ofstream(dri.path() / "card0").put('\n');
  std::filesystem::create_directory(dri.path() / "by-path");
  EXPECT_FALSE(has_gpu_render_node(dri.path()));
  std::ofstream(dri.path() / "renderD128").put('\n');
  EXPECT_TRUE(has_gpu_render_node(dri.path()));
}

}  // namespace
}  // namespace quorvane::app
