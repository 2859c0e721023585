// Navigation rules of the web view.
#include "navigation.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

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

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Repeated until nothing changes: a name encoded twice is still the same name to a mail program
// that decodes it twice.
std::string percent_decoded(std::string_view text) {
  // Each pass decodes every complete "%XY" escape once, and a pass that changes nothing ends the
  // loop; a pass that changes something makes the text two bytes shorter per escape, so the loop
  // ends. "%2541" becomes "%41", then "A".
  std::string current(text);
  for (;;) {
    std::string out;
    for (std::size_t i = 0; i < current.size(); ++i) {
      if (current[i] == '%' && i + 2 < current.size() && hex_digit(current[i + 1]) >= 0 &&
          hex_digit(current[i + 2]) >= 0) {
        out += static_cast<char>(hex_digit(current[i + 1]) * 16 + hex_digit(current[i + 2]));
        i += 2;
      } else {
        out += current[i];
      }
    }
    if (out == current) return out;
    current = std::move(out);
  }
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Mail programs read a header name without the white space around it.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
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

bool is_attaching_mailto(std::string_view url) {
  if (scheme_of(url) != "mailto") return false;
  // The fragment goes first, so a '?' that appears only in it starts no query.
  url = url.substr(0, url.find('#'));
  const auto question = url.find('?');
  if (question == std::string_view::npos) return false;
  std::string_view query = url.substr(question + 1);
  while (true) {
    const auto amp = query.find_first_of("&;");
    const std::string_view pair = query.substr(0, amp);
    // The name is the part before '=' (the whole pair when it has none), decoded and then trimmed.
    // So "Subject=hi&%20ATT%41CH=f" yields "attach" and the URL is refused.
    const std::string name = lowered(percent_decoded(pair.substr(0, pair.find('='))));
    if (name == "attach" || name == "attachment") return true;
    if (amp == std::string_view::npos) return false;
    query.remove_prefix(amp + 1);
  }
}

bool opens_externally(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kAllowed = {"http", "https", "mailto", "tel"};
  const auto scheme = scheme_of(url);
  return scheme && std::find(kAllowed.begin(), kAllowed.end(), *scheme) != kAllowed.end() &&
         !is_attaching_mailto(url);
}

bool allows_document(bool main_frame, std::string_view url) {
  return main_frame && is_embedded_url(url);
}

NavigationVerdict decide_navigation(const NavigationRequest& request) {
  // A navigation to the interface stays in place. The same URL asked for as a new window falls
  // through and is refused, because opens_externally rejects its scheme.
  if (!request.new_window && is_embedded_url(request.url)) return NavigationVerdict::allow;
  const bool plain_left_click =
      request.link_click && request.button == 1 && !request.meta && !request.alt;
  const bool asks_for_new_window = request.new_window || request.ctrl || request.shift;
  if (plain_left_click && asks_for_new_window && opens_externally(request.url)) {
    return NavigationVerdict::open_externally;
  }
  return NavigationVerdict::refuse;
}

}  // namespace quorvane::app
