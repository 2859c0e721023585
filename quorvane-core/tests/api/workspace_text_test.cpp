// The workspace's text form against its value form: for every workspace in the table the text
// written from the records must be the value form's dump, byte for byte, and loadWorkspace's text
// answer the value answer's.
#include "api/workspace_text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "api/host_commands.hpp"
#include "temp_folder.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_file.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::api {
namespace {

namespace fs = std::filesystem;
using workspace::Workspace;

// Every member a record may leave out is set, in declared order (the text form writes byte
// order); texts carry every kind of escape and UTF-8; ids reach 2^64 - 1; decimals keep scale.
constexpr std::string_view kEverything = R"({
  "format": 7,
  "environments": [{"name": "E \"1\"", "receiverBic": "CRPTGB20XXX", "users": [
    {"name": "tab\there\u0001\u001f\u007f", "accounts": [
      {"bic": "KAVRGB20XXX", "number": "1", "currency": "GBP", "history": "H", "used": [0, 18446744073709551615]},
      {"bic": "B", "number": "2", "currency": "EUR", "history": "H"}]}]}],
  "histories": [{"name": "H", "description": "caf\u00e9 \\ / \b\f\n\r", "days": [
    {"date": "2026-01-31", "transactions": [
      {"id": 18446744073709551615, "mt": "MT940", "template": "t", "initial": true,
       "amount": "1.50", "items": [1, 2], "ledgerAdjustment": "-0.10", "uncleared": "12345678901234567890.12",
       "forward": ["1", "0.00", "-2.5"], "fields": {"b": {"text": "x", "expr": "{amount}"}, "a": {}, "Z": {"expr": "1"}}},
      {"id": 2, "mt": "MT900", "template": "", "fields": {}}]},
    {"date": "0000-01-01", "transactions": []}]},
    {"name": "empty"}],
  "templates": [{"name": "t", "mt": "MT910", "description": "d", "tags": ["20", "21"]},
                {"name": "u", "mt": "MT942", "tags": []}],
  "parameters": [
    {"name": "f", "type": "file", "path": "/p", "column": "c", "onEnd": "continueWithLast"},
    {"name": "n", "type": "number", "start": -5, "increment": 9223372036854775807, "pad": 3},
    {"name": "d", "type": "date", "start": "2020-02-29", "increment": -1, "format": "yyMMdd"},
    {"name": "l", "type": "list", "values": ["a", "\u2028"], "onEnd": "stop"}],
  "settings": {"outputFolder": " ", "statementStart": 4294967295, "seed": 18446744073709551615,
               "trailer": true, "padSequence": true}
})";

Workspace read(std::string_view text) {
  auto workspace = workspace::workspace_from_json(text);
  EXPECT_TRUE(workspace.has_value()) << workspace.error();
  return workspace.value_or(Workspace{});
}

TEST(WorkspaceText, IsTheValueFormDumped) {
  const struct {
    const char* label;
    Workspace workspace;
  } cases[] = {
      {"empty", Workspace{}},
      {"sample", workspace::sample_workspace()},
      {"every member set", read(kEverything)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string out = "[1,";
    JsonWriter writer(out);
    write_workspace(writer, c.workspace);
    EXPECT_TRUE(writer.valid());
    EXPECT_EQ(out, "[1," + workspace::workspace_to_value(c.workspace).dump());
  }
}

TEST(WorkspaceText, ATextThatIsNotUtf8MarksTheWriterInvalid) {
  Workspace workspace = read(kEverything);
  workspace.histories[0].days[0].transactions[0].fields["b"].text = "\xff";
  std::string out;
  JsonWriter writer(out);
  write_workspace(writer, workspace);
  EXPECT_FALSE(writer.valid());
}

class LoadWorkspaceText : public ::testing::Test {
 protected:
  // The text answer, or "error: " and its text; the value answer the same way.
  std::string text_answer() {
    std::string out = "{\"ok\":";
    auto answered = call_host_command_text(data_, output_, "loadWorkspace", out);
    if (!answered) return "declined";
    return *answered ? out.substr(6) : "error: " + answered->error();
  }
  std::string value_answer() {
    auto answer = call_host_command(data_, output_, "loadWorkspace", nullptr);
    return answer ? answer->dump() : "error: " + answer.error();
  }
  void write_file(std::string_view text) {
    fs::create_directories(data_);
    std::ofstream(data_ / "workspace.json", std::ios::binary) << text;
  }

  test_support::TempFolder folder_{"quorvane-load-text"};
  const fs::path data_ = folder_.path() / "data \"q\"";
  const fs::path output_ = folder_.path() / "out";
};

TEST_F(LoadWorkspaceText, AnswersAsTheValuePathDoes) {
  // No file yet: the sample, with the default output folder.
  EXPECT_EQ(text_answer(), value_answer());
  write_file(kEverything);
  EXPECT_EQ(text_answer(), value_answer());
  write_file(workspace::workspace_to_pretty_json(workspace::sample_workspace()));
  EXPECT_EQ(text_answer(), value_answer());
}

TEST_F(LoadWorkspaceText, ADamagedFileGivesTheSampleWithTheSameWarning) {
  // Each load moves the damaged file aside under a name of its own, so the names are set apart.
  const std::regex kept(R"(workspace\.json\.[0-9TZ]+(-[0-9]+)?\.bad)");
  write_file("{\"histories\": 3}");
  const std::string by_value = std::regex_replace(value_answer(), kept, "KEPT");
  write_file("{\"histories\": 3}");
  const std::string by_text = std::regex_replace(text_answer(), kept, "KEPT");
  EXPECT_NE(by_text.find("KEPT"), std::string::npos);
  EXPECT_EQ(by_text, by_value);
}

TEST_F(LoadWorkspaceText, AFileThatCannotBeReachedFailsWithTheSameText) {
  fs::create_directories(data_);
  fs::create_symlink(folder_.path() / "gone.json", data_ / "workspace.json");
  EXPECT_EQ(text_answer().substr(0, 7), "error: ");
  EXPECT_EQ(text_answer(), value_answer());
}

TEST(HostCommandText, OtherCommandsAreLeftToTheValuePath) {
  std::string out = "x";
  EXPECT_FALSE(call_host_command_text("/nonexistent", "/nonexistent", "readText", out));
  EXPECT_FALSE(call_host_command_text("/nonexistent", "/nonexistent", "saveWorkspace", out));
  EXPECT_EQ(out, "x");
}

}  // namespace
}  // namespace quorvane::api
