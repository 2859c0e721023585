// The one scanner of a request's command name and arguments' text, as the driver's lines and the
// page's engine requests use it.
#include "request_scan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvane::app {
namespace {

struct Case {
  std::string text;
  std::optional<std::string> name;  // none: the scan declines
  std::string args;
};

TEST(ScanCommandText, FindsTheNameAndLeavesTheArgumentsText) {
  const std::vector<Case> cases = {
      {R"({"engine":"validate","args":{"text":"x"}})", "validate", R"({"text":"x"})"},
      {R"({"args":{"text":"x"},"engine":"validate"})", "validate", R"({"text":"x"})"},
      {" \t{ \"engine\" : \"validate\" , \"args\" : [1, 2] }\r\n", "validate", " [1, 2] "},
      {" { \"args\" :  null , \"engine\" : \"spec\" } ", "spec", "  null "},
      // Whatever lies between the members is left to the arguments' reader to refuse, and white
      // space before them is theirs too.
      {R"({"engine":"spec","args":{},"engine":"x"})", "spec", R"({},"engine":"x")"},
      {R"({"engine":"spec"})", std::nullopt, ""},
      {R"({"engine":"sp ec","args":{}})", std::nullopt, ""},
      {R"({"engine":"","args":{}})", std::nullopt, ""},
      {R"({"engine":"v\u0061","args":{}})", std::nullopt, ""},
      {R"({"engine":5,"args":{}})", std::nullopt, ""},
      {R"({"engines":"spec","args":{}})", std::nullopt, ""},
      {R"({"engine":"spec","arg":{}})", std::nullopt, ""},
      {R"({"host":"spec","args":{}})", std::nullopt, ""},
      {R"(["engine","spec"])", std::nullopt, ""},
      {R"({"engine":"spec","args":{})", "spec", "{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto scanned = scan_command_text(c.text, "engine", "args");
    ASSERT_EQ(scanned.has_value(), c.name.has_value());
    if (!scanned) continue;
    EXPECT_EQ(scanned->name, *c.name);
    EXPECT_EQ(scanned->args, c.args);
  }
}

TEST(ScanCommandText, ReadsThePagesFramingLevelByLevel) {
  const std::string request =
      R"({"command":"engine","payload":{"cmd":"renderEntry","args":{"id":1}}})";
  const auto outer = scan_command_text(request, "command", "payload");
  ASSERT_TRUE(outer.has_value());
  EXPECT_EQ(outer->name, "engine");
  const auto inner = scan_command_text(outer->args, "cmd", "args");
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(inner->name, "renderEntry");
  EXPECT_EQ(inner->args, R"({"id":1})");
  // The keys are the caller's: the driver's keys do not read the page's framing.
  EXPECT_FALSE(scan_command_text(request, "engine", "args").has_value());
}

}  // namespace
}  // namespace quorvane::app
