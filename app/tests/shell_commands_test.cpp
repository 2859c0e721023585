#include "shell_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "api/workspace_saves.hpp"
#include "bounded_json.hpp"

namespace quorvane::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Collects answers that arrive on worker threads.
class Answers {
 public:
  Respond respond() {
    return [this](ShellAnswer answer) {
      std::lock_guard lock(mutex_);
      answers_.push_back(std::move(answer));
      threads_.insert(std::this_thread::get_id());
      arrived_.notify_all();
    };
  }
  std::vector<ShellAnswer> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return answers_.size() >= count; });
    return answers_;
  }
  std::set<std::thread::id> threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<ShellAnswer> answers_;
  std::set<std::thread::id> threads_;
};

class ShellCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = fs::temp_directory_path() /
            ("quorvane-shell-" + std::to_string(getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()
                                                  ->current_test_info()
                                                  ->name()));
    fs::remove_all(data_);
    fs::create_directories(data_);
    state_ = {data_, data_ / "out"};
  }
  void TearDown() override { fs::remove_all(data_); }

  ShellAnswer invoke_one(std::string_view command, const json& payload) {
    WorkerPool pool(2);
    Answers answers;
    EXPECT_TRUE(handle_invoke(state_, command, payload, pool, answers.respond()));
    auto got = answers.wait_for(1);
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? ShellAnswer{} : got.front();
  }

  // What a whole page request answers once parsed on this thread and dispatched: the parser's
  // error, or the command's answer to the request's payload.
  ShellAnswer parsed_answer(std::string_view command, const std::string& request) {
    auto parsed = parse_bounded_json(request);
    if (!parsed) return {false, parsed.error()};
    return invoke_one(command, (*parsed)["payload"]);
  }

  fs::path data_;
  AppState state_;
};

TEST_F(ShellCommands, DeclinesNamesOutsideTheTable) {
  WorkerPool pool(1);
  Answers answers;
  for (const char* name : {"Engine", "engine ", "app-info", "", "dialog"}) {
    EXPECT_FALSE(handle_invoke(state_, name, json::object(), pool, answers.respond())) << name;
  }
  EXPECT_EQ(declined_command_text("Engine"), "Command Engine not found");
}

TEST_F(ShellCommands, ArgumentErrorsUseTheChannelTexts) {
  struct Case {
    const char* command;
    json payload;
    const char* text;
  };
  const Case cases[] = {
      {"engine", json::object(), "command engine missing required key cmd"},
      {"engine", json(nullptr), "command engine missing required key cmd"},
      {"host", {{"cmd", "loadWorkspace"}}, "command host missing required key args"},
      {"engine", {{"cmd", 5}, {"args", nullptr}},
       "invalid args `cmd` for command `engine`: invalid type: integer `5`, expected a string"},
      {"host", {{"cmd", nullptr}, {"args", nullptr}},
       "invalid args `cmd` for command `host`: invalid type: null, expected a string"},
      // The found value is named as the engine's own reading errors name it.
      {"engine", {{"cmd", true}, {"args", nullptr}},
       "invalid args `cmd` for command `engine`: invalid type: boolean `true`, expected a string"},
      {"engine", {{"cmd", 18446744073709551615ull}, {"args", nullptr}},
       "invalid args `cmd` for command `engine`: invalid type: integer `18446744073709551615`, "
       "expected a string"},
      {"engine", {{"cmd", 2.0}, {"args", nullptr}},
       "invalid args `cmd` for command `engine`: invalid type: floating point `2.0`, expected a "
       "string"},
      {"engine", {{"cmd", json::array()}, {"args", nullptr}},
       "invalid args `cmd` for command `engine`: invalid type: sequence, expected a string"},
      {"host", {{"cmd", json::object()}, {"args", nullptr}},
       "invalid args `cmd` for command `host`: invalid type: map, expected a string"},
  };
  for (const auto& c : cases) {
    auto answer = invoke_one(c.command, c.payload);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, c.text);
  }
}

