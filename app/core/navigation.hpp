// What the web view may load and what leaves it. The page lives at quorvane://app/ and never
// navigates away: a link of an allowed scheme that the user opens as a new window (target
// "_blank", or a click with Ctrl or Shift) goes to the system's handler, every other navigation
// is refused. Kept apart from WebKit so that the rules are tested without a display.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::app {

inline constexpr std::string_view kScheme = "quorvane";
inline constexpr std::string_view kOrigin = "quorvane://app";
inline constexpr std::string_view kStartUrl = "quorvane://app/index.html";

// True for a URL of the embedded interface.
bool is_embedded_url(std::string_view url);

// The file path that an embedded URL asks for ("/index.html"), without query or fragment; none
// for any other URL.
std::optional<std::string> embedded_path_of(std::string_view url);

// True for http, https, mailto and tel URLs (scheme compared without regard to case).
bool opens_externally(std::string_view url);

struct NavigationRequest {
  std::string_view url;
  bool new_window = false;   // target "_blank" or window.open
  bool link_click = false;   // started by clicking a link
  unsigned button = 0;       // 1 for the left button
  bool ctrl = false;
  bool shift = false;
  bool meta = false;
  bool alt = false;
};

enum class NavigationVerdict { allow, open_externally, refuse };

NavigationVerdict decide_navigation(const NavigationRequest& request);

}  // namespace quorvane::app
