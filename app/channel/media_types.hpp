// Media types of the embedded interface files, by file-name extension.
#pragma once

#include <optional>
#include <string_view>

namespace quorvane::app {

// The media type for a path's extension (html, js, css, json, png, svg, woff2), or none.
std::optional<std::string_view> media_type_for(std::string_view path);

}  // namespace quorvane::app