// The page's engine requests, framed as its bridge writes them or otherwise, answer exactly as
// the same request parsed and dispatched would: the text way where it can, the parsed way behind.
TEST_F(ShellCommands, PageEngineRequestsAnswerAsTheirParsedForm) {
  const std::string workspace = write_json_text(json{{"workspace", nullptr}}).value();
  const std::string pasted = "{1:F01BANKBEBBAXXX0000000000}{2:I900BANKDEFFXXXXN}{4:\r\n:20:X\r\n-}";
  const std::vector<std::string> args = {
      write_json_text(json{{"text", pasted}}).value(),
      R"({"text":"{1:F01","text":5})",           // a repeated key keeps its last value
      R"({"text":"\u00e9t\u00e9"})",
      "{\"text\":\"\xff\"}",                   // not UTF-8
      R"({"text":[1,2,)",                         // not JSON
      R"({"history":"H","id":1,"account":"A/1"})",  // renderEntry with no workspace
      "null",
  };
  const std::vector<std::string> names = {"validate", "renderEntry", "toXml"};
  // The bridge's framing, then the same members in the other order and spaced out.
  const auto framings = {
      +[](const std::string& name, const std::string& arg) {
        return R"({"command":"engine","payload":{"cmd":")" + name + R"(","args":)" + arg + "}}";
      },
      +[](const std::string& name, const std::string& arg) {
        return R"({"payload":{"args":)" + arg + R"(,"cmd":")" + name + R"("},"command":"engine"})";
      },
      +[](const std::string& name, const std::string& arg) {
        return " { \"command\" : \"engine\" ,\n \"payload\" : { \"cmd\" : \"" + name +
               "\" , \"args\" : " + arg + " } } ";
      },
  };
  for (const auto framing : framings) {
    for (const std::string& name : names) {
      for (const std::string& arg : args) {
        const std::string request = framing(name, arg);
        WorkerPool pool(2);
        Answers answers;
        std::string message = request;
        bool redispatched = false;
        ASSERT_TRUE(handle_engine_request_text(message, pool, answers.respond(),
                                               [&](std::string, json) { redispatched = true; }));
        const auto got = answers.wait_for(1);
        ASSERT_EQ(got.size(), 1u) << request;
        EXPECT_FALSE(redispatched);

        const ShellAnswer expected = parsed_answer("engine", request);
        EXPECT_EQ(got.front().ok, expected.ok) << request;
        EXPECT_EQ(got.front().text, expected.text) << request;
      }
    }
  }
}

TEST_F(ShellCommands, PageTextWayTakesOnlyEngineRequests) {
  WorkerPool pool(1);
  Answers answers;
  const auto none = [](std::string, json) {};
  for (std::string message : {std::string(R"({"command":"host","payload":{"cmd":"x","args":{}}})"),
                              std::string(R"({"command":"engine","payload":{"cmd":"sp ec","args":{}}})"),
                              std::string(R"({"command":"engine","payload":{"cmd":"spec"}})"),
                              std::string(R"({"command":"engine","payload":5})")}) {
    const std::string before = message;
    EXPECT_FALSE(handle_engine_request_text(message, pool, answers.respond(), none)) << message;
    EXPECT_EQ(message, before);
  }
  // Repeated keys can make a framed request something else once parsed: it goes back to the
  // caller to be dispatched like any parsed request.
  std::string message =
      R"({"command":"engine","payload":{"cmd":"spec","args":{}},"command":"host","payload":{"a":{}}})";
  std::mutex mutex;
  std::condition_variable done;
  std::string command;
  json payload;
  ASSERT_TRUE(
      handle_engine_request_text(message, pool, answers.respond(), [&](std::string c, json p) {
        std::lock_guard lock(mutex);
        command = std::move(c);
        payload = std::move(p);
        done.notify_all();
      }));
  std::unique_lock lock(mutex);
  done.wait_for(lock, std::chrono::seconds(20), [&] { return !command.empty(); });
  EXPECT_EQ(command, "host");
  EXPECT_EQ(payload, json({{"a", json::object()}}));
}

// The page's host requests, framed as its bridge writes them, are parsed on a worker and answer
// exactly as the same request parsed on the calling thread and dispatched would.
TEST_F(ShellCommands, PageHostRequestsAnswerOffTheCallingThreadAsTheirParsedForm) {
  const std::vector<std::string> payloads = {
      R"({"cmd":"defaultOutputFolder","args":null})",
      R"({"cmd":"loadWorkspace","args":null})",
      R"({"cmd":"LoadWorkspace","args":null})",
      R"({"cmd":"loadWorkspace"})",
      R"({"cmd":5,"args":null})",
      R"({"cmd":"saveWorkspace","args":{"workspace":[1,2,}})",  // not JSON
      "{}",
  };
  for (const std::string& payload : payloads) {
    // The bridge's own framing, and the members reordered and spaced as a script may write them.
    for (const std::string& request :
         {R"({"command":"host","payload":)" + payload + "}",
          R"({ "payload" : )" + payload + R"( , "command" : "host" })"}) {
      WorkerPool pool(2);
      Answers answers;
      std::string message = request;
      bool redispatched = false;
      ASSERT_TRUE(handle_host_request_text(state_, message, pool, answers.respond(),
                                           [&](std::string, json) { redispatched = true; }))
          << request;
      const auto got = answers.wait_for(1);
      ASSERT_EQ(got.size(), 1u) << request;
      EXPECT_FALSE(redispatched);
      EXPECT_FALSE(answers.threads().contains(std::this_thread::get_id())) << request;

      const ShellAnswer expected = parsed_answer("host", request);
      EXPECT_EQ(got.front().ok, expected.ok) << request;
      EXPECT_EQ(got.front().text, expected.text) << request;
    }
  }
}

TEST_F(ShellCommands, PageHostTextWayTakesOnlyHostRequests) {
  WorkerPool pool(1);
  Answers answers;
  const auto none = [](std::string, json) {};
  for (std::string message : {std::string(R"({"command":"engine","payload":{"cmd":"spec","args":{}}})"),
                              std::string(R"({"command":"open","payload":{}})"),
                              std::string(R"({"command":"host"})")}) {
    const std::string before = message;
    EXPECT_FALSE(handle_host_request_text(state_, message, pool, answers.respond(), none)) << message;
    EXPECT_EQ(message, before);
  }
  // A repeated key can make it another command once parsed: that goes back to the caller.
  std::string message = R"({"command":"host","payload":{"cmd":"x","args":{}},"command":"open","payload":{"a":1}})";
  std::mutex mutex;
  std::condition_variable done;
  std::string command;
  json payload;
  ASSERT_TRUE(handle_host_request_text(state_, message, pool, answers.respond(),
                                       [&](std::string c, json p) {
                                         std::lock_guard lock(mutex);
                                         command = std::move(c);
                                         payload = std::move(p);
                                         done.notify_all();
                                       }));
  std::unique_lock lock(mutex);
  done.wait_for(lock, std::chrono::seconds(20), [&] { return !command.empty(); });
  EXPECT_EQ(command, "open");
  EXPECT_EQ(payload, json({{"a", 1}}));
}

TEST_F(ShellCommands, EngineAndHostErrorsPassUnchanged) {
  auto engine = invoke_one("engine", {{"cmd", "Spec "}, {"args", nullptr}});
  EXPECT_FALSE(engine.ok);
  EXPECT_EQ(engine.text, "unknown command \"Spec \"");

  auto host = invoke_one("host", {{"cmd", "LoadWorkspace"}, {"args", nullptr}});
  EXPECT_FALSE(host.ok);
  EXPECT_EQ(host.text, "unknown host command \"LoadWorkspace\"");
}

TEST_F(ShellCommands, HostWorksInTheStateFoldersOffTheCallingThread) {
  WorkerPool pool(2);
  Answers answers;
  const json save = {{"cmd", "writeText"},
                     {"args", {{"path", (data_ / "a" / "b.txt").string()}, {"text", "hi"}}}};
  ASSERT_TRUE(handle_invoke(state_, "host", save, pool, answers.respond()));
  auto got = answers.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].ok) << got[0].text;
  EXPECT_EQ(got[0].text, "null");
  EXPECT_FALSE(answers.threads().contains(std::this_thread::get_id()));

  auto output = invoke_one("host", {{"cmd", "defaultOutputFolder"}, {"args", nullptr}});
  ASSERT_TRUE(output.ok);
  EXPECT_EQ(json::parse(output.text), (data_ / "out").string());
}

