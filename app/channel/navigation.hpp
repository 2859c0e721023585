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

// True for a mailto URL that asks the mail program to attach a file (a header "attach" or
// "attachment", in any case or percent-encoding): a page must not be able to send the user's
// files away in a mail the user did not compose.
bool is_attaching_mailto(std::string_view url);

// True for http, https, mailto and tel URLs (scheme compared without regard to case), except a
// mailto URL that attaches a file.
bool opens_externally(std::string_view url);

// The command channel's message handler is visible to every frame of the page, and WebKitGTK does
// not say which frame posted a message. So the interface's own frame signs its messages: a
// script that runs first in the top frame only (never in a frame the page holds) puts a
// replacement where the page finds the handler, which puts a key, fresh for each window, in
// front of every message. A message without the key came from another frame.

// The key's length in characters.
inline constexpr std::size_t kChannelKeyLength = 32;

// The script for the top frame, holding `key`.
std::string channel_script(std::string_view key);

// The request text of a message signed with `key`; none for a message from anywhere else.
std::optional<std::string_view> signed_request(std::string_view message, std::string_view key);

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
