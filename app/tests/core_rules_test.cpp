// Rules of the shell that need no display: the set-up of the folders, request bounds,
// navigation, and the driver's line protocol.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "app_state.hpp"
#include "instance.hpp"
#include "bounded_json.hpp"
#include "engine_driver.hpp"
#include "navigation.hpp"

namespace quorvane::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The root carries the process id, so concurrent runs never share it; the first remove_all clears
// anything left by an earlier run with the same id.
TEST(PrepareAppState, CreatesTheDataFolderAndNothingInIt) {
  const fs::path root = fs::temp_directory_path() / ("quorvane-prepare-state-" + std::to_string(getpid()));
  fs::remove_all(root);
  // The data folder is named explicitly and HOME is set, so the output folder comes from HOME
  // alone: /home/ann plus Documents/Quorvane/Generated, unrelated to the data folder's path.
  auto state = prepare_app_state({(root / "x" / "data").string(), "/home/ann", std::nullopt,
                                  std::nullopt});
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_TRUE(fs::is_directory(root / "x" / "data"));
  // Preparing state makes the directory chain but must write no file into the data folder.
  EXPECT_TRUE(fs::is_empty(root / "x" / "data"));
  EXPECT_EQ(state->output_dir, fs::path("/home/ann/Documents/Quorvane/Generated"));
  fs::remove_all(root);

  // With neither HOME nor any other home source, set-up must fail; root was just removed, so the
  // next check shows the failed attempt made no directory either.
  auto homeless = prepare_app_state({(root / "data").string(), std::nullopt, std::nullopt,
                                     std::nullopt});
  EXPECT_FALSE(homeless.has_value());
  EXPECT_FALSE(fs::exists(root)) << "a failed set-up creates nothing";
}

