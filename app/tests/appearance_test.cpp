// The window's light or dark side: the page's choice first, then the desktop's preference, then
// the toolkit's setting.
#include <gtest/gtest.h>

#include "appearance.hpp"

namespace quorvane::app {
namespace {

TEST(Appearance, ReadsTheDesktopsColourScheme) {
  EXPECT_EQ(dark_from_color_scheme(0), std::nullopt);
  EXPECT_EQ(dark_from_color_scheme(1), true);
  EXPECT_EQ(dark_from_color_scheme(2), false);
  EXPECT_EQ(dark_from_color_scheme(7), std::nullopt);
}

TEST(Appearance, ThePagesChoiceWinsThenTheDesktopThenTheToolkit) {
  struct Case {
    Appearance appearance;
    bool dark;
  };
  const Case cases[] = {
      {{std::string("dark"), false, false}, true},
      {{std::string("light"), true, true}, false},
      {{std::nullopt, true, false}, true},
      {{std::nullopt, false, true}, false},
      {{std::nullopt, std::nullopt, true}, true},
      {{std::nullopt, std::nullopt, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(window_is_dark(c.appearance), c.dark);
}

}  // namespace
}  // namespace quorvane::app
