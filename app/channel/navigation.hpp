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
// not say which frame posted a message. So the page holds no frame that could post one: no
// sub-frame may load a document (the content policy refuses frames, and the response policy
// refuses every document but the top frame's), and every navigation of any frame to anything
// but the embedded interface is refused. A frame without a document of its own (about:blank)
// is the page's own object, reached only by the page's scripts. Every message therefore comes
// from the interface itself, however the web process handles its JavaScript objects.

// True when a frame may show the document of a response: only the top frame, and only the
// embedded interface.
bool allows_document(bool main_frame, std::string_view url);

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
