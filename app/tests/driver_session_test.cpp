// Scripted sessions through the real quorvane-engine program: the answers arrive one line each,
// in request order.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<json> run_driver(const fs::path& input, const fs::path& data) {
  // A driver that hangs is stopped, so the session fails on its missing answers instead.
  const std::string command = "QUORVANE_DATA_DIR='" + data.string() +
                              "' timeout 120 '" QUORVANE_ENGINE_PATH "' < '" + input.string() + "'";
  std::vector<json> answers;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return answers;
  std::string line;
  for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
    if (c == '\n') {
      answers.push_back(json::parse(line));
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_TRUE(line.empty()) << "unterminated answer: " << line;
  return answers;
}

TEST(DriverSession, AnswersSpecSampleGenerateAndValidate) {
  const fs::path folder =
      fs::temp_directory_path() / ("quorvane-driver-session-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);

  // The first request fetches the sample workspace; the generate request needs it inline.
  const fs::path first = folder / "first.jsonl";
  std::ofstream(first) << R"({"engine":"spec","args":{}})" << '\n'
                       << R"({"engine":"sampleWorkspace","args":{}})" << '\n';
  const std::vector<json> opening = run_driver(first, folder / "data");
  ASSERT_EQ(opening.size(), 2u);
  ASSERT_TRUE(opening[0].contains("ok")) << opening[0].dump();
  EXPECT_EQ(opening[0]["ok"]["tags"].size(), 25u);
  ASSERT_TRUE(opening[1].contains("ok")) << opening[1].dump();
  const json& workspace = opening[1]["ok"];
  EXPECT_EQ(workspace["histories"].size(), 8u);

  const std::string pasted =
      "{1:F01ABCDGB2LAXXX0000000000}{2:O9001200120112ABCDGB2LAXXX00000000001201121200N}{4:\r\n"
      ":20:REF1\r\n:21:REL1\r\n:25:12345678\r\n:32A:120112EUR100,00\r\n-}";
  const fs::path second = folder / "second.jsonl";
  std::ofstream(second)
      << json{{"engine", "generate"},
              {"args", {{"workspace", workspace}, {"selection", json::object()}}}}
             .dump()
      << '\n'
      << json{{"engine", "validate"}, {"args", {{"text", pasted + "\r\n" + pasted}}}}.dump() << '\n'
      << R"({"engine":"noSuchCommand","args":{}})" << '\n';
  const std::vector<json> answers = run_driver(second, folder / "data");
  ASSERT_EQ(answers.size(), 3u);

  ASSERT_TRUE(answers[0].contains("ok")) << answers[0].dump().substr(0, 400);
  const json& generated = answers[0]["ok"];
  ASSERT_TRUE(generated.contains("messages"));
  EXPECT_GT(generated["messages"].size(), 0u);
  for (const json& message : generated["messages"]) {
    EXPECT_TRUE(message["fin"].get<std::string>().starts_with("{1:")) << message["path"];
  }

  ASSERT_TRUE(answers[1].contains("ok")) << answers[1].dump();
  EXPECT_TRUE(answers[1]["ok"].is_array() || answers[1]["ok"].is_object());

  EXPECT_EQ(answers[2], (json{{"error", "unknown command \"noSuchCommand\""}}));
  fs::remove_all(folder);
}

// A FIFO named as the file to write, with no reader: each writing request is refused at once
// and the session goes on to answer the next line.
TEST(DriverSession, AWriteToAFifoIsRefusedAndTheSessionGoesOn) {
  const fs::path folder =
      fs::temp_directory_path() / ("quorvane-driver-fifo-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "data");
  const fs::path fifo = folder / "F";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((folder / "data" / "workspace.json").c_str(), 0600), 0);
  const fs::path input = folder / "requests.jsonl";
  std::ofstream(input)
      << json{{"host", "writeText"}, {"args", {{"path", fifo.string()}, {"text", "x"}}}}.dump()
      << '\n'
      << json{{"host", "writeFiles"},
              {"args", {{"folder", folder.string()}, {"files", {{{"path", "F"}, {"text", "x"}}}}}}}
             .dump()
      << '\n'
      << R"({"host":"saveWorkspace","args":{"workspace":{}}})" << '\n'
      << R"({"host":"defaultOutputFolder","args":null})" << '\n';
  const std::vector<json> answers = run_driver(input, folder / "data");
  ASSERT_EQ(answers.size(), 4u);
  const std::string refused = "cannot write " + fifo.string() + ": not a regular file";
  EXPECT_EQ(answers[0], (json{{"error", refused}}));
  EXPECT_EQ(answers[1], (json{{"error", refused}}));
  EXPECT_EQ(answers[2], (json{{"error", "not a regular file"}}));
  EXPECT_TRUE(answers[3].contains("ok")) << answers[3].dump();
  fs::remove_all(folder);
}

// A request line larger than the driver's first buffer and than one read, with a CR LF end, then
// a blank line, a small request and a last line without a line feed: each is answered whole and
// in order, as the buffer grows and is reused.
TEST(DriverSession, LinesLargerThanTheBufferAreReadWhole) {
  const fs::path folder =
      fs::temp_directory_path() / ("quorvane-driver-lines-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string message =
      "{1:F01ABCDGB2LAXXX0000000000}{2:O9001200120112ABCDGB2LAXXX00000000001201121200N}{4:\r\n"
      ":20:REF1\r\n:21:REL1\r\n:25:12345678\r\n:32A:120112EUR100,00\r\n-}";
  // Two messages with five megabytes of blank lines between them: a line larger than the
  // driver's first buffer that costs the validator next to nothing.
  std::string pasted = message;
  while (pasted.size() < (std::size_t{5} << 20)) pasted += "\r\n";
  pasted += message;
  const std::size_t messages = 2;
  const fs::path input = folder / "requests.jsonl";
  std::ofstream(input, std::ios::binary)
      << json{{"engine", "validate"}, {"args", {{"text", pasted}}}}.dump() << "\r\n"
      << " \t\n"
      << json{{"engine", "validate"}, {"args", {{"text", message}}}}.dump() << '\n'
      << R"({"engine":"spec","args":{}})";
  const std::vector<json> answers = run_driver(input, folder / "data");
  ASSERT_EQ(answers.size(), 3u);
  ASSERT_TRUE(answers[0].contains("ok")) << answers[0].dump().substr(0, 400);
  ASSERT_EQ(answers[0]["ok"].size(), messages);
  EXPECT_EQ(answers[0]["ok"].back()["text"], message);
  ASSERT_TRUE(answers[1].contains("ok")) << answers[1].dump();
  EXPECT_EQ(answers[1]["ok"].size(), 1u);
  ASSERT_TRUE(answers[2].contains("ok")) << answers[2].dump().substr(0, 400);
  EXPECT_EQ(answers[2]["ok"]["tags"].size(), 25u);
  fs::remove_all(folder);
}

// Requests of a few kilobytes whose limits multiply end with the budget's error, and the program
// never comes near the memory their answers would take.
TEST(DriverSession, OversizedAnswersEndWithTheBudgetError) {
  const fs::path folder =
      fs::temp_directory_path() / ("quorvane-driver-budget-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const json context = {{"date", "2012-01-09"},
                        {"accountNumber", "11060212010010"},
                        {"bic", "EKSBGB2M"},
                        {"receiverBic", ""},
                        {"currency", "USD"}};
  json draft = {{"mt", "MT940"},
                {"tags", {"20", "25", "28C", "60F", "61", "61+86", "62F"}},
                {"lines", 10000},
                {"fields", {{"61_86_Line1", {{"expr", "<!RegEx>[A-Z]{100000}"}}}}}};
  json plain = draft;
  plain["fields"] = json::object();
  const fs::path input = folder / "requests.jsonl";
  std::ofstream(input)
      << json{{"engine", "renderDraft"}, {"args", {{"draft", draft}, {"context", context}}}}.dump()
      << '\n'
      << json{{"engine", "batchDraft"},
              {"args", {{"draft", plain}, {"context", context}, {"count", 100000}}}}
             .dump()
      << '\n';
  const std::vector<json> answers = run_driver(input, folder / "data");
  ASSERT_EQ(answers.size(), 2u);
  for (const char* command : {"renderDraft", "batchDraft"}) {
    EXPECT_EQ(answers[command == std::string("renderDraft") ? 0 : 1],
              (json{{"error", std::string("command \"") + command +
                                  "\" failed: the answer would be larger than 268435456 bytes"}}));
  }
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 1024L * 1024);  // kilobytes
  fs::remove_all(folder);
}

}  // namespace
