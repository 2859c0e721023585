// Navigation rules of the web view.
#include "navigation.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace quorvane::app {
namespace {

std::optional<std::string> scheme_of(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    const bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) return std::nullopt;
    scheme += static_cast<char>(std::tolower(c));
  }
  return scheme;
}

}  // namespace

bool is_embedded_url(std::string_view url) {
  return url.size() > kOrigin.size() && url.starts_with(kOrigin) && url[kOrigin.size()] == '/';
}

std::optional<std::string> embedded_path_of(std::string_view url) {
  if (!is_embedded_url(url)) return std::nullopt;
  std::string_view path = url.substr(kOrigin.size());
  path = path.substr(0, path.find_first_of("?#"));
  return std::string(path);
}

bool opens_externally(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kAllowed = {"http", "https", "mailto", "tel"};
  const auto scheme = scheme_of(url);
  return scheme && std::find(kAllowed.begin(), kAllowed.end(), *scheme) != kAllowed.end();
}

NavigationVerdict decide_navigation(const NavigationRequest& request) {
  // An embedded URL asked for in a new window is not allowed here. Its scheme is not in the
  // external list, so it ends up refused.
  if (!request.new_window && is_embedded_url(request.url)) return NavigationVerdict::allow;
  const bool plain_left_click =
      request.link_click && request.button == 1 && !request.meta && !request.alt;
  const bool asks_for_new_window = request.new_window || request.ctrl || request.shift;
  // All three conditions must hold. A Ctrl+left-click on an https link opens externally, while a
  // plain click on the same link is refused.
  if (plain_left_click && asks_for_new_window && opens_externally(request.url)) {
    return NavigationVerdict::open_externally;
  }
  return NavigationVerdict::refuse;
}

}  // namespace quorvane::app