TEST_F(ShellCommands, LoadThenSaveRoundTripsThroughTheHost) {
  auto loaded = invoke_one("host", {{"cmd", "loadWorkspace"}, {"args", {{"label", "L"}}}});
  ASSERT_TRUE(loaded.ok) << loaded.text;
  EXPECT_FALSE(fs::exists(data_ / "workspace.json")) << "loading writes nothing";
  auto value = json::parse(loaded.text);
  EXPECT_EQ(value["path"], (data_ / "workspace.json").string());

  // The shell keeps the loaded workspace under its label: a save may carry no part at all.
  json histories = json::array();
  for (std::size_t i = 0; i < value["workspace"]["histories"].size(); ++i) histories.push_back(i);
  auto changes = invoke_one(
      "host", {{"cmd", "saveWorkspaceChanges"},
               {"args", {{"base", "L"}, {"label", "M"}, {"top", 0}, {"histories", histories}}}});
  ASSERT_TRUE(changes.ok) << changes.text;
  EXPECT_EQ(changes.text, "true");
  EXPECT_EQ(json::parse(std::ifstream(data_ / "workspace.json")), value["workspace"]);

  auto saved = invoke_one("host", {{"cmd", "saveWorkspace"}, {"args", {{"workspace", value["workspace"]}}}});
  ASSERT_TRUE(saved.ok) << saved.text;
  EXPECT_TRUE(fs::exists(data_ / "workspace.json"));
  EXPECT_FALSE(fs::exists(data_ / "workspace.json.tmp"));
}