// One window per data folder, whatever spelling of its path a second start uses; the folder is
// free again once the claim goes, and claiming writes nothing into it.
TEST(DataFolderClaim, KeepsASecondWindowOut) {
  const fs::path root = fs::temp_directory_path() / ("quorvane-claim-" + std::to_string(getpid()));
  fs::create_directories(root / "data");
  {
    // The claim is held as long as first lives; leaving the block releases it, which the claim on
    // the same folder after the block depends on.
    auto first = claim_data_folder(root / "data");
    ASSERT_TRUE(first.has_value()) << first.error().text;
    // root/./data names the same folder by another spelling, and the claim must still collide, so
    // it cannot depend on the path text as given.
    auto second = claim_data_folder(root / "." / "data");
    ASSERT_FALSE(second.has_value());
    EXPECT_TRUE(second.error().in_use);
    // The message quotes the path exactly as this caller spelt it, dot included.
    EXPECT_EQ(second.error().text, "data folder " + (root / "." / "data").string() +
                                       " is in use by another Quorvane window");
    fs::create_directories(root / "other");
    // A different folder is independent and can be claimed while the first claim is still held.
    EXPECT_TRUE(claim_data_folder(root / "other").has_value());
  }
  // After release the same folder can be claimed again, and it is still empty, so claiming leaves
  // no file behind in it.
  EXPECT_TRUE(claim_data_folder(root / "data").has_value());
  EXPECT_TRUE(fs::is_empty(root / "data"));
  // A folder that does not exist also fails, but with in_use false, which lets a caller tell a
  // missing folder from a busy one.
  auto missing = claim_data_folder(root / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_FALSE(missing.error().in_use);
  fs::remove_all(root);
}

TEST(BoundedJson, RefusesDeepNestingButNotBracketsInStrings) {
  // 600 opening brackets exceed the 512-level limit that the error text names.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  auto refused = parse_bounded_json(deep);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "the request is nested more than 512 levels deep");

  // 2000 brackets inside a string, followed by an escaped quote, are accepted: only structure
  // counts toward depth, and the escaped quote must not end the string early.
  const std::string in_string = "{\"t\":\"" + std::string(2000, '[') + "\\\"\"}";
  EXPECT_TRUE(parse_bounded_json(in_string).has_value());
  // Exactly 512 levels parses, so the limit is inclusive.
  EXPECT_TRUE(parse_bounded_json(std::string(512, '[') + std::string(512, ']')).has_value());

  auto broken = parse_bounded_json("{\"a\":");
  ASSERT_FALSE(broken.has_value());
  // Text that is not JSON gets the parser's own message behind a fixed prefix.
  EXPECT_TRUE(broken.error().starts_with("the request is not JSON: ")) << broken.error();
}

TEST(Navigation, KeepsThePageHomeAndOpensOnlyAllowedLinksOutside) {
  struct Case {
    NavigationRequest request;
    NavigationVerdict verdict;
  };
  const Case cases[] = {
      {{.url = "quorvane://app/index.html"}, NavigationVerdict::allow},
      {{.url = "quorvane://app/index.html#x"}, NavigationVerdict::allow},
      {{.url = "quorvane://apple/index.html"}, NavigationVerdict::refuse},
      {{.url = "quorvane://app"}, NavigationVerdict::refuse},
      {{.url = "https://example.org/"}, NavigationVerdict::refuse},
      {{.url = "https://example.org/", .link_click = true, .button = 1}, NavigationVerdict::refuse},
      {{.url = "https://example.org/", .new_window = true, .link_click = true, .button = 1},
       NavigationVerdict::open_externally},
      {{.url = "HTTP://example.org/", .link_click = true, .button = 1, .ctrl = true},
       NavigationVerdict::open_externally},
      {{.url = "mailto:a@b.c", .link_click = true, .button = 1, .shift = true},
       NavigationVerdict::open_externally},
      {{.url = "tel:+441234", .new_window = true, .link_click = true, .button = 1},
       NavigationVerdict::open_externally},
      {{.url = "https://x/", .new_window = true, .link_click = true, .button = 1, .meta = true},
       NavigationVerdict::refuse},
      {{.url = "https://x/", .new_window = true, .link_click = true, .button = 1, .alt = true},
       NavigationVerdict::refuse},
      {{.url = "https://x/", .new_window = true, .link_click = true, .button = 2},
       NavigationVerdict::refuse},
      {{.url = "https://x/", .new_window = true}, NavigationVerdict::refuse},
      {{.url = "file:///etc/passwd", .new_window = true, .link_click = true, .button = 1},
       NavigationVerdict::refuse},
      // A file dropped on the window asks the web view to show it in the page's place.
      {{.url = "file:///home/ann/statement.txt"}, NavigationVerdict::refuse},
      {{.url = "javascript:alert(1)", .link_click = true, .button = 1, .ctrl = true},
       NavigationVerdict::refuse},
      {{.url = "ftp://x/", .link_click = true, .button = 1, .ctrl = true}, NavigationVerdict::refuse},
      {{.url = "quorvane://app/index.html", .new_window = true}, NavigationVerdict::refuse},
  };
  for (const auto& c : cases) {
    // The URL is streamed on failure so the failing row can be identified.
    EXPECT_EQ(decide_navigation(c.request), c.verdict) << c.request.url;
  }
  // embedded_path_of keeps only the path of an app URL, dropping query and fragment, and gives
  // nullopt for any other scheme or host.
  EXPECT_EQ(embedded_path_of("quorvane://app/assets/a.js?v=1#top"), "/assets/a.js");
  EXPECT_EQ(embedded_path_of("https://app/x"), std::nullopt);
}

// A mailto link may not make the mail program attach one of the user's files, however the header
// name is spelt; other headers, and other schemes with such words, are no concern.
TEST(Navigation, MailtoLinksThatAttachFilesAreNotOpened) {
  struct Case {
    const char* url;
    bool attaching;
  };
  // The rows count a header as attaching when its name becomes attach or attachment after
  // percent-decoding (repeated: %2561 yields %61, then a), case folding and trimming spaces, with
  // or without a value; a semicolon also separates headers. Those words inside values, attached,
  // text after the fragment mark and non-mailto schemes do not count.
  const Case cases[] = {
      {"mailto:a@b.c?attach=/etc/passwd", true},
      {"MAILTO:a@b.c?subject=x&Attachment=~/.ssh/id_rsa", true},
      {"mailto:?body=x;ATTACH=file:///home/ann/secret", true},
      {"mailto:a@b.c?%61ttach=/etc/passwd", true},
      {"mailto:a@b.c?%2561ttach=/etc/passwd", true},
      {"mailto:a@b.c?%20attach%20=/etc/passwd", true},
      {"mailto:a@b.c?attach", true},
      {"mailto:a@b.c?subject=attach%3D1&body=attachment", false},
      {"mailto:a@b.c#?attach=/etc/passwd", false},
      {"mailto:a@b.c?attached=1", false},
      {"https://example.org/?attach=/etc/passwd", false},
  };
  // All three views must agree for each row: the direct check, opens_externally, and a qualifying
  // click sent through decide_navigation.
  for (const Case& c : cases) {
    EXPECT_EQ(is_attaching_mailto(c.url), c.attaching) << c.url;
    EXPECT_EQ(opens_externally(c.url), !c.attaching) << c.url;
    NavigationRequest click{.url = c.url, .new_window = true, .link_click = true, .button = 1};
    EXPECT_EQ(decide_navigation(click) == NavigationVerdict::open_externally, !c.attaching) << c.url;
  }
}

// No frame but the top one ever holds a document, so no other frame can post to the channel.
TEST(Navigation, OnlyTheTopFrameHoldsADocument) {
  struct Case {
    bool main_frame;
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {true, "quorvane://app/index.html", true},
      {true, "quorvane://app/index.html?x#y", true},
      {false, "quorvane://app/index.html", false},
      {false, "about:blank", false},
      {false, "data:text/html,<script>1</script>", false},
      {true, "https://example.org/", false},
      {true, "quorvane://apple/index.html", false},
      {true, "blob:quorvane://app/1234", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allows_document(c.main_frame, c.url), c.allowed) << c.main_frame << ' ' << c.url;
  }
}

TEST(EngineDriver, AnswersOneLinePerRequest) {
  const fs::path data = fs::temp_directory_path() / ("quorvane-driver-lines-" + std::to_string(getpid()));
  fs::remove_all(data);
  // The folders are given directly, without resolution; the output folder is data/out.
  const std::expected<AppFolders, std::string> folders = AppFolders{data, data / "out"};
  // This is the error that resolve_driver_folders gives without the variable; a host request made
  // with it answers with that same text.
  const std::expected<AppFolders, std::string> no_folders =
      std::unexpected(std::string("QUORVANE_DATA_DIR is not set: host requests need a data folder"));

  struct Case {
    const char* line;
    bool with_folders;
    json answer;
  };
  // Each answer holds either ok or error, and args may be missing or null. A request names exactly
  // one of three keys; a wrong type, two keys and a non-object each have their own message, and
  // app_info reports both folders and the version.
  const Case cases[] = {
      {R"({"engine":"nope","args":null})", true, {{"error", "unknown command \"nope\""}}},
      {R"({"engine":"nope"})", true, {{"error", "unknown command \"nope\""}}},
      {R"({"host":"defaultOutputFolder","args":null})", true, {{"ok", (data / "out").string()}}},
      {R"({"host":"defaultOutputFolder"})", false,
       {{"error", "QUORVANE_DATA_DIR is not set: host requests need a data folder"}}},
      {R"({"host":"readText","args":{}})", true, {{"error", "argument \"path\" is missing"}}},
      {R"({"app_info":null})", true,
       {{"ok", {{"dataDir", data.string()}, {"outputDir", (data / "out").string()}, {"version", "0.1.0"}}}}},
      {R"({"engine":5})", true, {{"error", "\"engine\" names the command as a string"}}},
      {R"({"engine":"a","host":"b"})", true,
       {{"error", "a request names exactly one of \"engine\", \"host\" and \"app_info\""}}},
      {R"([1])", true, {{"error", "a request is an object with \"engine\", \"host\" or \"app_info\""}}},
  };
  for (const auto& c : cases) {
    const std::string line = answer_driver_line(c.line, c.with_folders ? folders : no_folders);
    // Each answer must be a single protocol line, so it can hold no raw newline.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(json::parse(line), c.answer) << c.line;
  }
  // Text that is not JSON still gets an error object rather than breaking the session.
  const auto broken = json::parse(answer_driver_line("{nope", folders));
  EXPECT_TRUE(broken["error"].get<std::string>().starts_with("the request is not JSON"));
  fs::remove_all(data);
}

}  // namespace
}  // namespace quorvane::app
