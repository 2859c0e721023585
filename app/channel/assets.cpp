// Lookup and decompression of the embedded files. The tables themselves live in the generated
// source (embedded_assets.cpp); this file only reads them.
#include "assets.hpp"

#include <brotli/decode.h>

#include <algorithm>

#include "assets_data.hpp"

namespace quorvane::app {

std::span<const EmbeddedFile> embedded_files() {
  return {generated::kEmbeddedFiles, generated::kEmbeddedFileCount};
}

std::optional<EmbeddedContent> read_embedded_file(std::string_view path) {
  const auto files = embedded_files();
  // A linear search for an exact match, so a path without its leading slash or with a different
  // case finds nothing; the first equal path wins.
  const auto found = std::find_if(files.begin(), files.end(),
                                  [&](const EmbeddedFile& file) { return file.path == path; });
  if (found == files.end()) return std::nullopt;
  // The buffer is sized to the recorded decompressed size, and decoded_size carries that room in
  // and the written length back out.
  std::string bytes(found->size, '\0');
  std::size_t decoded_size = bytes.size();
  const auto result = BrotliDecoderDecompress(
      found->brotli.size(), found->brotli.data(), &decoded_size,
      reinterpret_cast<std::uint8_t*>(bytes.data()));
  // A stream that fails to decode, or that decodes to a length other than the recorded size, gives
  // none rather than a short file.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != found->size) return std::nullopt;
  return EmbeddedContent{std::move(bytes), found->media_type};
}

std::string_view content_security_policy() { return generated::kContentSecurityPolicy; }

// The span points into the generated table itself; no bytes are copied.
std::span<const unsigned char> window_icon_png() {
  return {generated::kWindowIconPng, generated::kWindowIconPngSize};
}

}  // namespace quorvane::app