TEST_F(ShellCommands, ManyCallsAtOnceAllAnswer) {
  WorkerPool pool(4);
  Answers answers;
  constexpr int kCalls = 24;
  for (int i = 0; i < kCalls; ++i) {
    const json payload = i % 2 ? json{{"cmd", "defaultOutputFolder"}, {"args", nullptr}}
                               : json{{"cmd", "nothing"}, {"args", json::array()}};
    ASSERT_TRUE(handle_invoke(state_, i % 2 ? "host" : "engine", payload, pool, answers.respond()));
  }
  auto got = answers.wait_for(kCalls);
  EXPECT_EQ(got.size(), static_cast<std::size_t>(kCalls));
}

TEST_F(ShellCommands, AppInfoAnswersFoldersAndVersionAtOnce) {
  WorkerPool pool(1);
  std::vector<ShellAnswer> got;
  ASSERT_TRUE(handle_invoke(state_, "app_info", json(), pool,
                            [&](ShellAnswer answer) { got.push_back(std::move(answer)); }));
  ASSERT_EQ(got.size(), 1u) << "answered on the calling thread";
  ASSERT_TRUE(got[0].ok);
  EXPECT_EQ(got[0].text, json({{"dataDir", data_.string()},
                               {"outputDir", (data_ / "out").string()},
                               {"version", "0.1.0"}})
                             .dump());
}

TEST(AppInfo, FolderThatIsNotUtf8StillAnswers) {
  const AppState state{fs::path("/tmp/bad\xff"), fs::path("/out")};
  const auto value = app_info_value(state);
  EXPECT_EQ(value["dataDir"], "/tmp/bad\xef\xbf\xbd");
  EXPECT_TRUE(write_json_text(value).has_value());
}

TEST(Answers, ValueThatCannotBeWrittenIsRejectedWithTheWritersText) {
  // A host answer never holds broken UTF-8 today; the writer's refusal is still an answer.
  EXPECT_FALSE(write_json_text(json("\xff")).has_value());
}

