// The media types of the files the interface is built from; the build refuses any other kind,
// so the embedded table never holds a file the web view would have to guess at.
#include "media_types.hpp"

namespace quorvane::app {

std::optional<std::string_view> media_type_for(std::string_view path) {
  struct Entry {
    std::string_view extension;
    std::string_view media_type;
  };
  static constexpr Entry kTable[] = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".css", "text/css"},
      {".json", "application/json"}, {".png", "image/png"},      {".svg", "image/svg+xml"},
      {".woff2", "font/woff2"},
  };
  for (const auto& entry : kTable) {
    if (path.size() > entry.extension.size() && path.ends_with(entry.extension)) {
      return entry.media_type;
    }
  }
  return std::nullopt;
}

}  // namespace quorvane::app
