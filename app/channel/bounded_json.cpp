// The nesting check is a linear scan that only counts brackets outside strings; the parse
// itself is nlohmann's, which reports the position of the first fault.
#include "bounded_json.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "api/shell.hpp"

namespace quorvane::app {
namespace {

// The window sends back in one request (the automatic save) what it was answered when the
// workspace loaded: the request's bound takes the largest workspace that loads, with its envelope.
static_assert(kMaxRequestBytes >= api::kMaxWorkspaceJsonBytes + (64u << 10));

std::size_t nesting_depth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        deepest = std::max(deepest, ++depth);
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

}  // namespace

std::expected<nlohmann::json, std::string> parse_bounded_json(std::string_view text) {
  if (text.size() > kMaxRequestBytes) {
    return std::unexpected(fmt::format("the request is larger than {} bytes", kMaxRequestBytes));
  }
  if (nesting_depth(text) > kMaxRequestDepth) {
    return std::unexpected(
        fmt::format("the request is nested more than {} levels deep", kMaxRequestDepth));
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(fmt::format("the request is not JSON: {}", error.what()));
  }
}

std::expected<std::string, std::string> write_json_text(const nlohmann::json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

}  // namespace quorvane::app
