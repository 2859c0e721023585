// Facts the interface keeps a copy of so that it needs no round trip to the engine: the cap on
// the test bed's sample count, the stand-in account a message without one is shown for, and the
// framing of the page's engine requests that the shell answers without parsing them. Each check
// reads the interface's source (or the request it is known to send) beside the engine's answer,
// so a change on one side fails here instead of drifting silently.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <re2/re2.h>

#include "api/commands.hpp"
#include "api/preview.hpp"
#include "shell_commands.hpp"
#include "worker_pool.hpp"

namespace quorvane::app {
namespace {

using nlohmann::json;

std::string read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string ui_source(const std::string& relative) {
  return read_text(std::string(QUORVANE_UI_SRC) + "/" + relative);
}

// The first capture of `pattern` in `text`; empty when it does not occur.
std::string first_capture(const std::string& text, const std::string& pattern) {
  std::string found;
  RE2::PartialMatch(text, RE2(pattern), &found);
  return found;
}

TEST(InterfaceCopies, SampleCountCapIsTheEngines) {
  const std::string listed =
      first_capture(ui_source("pages/tools/tools.ts"), R"(export const MAX_COUNT = (\d+);)");
  ASSERT_FALSE(listed.empty()) << "no MAX_COUNT in pages/tools/tools.ts";
  const std::size_t cap = std::stoul(listed);
  // One more than the interface's cap must come back as exactly its cap: the engine neither
  // stops earlier nor lets more through.
  auto answer = api::call_command("regexSamples", {{"pattern", "A"}, {"count", cap + 1}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->size(), cap);
}

TEST(InterfaceCopies, StandInAccountIsTheEngines) {
  const workspace::Account engine = api::default_account("any history");
  struct Copy {
    const char* file;
    const char* number;
    const char* bic;
    const char* currency;
  };
  const Copy copies[] = {
      // The editor's context before any account is chosen.
      {"lib/store.svelte.ts", R"(accountNumber: '([^']*)')", R"(\bbic: '([^']*)')",
       R"(\bcurrency: '([^']*)')"},
      // An entry's values when its account is gone from the workspace.
      {"pages/editor/values.ts", R"(account\?\.number \?\? '([^']*)')",
       R"(account\?\.bic \?\? '([^']*)')", R"(account\?\.currency \?\? '([^']*)')"},
  };
  for (const Copy& copy : copies) {
    const std::string source = ui_source(copy.file);
    EXPECT_EQ(first_capture(source, copy.number), engine.number) << copy.file;
    EXPECT_EQ(first_capture(source, copy.bic), engine.bic) << copy.file;
    EXPECT_EQ(first_capture(source, copy.currency), engine.currency) << copy.file;
  }
}

// The interface's bridge test checks that it writes exactly this request; here the shell must
// take it on its unparsed way (a framing that no longer matches would quietly send every live
// preview through a full parse on the receiving thread) and answer it.
TEST(InterfaceCopies, PageEngineRequestTakesTheUnparsedWay) {
  std::string request = read_text(QUORVANE_PAGE_ENGINE_REQUEST);
  ASSERT_FALSE(request.empty());
  WorkerPool pool(1);
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<ShellAnswer> answers;
  bool redispatched = false;
  const std::size_t length = request.size();
  ASSERT_TRUE(handle_engine_request_text(
      request, 0, length, pool,
      [&](ShellAnswer answer) {
        std::lock_guard lock(mutex);
        answers.push_back(std::move(answer));
        arrived.notify_all();
      },
      [&](std::string, json) { redispatched = true; }));
  std::unique_lock lock(mutex);
  arrived.wait_for(lock, std::chrono::seconds(20), [&] { return !answers.empty(); });
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(redispatched);
  ASSERT_TRUE(answers.front().ok) << answers.front().text;
  const json samples = json::parse(answers.front().text);
  ASSERT_EQ(samples.size(), 2u);
  for (const json& sample : samples) EXPECT_TRUE(RE2::FullMatch(sample.get<std::string>(), "Q[0-9]{3}"));
}

}  // namespace
}  // namespace quorvane::app
