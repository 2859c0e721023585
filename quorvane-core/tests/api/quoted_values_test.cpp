// Error texts that quote a value from the request: a short value reads as it always has, and a
// value of megabytes is quoted by its start only, whichever reader (the parsed request or its
// text) and whichever command refuses it.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "api/commands.hpp"
#include "api/host_commands.hpp"
#include "temp_folder.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::api {
namespace {

using json = nlohmann::json;

const std::string kEllipsis = "\u2026";
// Well past any bound a quote could have, and quick enough to read under the sanitizers.
const std::string kLong(1 << 20, 'A');
const std::string kLongShown = std::string(200, 'A') + kEllipsis;
const std::string kLongPath = "/nonexistent/" + kLong;
const std::string kLongPathShown = "/nonexistent/" + std::string(187, 'A') + kEllipsis;

struct Case {
  const char* kind;  // "engine", "host", or "name" for the command's own name
  const char* command;
  std::function<json(const std::string&)> args;
  std::string value;
  std::string refused;
  std::string long_value;
  std::string long_refused;
};

// The command run from its request's text, as the shell runs it: the text reader where it answers,
// else the request read as a value.
std::expected<std::string, std::string> call_text(std::string_view name, const std::string& args) {
  std::string out;
  const auto answered = try_call_command_text(name, args, out);
  if (!answered) {
    auto value = call_command(name, json::parse(args));
    if (!value) return std::unexpected(value.error());
    return value->dump();
  }
  if (!*answered) return std::unexpected(answered->error());
  return out;
}

std::expected<std::string, std::string> call(const Case& c, const std::string& value,
                                             const std::filesystem::path& folder) {
  const std::string kind = c.kind;
  if (kind == "host") {
    auto answer = call_host_command(folder, folder, c.command, c.args(value));
    if (!answer) return std::unexpected(answer.error());
    return answer->dump();
  }
  const std::string name = kind == "name" ? value : c.command;
  const json args = c.args(value);
  // The request's text is read by a reader of its own where the command has one; both must
  // word the refusal alike.
  auto from_text = call_text(name, args.dump());
  auto from_value = call_command(name, args);
  EXPECT_EQ(from_value.has_value(), from_text.has_value()) << name;
  if (!from_value && !from_text) {
    EXPECT_EQ(from_value.error(), from_text.error()) << name;
  }
  return from_text;
}

TEST(QuotedValues, ShortValuesReadAsBeforeAndLongOnesAreCut) {
  test_support::TempFolder folder("quorvane-quoted");
  const json sample = workspace::workspace_to_value(workspace::sample_workspace());
  const std::string account = "KAVRGB20XXX/100200301";
  const auto history_csv = [](const std::string& id) {
    return json{{"history", {{"name", "h"}, {"days", json::array()}}},
                {"text", id + ",01/01/2025,MT900,1.00,t\n"}};
  };
  const Case cases[] = {
      {"engine", "defaultFields",
       [](const std::string& v) {
         return json{{"mt", v}};
       },
       "MT941",
       "argument \"mt\": unknown variant `MT941`, expected one of `MT900`, `MT910`, `MT940`, "
       "`MT942`, `MT950`",
       kLong,
       "argument \"mt\": unknown variant `" + kLongShown +
           "`, expected one of `MT900`, `MT910`, `MT940`, `MT942`, `MT950`"},
      {"engine", "regexSamples",
       [](const std::string& v) {
         return json{{"pattern", "a"}, {"count", v}};
       },
       "ten", "argument \"count\": invalid type: string \"ten\", expected usize", kLong,
       "argument \"count\": invalid type: string \"" + kLongShown + "\", expected usize"},
      {"engine", "csvColumns",
       [](const std::string& v) {
         return json{{"path", v}};
       },
       "/nonexistent/p.csv", "cannot read /nonexistent/p.csv: No such file or directory", kLongPath,
       "cannot read " + kLongPathShown + ": File name too long"},
      {"host", "readText",
       [](const std::string& v) {
         return json{{"path", v}};
       },
       "/nonexistent/p.csv", "cannot read /nonexistent/p.csv: No such file or directory", kLongPath,
       "cannot read " + kLongPathShown + ": File name too long"},
      {"host", "writeFiles",
       [&](const std::string& v) {
         return json{{"folder", folder.path().string()},
                     {"files", {{{"path", "../" + v}, {"text", "x"}}}}};
       },
       "x.txt",
       "cannot write " + folder.path().string() +
           "/../x.txt: the path \"../x.txt\" is not inside the folder",
       kLong,
       "cannot write " + (folder.path().string() + "/../" + kLong).substr(0, 200) + kEllipsis +
           ": the path \"../" + std::string(197, 'A') + kEllipsis + "\" is not inside the folder"},
      {"engine", "renderEntry",
       [&](const std::string& v) {
         return json{{"workspace", sample},
                     {"environment", "01_SIT-A"},
                     {"user", "treasury.ops1@example.com"},
                     {"account", account},
                     {"history", v},
                     {"id", 1}};
       },
       "0099_Missing", "account history \"0099_Missing\" does not exist", kLong,
       "account history \"" + kLongShown + "\" does not exist"},
      {"engine", "importHistoryCsv", history_csv, "x1", "line 1: id \"x1\" is not a number", kLong,
       "line 1: id \"" + kLongShown + "\" is not a number"},
      {"name", "", [](const std::string&) { return json::object(); }, "nosuch",
       "unknown command \"nosuch\"", kLong, "unknown command \"" + kLongShown + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.command);
    const auto refused = call(c, c.value, folder.path());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), c.refused);
    const auto long_refused = call(c, c.long_value, folder.path());
    ASSERT_FALSE(long_refused.has_value());
    EXPECT_LE(long_refused.error().size(), 600u);
    EXPECT_EQ(long_refused.error(), c.long_refused);
  }
}

}  // namespace
}  // namespace quorvane::api