TEST(Answers, EnvelopeKeepsTheValueTextAndMakesAnyErrorValidJson) {
  // The value text goes in unparsed: an integer beyond 64 bits reaches the page as written.
  EXPECT_EQ(envelope_text({true, "18446744073709551616"}), R"({"ok":18446744073709551616})");
  EXPECT_EQ(envelope_text({false, "bad \"x\" \xff"}), "{\"error\":\"bad \\\"x\\\" \xef\xbf\xbd\"}");
}

// The workspace read ahead as the window starts answers the page's first load, and only while
// workspace.json is the file that was read: a file saved over, removed or put in place since is
// read again, and a later load (the page loaded anew) always reads the disk.
TEST_F(ShellCommands, TheFirstLoadTakesTheReadAheadOnlyWhileTheFileIsUnchanged) {
  const fs::path file = data_ / "workspace.json";
  auto workspace_named = [&](const std::string& name) {
    auto sample = json::parse(host_command(state_, "loadWorkspace", nullptr).text)["workspace"];
    sample["settings"]["outputFolder"] = name;
    return sample;
  };
  auto save = [&](const std::string& name) {
    ASSERT_TRUE(host_command(state_, "saveWorkspace", {{"workspace", workspace_named(name)}}).ok);
  };
  auto loaded_name = [&](const AppState& state) {
    const ShellAnswer answer = host_command(state, "loadWorkspace", nullptr);
    EXPECT_TRUE(answer.ok) << answer.text;
    return json::parse(answer.text)["workspace"]["settings"]["outputFolder"].get<std::string>();
  };
  struct Case {
    const char* what;
    std::function<void()> before;  // the disk as the window starts
    std::function<void()> after;   // what happens to it before the page asks
    std::string expected;
  };
  const std::string sample_folder = (data_ / "out").string();  // the sample names the output folder
  const Case cases[] = {
      {"unchanged", [&] { save("read"); }, [] {}, "read"},
      {"saved over", [&] { save("read"); }, [&] { save("saved since"); }, "saved since"},
      {"removed", [&] { save("read"); }, [&] { fs::remove(file); }, sample_folder},
      {"put in place", [&] { fs::remove(file); }, [&] { save("put in place"); }, "put in place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    AppState state{data_, data_ / "out"};
    {
      WorkerPool pool(2);
      start_workspace_preload(state, pool);
      ASSERT_TRUE(pool.finish(std::chrono::seconds(20)));
    }
    c.after();
    EXPECT_EQ(loaded_name(state), c.expected);
    // Taken once: the next load reads the disk.
    save("later");
    EXPECT_EQ(loaded_name(state), "later");
  }
}

// The page's first load, answered from the read ahead, keeps the workspace under the page's
// label as a load of its own would: the first save may carry no part at all.
TEST_F(ShellCommands, ALoadFromTheReadAheadKeepsItsLabel) {
  ASSERT_TRUE(host_command(state_, "saveWorkspace",
                           {{"workspace", json::parse(host_command(state_, "loadWorkspace",
                                                                   nullptr).text)["workspace"]}})
                  .ok);
  AppState state{data_, data_ / "out"};
  {
    WorkerPool pool(2);
    start_workspace_preload(state, pool);
    ASSERT_TRUE(pool.finish(std::chrono::seconds(20)));
  }
  const ShellAnswer loaded = host_command(state, "loadWorkspace", {{"label", "L"}});
  ASSERT_TRUE(loaded.ok) << loaded.text;
  const auto build_parts = api::loaded_parts_work(state.saves);
  ASSERT_TRUE(build_parts);
  build_parts();
  json histories = json::array();
  const auto workspace = json::parse(loaded.text)["workspace"];
  for (std::size_t i = 0; i < workspace["histories"].size(); ++i) histories.push_back(i);
  const ShellAnswer changes = host_command(
      state, "saveWorkspaceChanges",
      {{"base", "L"}, {"label", "M"}, {"top", 0}, {"histories", histories}});
  ASSERT_TRUE(changes.ok) << changes.text;
  EXPECT_EQ(changes.text, "true");
  EXPECT_EQ(json::parse(std::ifstream(data_ / "workspace.json")), workspace);
}

// A damaged workspace.json is moved aside by the read ahead itself, so the file the read left is
// none: the page's first load takes the read and its warning. Should a file come in its place
// before the page asks, the page's own load reads that one and still names the kept copy.
TEST_F(ShellCommands, TheReadAheadOfADamagedFileHandsItsWarningToThePage) {
  const fs::path file = data_ / "workspace.json";
  const std::string damaged = R"({"format":1,"environments":[)";
  struct Case {
    const char* what;
    std::function<void()> after;  // what happens to the disk before the page asks
    std::string folder;           // the output folder of the workspace shown
  };
  const Case cases[] = {
      {"nothing since", [] {}, (data_ / "out").string()},
      {"a workspace put in place",
       [&] { std::ofstream(file) << R"({"format":1,"settings":{"outputFolder":"put in place"}})"; },
       "put in place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(data_)) fs::remove_all(entry.path());
    std::ofstream(file) << damaged;
    AppState state{data_, data_ / "out"};
    {
      WorkerPool pool(2);
      start_workspace_preload(state, pool);
      ASSERT_TRUE(pool.finish(std::chrono::seconds(20)));
    }
    c.after();
    const ShellAnswer answer = host_command(state, "loadWorkspace", {{"label", "L"}});
    ASSERT_TRUE(answer.ok) << answer.text;
    const json loaded = json::parse(answer.text);
    EXPECT_EQ(loaded["workspace"]["settings"]["outputFolder"], c.folder);
    ASSERT_TRUE(loaded["warning"].is_string()) << answer.text;
    const std::string warning = loaded["warning"];
    const auto at = warning.find("it was kept as workspace.json.");
    ASSERT_NE(at, std::string::npos) << warning;
    const std::string kept = warning.substr(at + 15, warning.find(".bad", at) + 4 - at - 15);
    std::ifstream in(data_ / kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged) << kept;
  }
}

// What another program may do to workspace.json between two saves of the window, and whether
// the window's next save must keep that program's version aside first.
struct OutsideChange {
  const char* what;
  std::function<void(const fs::path& file, const std::string& other)> apply;
  bool kept;
};

// Every save checks that workspace.json is still the file its holder last read or wrote. Another
// program's version is kept beside it under a name that says so, the save goes ahead, and its
// answer carries the warning naming the copy; otherwise the answers are as they always were. A
// file that is gone is written again without a word.
TEST_F(ShellCommands, ASaveKeepsAnotherProgramsVersionOfTheFile) {
  const OutsideChange changes[] = {
      {"unchanged", [](const fs::path&, const std::string&) {}, false},
      {"renamed over",
       [](const fs::path& file, const std::string& other) {
         std::ofstream(file.string() + ".new", std::ios::binary) << other;
         fs::rename(file.string() + ".new", file);
       },
       true},
      {"rewritten in place, same size",
       [](const fs::path& file, const std::string& other) {
         const auto before = fs::last_write_time(file);
         std::fstream(file, std::ios::in | std::ios::out | std::ios::binary) << other;
         // The clock may not have moved on since the save; a program a moment later would.
         fs::last_write_time(file, before - std::chrono::seconds(1));
       },
       true},
      {"deleted", [](const fs::path& file, const std::string&) { fs::remove(file); }, false},
  };
  const char* const commands[] = {"saveWorkspace", "saveWorkspaceChanges", "resetWorkspace"};
  for (const char* command : commands) {
    for (const OutsideChange& change : changes) {
      SCOPED_TRACE(fmt::format("{}, {}", command, change.what));
      for (const auto& entry : fs::directory_iterator(data_)) fs::remove_all(entry.path());
      const fs::path file = data_ / "workspace.json";
      AppState state{data_, data_ / "out"};
      // The window loads the workspace, and its first save writes the file it then holds.
      const json workspace =
          json::parse(host_command(state, "loadWorkspace", nullptr).text)["workspace"];
      ASSERT_EQ(
          host_command(state, "saveWorkspace", {{"workspace", workspace}, {"label", "L"}}).text,
          "null");
      std::ifstream in(file, std::ios::binary);
      std::string other(std::istreambuf_iterator<char>(in), {});
      // The same size, other bytes: the last letter of the text in upper case.
      const auto letter = other.find_last_of("abcdefghijklmnopqrstuvwxyz");
      other[letter] = static_cast<char>(other[letter] - 'a' + 'A');
      change.apply(file, other);

      json args = {{"workspace", workspace}, {"label", "M"}};
      json usual = nullptr;
      json expected = workspace;
      if (command == std::string_view("saveWorkspaceChanges")) {
        json histories = json::array();
        for (std::size_t i = 0; i < workspace["histories"].size(); ++i) histories.push_back(i);
        args = {{"base", "L"}, {"label", "M"}, {"top", 0}, {"histories", histories}};
        usual = true;
      } else if (command == std::string_view("resetWorkspace")) {
        args = nullptr;
      }
      const ShellAnswer answer = host_command(state, command, args);
      ASSERT_TRUE(answer.ok) << answer.text;
      json answered = json::parse(answer.text);
      if (command == std::string_view("resetWorkspace")) {
        expected = change.kept ? answered["workspace"] : answered;
        usual = answered;
        EXPECT_EQ(expected["format"], 1);
      }
      std::vector<fs::path> copies;
      for (const auto& entry : fs::directory_iterator(data_)) {
        if (entry.path().filename().string().ends_with(".changed-outside"))
          copies.push_back(entry.path());
      }
      if (change.kept) {
        ASSERT_EQ(copies.size(), 1u);
        const std::string name = copies[0].filename().string();
        EXPECT_TRUE(name.starts_with("workspace.json.")) << name;
        ASSERT_TRUE(answered.contains("warning")) << answer.text;
        EXPECT_NE(answered["warning"].get<std::string>().find("kept as " + name), std::string::npos)
            << answered["warning"];
        std::ifstream kept(copies[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), other);
      } else {
        EXPECT_TRUE(copies.empty());
        EXPECT_EQ(answered, usual);
      }
      AppState fresh{data_, data_ / "out"};
      EXPECT_EQ(json::parse(host_command(fresh, "loadWorkspace", nullptr).text)["workspace"],
                expected);
    }
  }
}

// Through a linked workspace.json the save writes the link's target, so another program's
// version is kept beside the target; and a holder that has neither read nor written the file
// (a script's single request) checks nothing.
TEST_F(ShellCommands, AnotherProgramsVersionBesideALinksTargetAndUncheckedHolders) {
  const fs::path elsewhere = data_ / "elsewhere";
  fs::create_directories(elsewhere);
  const fs::path target = elsewhere / "real.json";
  const fs::path link = data_ / "workspace.json";
  AppState state{data_, data_ / "out"};
  const json workspace =
      json::parse(host_command(state, "loadWorkspace", nullptr).text)["workspace"];
  ASSERT_TRUE(host_command(state, "saveWorkspace", {{"workspace", workspace}}).ok);
  fs::rename(link, target);
  fs::create_symlink(target, link);
  ASSERT_TRUE(host_command(state, "loadWorkspace", nullptr).ok);
  std::ofstream(elsewhere / "new", std::ios::binary) << "another program's";
  fs::rename(elsewhere / "new", target);

  const ShellAnswer answer = host_command(state, "saveWorkspace", {{"workspace", workspace}});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_TRUE(fs::is_symlink(link));
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(elsewhere)) {
    if (entry.path().filename().string().ends_with(".changed-outside"))
      copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0].filename().string().starts_with("real.json."));
  EXPECT_NE(json::parse(answer.text)["warning"].get<std::string>().find(copies[0].string()),
            std::string::npos)
      << answer.text;
  std::ifstream kept(copies[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "another program's");

  std::ofstream(elsewhere / "new", std::ios::binary) << "a second program's";
  fs::rename(elsewhere / "new", target);
  AppState unchecked{data_, data_ / "out"};
  EXPECT_EQ(host_command(unchecked, "saveWorkspace", {{"workspace", workspace}}).text, "null");
}

}  // namespace
}  // namespace quorvane::app
