// Which way the window leans, light or dark. The page may choose one itself; while it follows the
// system, the desktop's own colour-scheme preference decides, and where the desktop states none,
// the toolkit's setting as it stood when the window opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane::app {

// The desktop portal's "color-scheme" value: 1 prefers dark, 2 prefers light, anything else
// states no preference.
std::optional<bool> dark_from_color_scheme(std::uint32_t value);

struct Appearance {
  std::optional<std::string> chosen;       // "light" or "dark" from the page; none follows the system
  std::optional<bool> desktop_prefers_dark;  // the desktop's preference, once known
  bool toolkit_prefers_dark = false;        // the toolkit's setting at start-up
};

bool window_is_dark(const Appearance& appearance);

}  // namespace quorvane::app
