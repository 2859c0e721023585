// The build tool that embeds the interface: it must refuse what the page's policy would block
// or what the web view could not be served with a known media type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh per-process folder holding dist/assets and an icon, and TearDown removes
// it all.
class EmbedTool : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("quorvane-embed-tool-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "dist" / "assets");
    write("icon.png", "png");
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const fs::path& relative, const std::string& text) {
    std::ofstream(root_ / relative, std::ios::binary) << text;
  }
  // Passes the interface folder, icon, generated source and policy file as the tool's four
  // arguments with stderr discarded; std::system gives a nonzero status when the tool fails.
  int run() {
    const std::string command = std::string(QUORVANE_EMBED_TOOL) + " " + (root_ / "dist").string() +
                                " " + (root_ / "icon.png").string() + " " +
                                (root_ / "out.cpp").string() + " " + (root_ / "csp.txt").string() +
                                " 2>/dev/null";
    return std::system(command.c_str());
  }
  fs::path root_;
};

TEST_F(EmbedTool, EmbedsFilesAndWritesThePolicy) {
  write("dist/index.html", "<html><script type=\"module\" src=\"/assets/a.js\"></script></html>");
  write("dist/assets/a.js", "console.log(1)");
  ASSERT_EQ(run(), 0);
  std::ifstream generated(root_ / "out.cpp");
  const std::string text((std::istreambuf_iterator<char>(generated)), {});
  // The generated source pairs each embedded path with its media type.
  EXPECT_NE(text.find("\"/assets/a.js\", \"text/javascript\""), std::string::npos);
  std::ifstream csp(root_ / "csp.txt");
  std::string policy;
  std::getline(csp, policy);
  // The policy file's first line must allow scripts from the page's own origin.
  EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
}

// Three refusals in turn: an inline script, written here with an uppercase tag; a file with no
// known media type; and an interface without index.html.
TEST_F(EmbedTool, RefusesInlineScriptsAndUnknownFiles) {
  write("dist/index.html", "<html><SCRIPT>alert(1)</SCRIPT></html>");
  EXPECT_NE(run(), 0);
  write("dist/index.html", "<html></html>");
  write("dist/notes.txt", "x");
  EXPECT_NE(run(), 0);
  fs::remove(root_ / "dist" / "notes.txt");
  fs::remove(root_ / "dist" / "index.html");
  EXPECT_NE(run(), 0) << "an interface without index.html";
}

}  // namespace
