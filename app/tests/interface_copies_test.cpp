// Facts the interface keeps a copy of so that it needs no round trip to the engine: the cap on
// the test bed's sample count, the decimal's limits, the size of the pieces large texts cross
// in, the stand-in account a message without one is shown for, the framing of the page's engine
// requests that the shell answers without parsing them, the names of the components' roles,
// which its types spell out, and the reading of the component patterns, which the editor runs
// as JavaScript expressions. Each check
// reads the interface's source (or the request it is known to send) beside the engine's answer,
// so a change on one side fails here instead of drifting silently.
#include <gtest/gtest.h>
#include <re2/re2.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/commands.hpp"
#include "api/host_commands.hpp"
#include "api/entry_preview.hpp"
#include "pieces.hpp"
#include "shell_commands.hpp"
#include "standard/component_pattern.hpp"
#include "standard/spec.hpp"
#include "support/decimal.hpp"
#include "temp_folder.hpp"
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

// The quoted names of the interface's command list `name` (lib/commands.ts), in its order.
std::vector<std::string> interface_command_list(const std::string& name) {
  const std::string list = first_capture(ui_source("lib/commands.ts"),
                                         "export const " + name + R"( = \[([^\]]*)\])");
  std::vector<std::string> names;
  re2::StringPiece rest(list);
  std::string one;
  while (RE2::FindAndConsume(&rest, R"('([^']*)')", &one)) names.push_back(one);
  return names;
}

// The interface names each command once, with the types of its request and answer; a name the
// engine renamed or dropped would fail only when a page sent it.
TEST(InterfaceCopies, EngineCommandsAreTheEngines) {
  const std::vector<std::string> listed = interface_command_list("ENGINE_COMMANDS");
  const std::vector<std::string> engine(api::command_names().begin(), api::command_names().end());
  EXPECT_EQ(listed, engine);
}

// The host table has no list of its names to read: each name the interface lists must be one
// the host knows (an unknown one fails as such whatever its arguments), and as many as its
// table holds.
TEST(InterfaceCopies, HostCommandsAreTheHosts) {
  const test_support::TempFolder data;
  auto known = [&](const std::string& name) {
    auto answer = api::call_host_command(data.path(), data.path() / "out", name, json::object());
    return answer || answer.error().find("unknown host command") == std::string::npos;
  };
  ASSERT_FALSE(known("noSuchCommand"));
  const std::vector<std::string> listed = interface_command_list("HOST_COMMANDS");
  for (const std::string& name : listed) EXPECT_TRUE(known(name)) << name;
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), 11u);
}

// The forms take an amount only when the workspace keeps that very number: the interface's
// limits must be the engine decimal's, or a form would store what the engine's reader refuses
// (every later save failing) or refuse what it keeps.
TEST(InterfaceCopies, DecimalLimitsAreTheEngines) {
  const std::string source = ui_source("lib/decimal.ts");
  const auto largest = support::Decimal::from_parts(support::Decimal::kMaxCoefficient, 0, false);
  ASSERT_TRUE(largest) << largest.error();
  EXPECT_EQ(first_capture(source, R"(export const LARGEST_DECIMAL = '(\d+)';)"),
            largest->to_string());
  EXPECT_EQ(first_capture(source, R"(export const MOST_DECIMALS = (\d+);)"),
            std::to_string(support::Decimal::kMaxScale));
}

