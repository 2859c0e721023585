// The tables that the build generates from the interface's files (see tools/embed_assets.cpp).
#pragma once

#include <cstddef>

#include "assets.hpp"

namespace quorvane::app::generated {

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;
extern const char kContentSecurityPolicy[];
extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

}  // namespace quorvane::app::generated
