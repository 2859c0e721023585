/*
 * Turns the desktop portal's colour-scheme number into an optional lean, and ranks the three
 * sources of the window's lean.
 */
#include "appearance.hpp"

namespace quorvane::app {

std::optional<bool> dark_from_color_scheme(std::uint32_t value) {
  if (value == 1) return true;
  if (value == 2) return false;
  return std::nullopt;
}

bool window_is_dark(const Appearance& appearance) {
  // Any chosen text other than "dark" gives light; the desktop's preference is then not consulted.
  if (appearance.chosen) return *appearance.chosen == "dark";
  return appearance.desktop_prefers_dark.value_or(appearance.toolkit_prefers_dark);
}

}  // namespace quorvane::app