// The page cuts its requests, and the shell the answers it hands the page, into pieces of one
// size: what the page's thread takes in one stretch.
TEST(InterfaceCopies, RequestPieceIsTheShells) {
  const std::string shift =
      first_capture(ui_source("lib/bridge.ts"), R"(export const REQUEST_PIECE = 1 << (\d+);)");
  ASSERT_FALSE(shift.empty()) << "no REQUEST_PIECE in lib/bridge.ts";
  EXPECT_EQ(std::size_t{1} << std::stoul(shift), kPagePiece);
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
      {"lib/editor-session.svelte.ts", R"(accountNumber: '([^']*)')", R"(\bbic: '([^']*)')",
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

// The interface finds components by role (the value date of a debit, the narrative of a statement
// line) with the role names typed as a union in its types: the union and the engine's names must
// be one list, or a role the engine renamed would find nothing and the type check would not say.
TEST(InterfaceCopies, ComponentRolesAreTheEngines) {
  const std::string union_text = first_capture(
      ui_source("lib/types.ts"), R"(export type ComponentRole =((?:\s*\|\s*'[^']*')+);)");
  ASSERT_FALSE(union_text.empty()) << "no ComponentRole union in lib/types.ts";
  std::set<std::string> listed;
  re2::StringPiece rest(union_text);
  std::string name;
  while (RE2::FindAndConsume(&rest, R"('([^']*)')", &name)) listed.insert(name);
  std::set<std::string> engine;
  for (int role = 0; role <= static_cast<int>(standard::Role::Address); ++role) {
    engine.insert(std::string(standard::role_name(static_cast<standard::Role>(role))));
  }
  EXPECT_EQ(listed, engine);
  // No two roles share a name.
  EXPECT_EQ(engine.size(), static_cast<std::size_t>(standard::Role::Address) + 1);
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
  ASSERT_TRUE(handle_engine_request_text(
      request, pool,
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
  for (const json& sample : samples)
    EXPECT_TRUE(RE2::FullMatch(sample.get<std::string>(), "Q[0-9]{3}"));
}

// Every pattern of the `spec` answer: the components of every tag and the header fields.
std::set<std::string> spec_patterns() {
  auto spec = api::call_command("spec", json::object());
  std::set<std::string> patterns;
  if (!spec) return patterns;
  auto add = [&](const json& components) {
    for (const json& component : components) {
      const std::string pattern = component.at("pattern").get<std::string>();
      if (!pattern.empty()) patterns.insert(pattern);
    }
  };
  for (const json& tag : spec->at("tags")) add(tag.at("components"));
  add(spec->at("header"));
  return patterns;
}

// Values at the edges of what `pattern` accepts: texts it draws (cut short, made longer, with a
// character swapped for one at the edge of the sets or a line end added) and fixed probes of
// every shape the tables hold.
std::vector<std::string> probe_values(const std::string& pattern) {
  std::vector<std::string> values = {"",
                                     " ",
                                     "A",
                                     "a",
                                     "Z",
                                     "z",
                                     "0",
                                     "9",
                                     "/",
                                     "-",
                                     "?",
                                     ":",
                                     "(",
                                     ")",
                                     ".",
                                     ",",
                                     "'",
                                     "+",
                                     "_",
                                     "\\",
                                     "[",
                                     "]",
                                     "^",
                                     "$",
                                     "\xC3\xA9",
                                     "\xF0\x9F\x98\x80",
                                     "\n",
                                     "\r\n",
                                     "A\n",
                                     "\nA",
                                     "C",
                                     "D",
                                     "RC",
                                     "RD",
                                     "CR",
                                     "N",
                                     "U",
                                     "S",
                                     "X",
                                     "F",
                                     "L",
                                     "01",
                                     "21",
                                     "900",
                                     "940",
                                     "941",
                                     "0000",
                                     "2359",
                                     "2400",
                                     "1359",
                                     "1400",
                                     "0229",
                                     "1231",
                                     "1301",
                                     "250131",
                                     "251301",
                                     "250100",
                                     "250132",
                                     "000229",
                                     "EUR",
                                     "eur",
                                     "1,",
                                     ",5",
                                     "1234,56",
                                     "12345678901234,5",
                                     "123456789012345,5",
                                     "NMSC",
                                     "S103",
                                     "XMSC",
                                     "DEUTDEFF",
                                     "DEUTDEFF500",
                                     "DEUTDEF",
                                     "DEUTDEFF50",
                                     "DEUTDEFFAXXX",
                                     "12345",
                                     "123456"};
  for (const std::size_t length : {15u, 16u, 17u, 33u, 34u, 35u, 36u, 64u, 65u, 66u}) {
    values.push_back(std::string(length, 'A'));
  }
  auto samples = api::call_command("regexSamples", {{"pattern", pattern}, {"count", 12}});
  if (!samples) return values;
  for (const json& item : *samples) {
    const std::string sample = item.get<std::string>();
    values.push_back(sample);
    values.push_back(sample + "\n");
    values.push_back(sample + "A");
    values.push_back(sample + "9");
    values.push_back(" " + sample);
    if (sample.empty()) continue;
    values.push_back(sample.substr(0, sample.size() - 1));
    for (const char* swapped : {"a", "Z", "0", "-", " ", "\xC3\xA9", "\n"}) {
      values.push_back(swapped + sample.substr(1));
      values.push_back(sample.substr(0, sample.size() - 1) + swapped);
    }
  }
  return values;
}

// What `new RegExp(pattern).test(text)` answers for each case, run by Node; none without Node.
std::optional<std::vector<bool>> javascript_verdicts(const json& cases) {
  if (std::system("command -v node > /dev/null 2>&1") != 0) return std::nullopt;
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("quorvane-patterns-" + std::to_string(::getpid()) + ".json");
  std::ofstream(file, std::ios::binary) << cases.dump();
  const std::string command =
      "node -e \"const c = JSON.parse(require('fs').readFileSync(process.argv[1], 'utf8'));"
      "process.stdout.write(JSON.stringify(c.map(([p, t]) => new RegExp(p).test(t))))\" " +
      file.string();
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
    ::pclose(pipe);
  }
  std::filesystem::remove(file);
  const json verdicts = json::parse(output, nullptr, false);
  if (!verdicts.is_array()) return std::nullopt;
  return verdicts.get<std::vector<bool>>();
}

// The editor marks a component's text by the component's pattern read as a JavaScript expression
// (lib/standard.ts), validation by the same pattern read by RE2: over every pattern the `spec`
// answer holds and values at the edges of each, the two must agree, or the editor would mark a
// value the engine accepts (or pass one it refuses).
TEST(InterfaceCopies, ComponentPatternsReadAlikeInTheEditorAndTheEngine) {
  ASSERT_NE(ui_source("lib/standard.ts").find("return new RegExp(pattern).test(text);"),
            std::string::npos)
      << "the editor no longer reads patterns as this test does";
  const std::set<std::string> patterns = spec_patterns();
  ASSERT_GT(patterns.size(), 20u);
  json cases = json::array();
  std::vector<bool> engine;
  for (const std::string& pattern : patterns) {
    const auto compiled = standard::compile_component_pattern(pattern);
    ASSERT_TRUE(compiled) << pattern;
    for (const std::string& value : probe_values(pattern)) {
      cases.push_back(json::array({pattern, value}));
      engine.push_back(standard::pattern_matches(*compiled, value));
    }
  }
  const auto javascript = javascript_verdicts(cases);
  if (!javascript) GTEST_SKIP() << "Node is not at hand";
  ASSERT_EQ(javascript->size(), engine.size());
  std::size_t accepted = 0;
  for (std::size_t i = 0; i < engine.size(); ++i) {
    EXPECT_EQ((*javascript)[i], engine[i]) << cases[i].dump();
    accepted += engine[i] ? 1 : 0;
  }
  // The values reach both sides of every pattern, not only its refusals.
  EXPECT_GT(accepted, patterns.size());
}

}  // namespace
}  // namespace quorvane::app
