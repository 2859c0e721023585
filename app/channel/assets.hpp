// The interface's files as built into the program: each stored Brotli-compressed under its
// absolute URL path, decompressed when the web view asks for it. The table is generated at
// build time from the interface's build output, together with the page's content-security
// policy and the window icon.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvane::app {

struct EmbeddedFile {
  std::string_view path;        // "/index.html"
  std::string_view media_type;  // "text/html"
  std::span<const unsigned char> brotli;
  std::size_t size;  // decompressed
};

struct EmbeddedContent {
  std::string bytes;
  std::string_view media_type;
};

// Every embedded file, in path order.
std::span<const EmbeddedFile> embedded_files();

// The file at exactly this path, decompressed; none for a path outside the table (and for a
// stored stream that does not decompress to its recorded size).
std::optional<EmbeddedContent> read_embedded_file(std::string_view path);

// Sent with every page: scripts only from the embedded origin, no inline script.
std::string_view content_security_policy();

// The 32 x 32 window icon as PNG bytes.
std::span<const unsigned char> window_icon_png();

}  // namespace quorvane::app
