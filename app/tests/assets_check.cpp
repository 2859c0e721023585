// The embedded interface as the build produced it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "assets.hpp"

namespace quorvane::app {
namespace {

// Lookups are exact. A path needs its leading slash and takes no query or "..", and "/" is not
// mapped to the index.
TEST(EmbeddedAssets, ServesTheInterfaceAndNothingElse) {
  auto index = read_embedded_file("/index.html");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->media_type, "text/html");
  EXPECT_NE(index->bytes.find("<title>Quorvane</title>"), std::string::npos);
  EXPECT_NE(index->bytes.find("lang=\"en\""), std::string::npos);

  for (const char* path : {"/favicon.png", "/logo-mark.png"}) {
    auto png = read_embedded_file(path);
    ASSERT_TRUE(png.has_value()) << path;
    EXPECT_EQ(png->media_type, "image/png");
  }
  for (const char* path : {"/", "index.html", "/index.html?x", "/../index.html", "/missing.js"}) {
    EXPECT_FALSE(read_embedded_file(path).has_value()) << path;
  }
  bool saw_script = false;
  // Every listed file must read back at its listed size. Its brotli form may be at most 63 bytes
  // longer, which leaves room for files that do not compress, such as PNGs.
  for (const auto& file : embedded_files()) {
    auto content = read_embedded_file(file.path);
    ASSERT_TRUE(content.has_value()) << file.path;
    EXPECT_EQ(content->bytes.size(), file.size);
    EXPECT_LT(file.brotli.size(), file.size + 64);
    saw_script = saw_script || file.media_type == "text/javascript";
  }
  EXPECT_TRUE(saw_script);
}

// Width and height from the IHDR chunk of a PNG.
std::pair<unsigned, unsigned> png_size(std::span<const unsigned char> png) {
  auto be32 = [&](std::size_t at) {
    return (unsigned{png[at]} << 24) | (unsigned{png[at + 1]} << 16) |
           (unsigned{png[at + 2]} << 8) | unsigned{png[at + 3]};
  };
  // Width sits at byte 16 and height at byte 20: after the 8-byte signature comes the IHDR chunk's
  // 4-byte length and 4-byte type. Both are read big-endian.
  return {be32(16), be32(20)};
}

TEST(EmbeddedAssets, IconsHaveTheirSizes) {
  EXPECT_EQ(png_size(window_icon_png()), std::make_pair(32u, 32u));
  auto favicon = read_embedded_file("/favicon.png");
  auto mark = read_embedded_file("/logo-mark.png");
  ASSERT_TRUE(favicon && mark);
  // Views a std::string's bytes as unsigned, the form png_size reads.
  auto bytes = [](const std::string& s) {
    return std::span(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  };
  EXPECT_EQ(png_size(bytes(favicon->bytes)), std::make_pair(64u, 64u));
  EXPECT_EQ(png_size(bytes(mark->bytes)), std::make_pair(256u, 256u));
}

TEST(EmbeddedAssets, PolicyAllowsNoInlineOrForeignScript) {
  // These are substring checks on the whole policy. The parsed check below covers each directive
  // on its own.
  const std::string policy(content_security_policy());
  EXPECT_NE(policy.find("default-src 'self'"), std::string::npos);
  EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
  EXPECT_EQ(policy.find("script-src 'self' 'unsafe-inline'"), std::string::npos);
  // The page holds no frame of its own and is never held in one.
  EXPECT_NE(policy.find("frame-src 'none'"), std::string::npos);
  EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
}

// default-src stands in for the fetch directives only: a directive that governs where the page
// may send the user or resolve its links must be set on its own, or it allows everything.
TEST(EmbeddedAssets, PolicyClosesWhatDefaultSrcDoesNotCover) {
  std::map<std::string, std::string, std::less<>> directives;
  std::string_view rest = content_security_policy();
  while (!rest.empty()) {
    // Splits on ';'. The last directive, with no ';' after it, ends at the string's end.
    // "default-src 'self'; base-uri 'none'" gives "default-src" with "'self'" and "base-uri" with
    // "'none'".
    const std::size_t end = std::min(rest.find(';'), rest.size());
    std::string_view directive = rest.substr(0, end);
    // Capping at the size avoids stepping past the end after the last directive.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    while (directive.starts_with(' ')) directive.remove_prefix(1);
    const std::size_t space = std::min(directive.find(' '), directive.size());
    const auto [at, added] = directives.emplace(std::string(directive.substr(0, space)),
                                                std::string(directive.substr(space + 1)));
    // A name given twice is reported, since emplace keeps the first value and the check would
    // otherwise read only that one.
    EXPECT_TRUE(added) << "directive given twice: " << at->first;
  }
  for (const char* name : {"base-uri", "form-action", "frame-ancestors"}) {
    const auto found = directives.find(name);
    ASSERT_NE(found, directives.end()) << name;
    // The value must be exactly 'none', with no other source beside it.
    EXPECT_EQ(found->second, "'none'") << name;
  }
}

}  // namespace
}  // namespace quorvane::app
