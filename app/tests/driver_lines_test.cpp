// The driver's lines answered straight from their text against the same lines parsed into a
// value first: the answers must be the same bytes, for well-formed requests and for every kind
// of malformed line around them.
#include "engine_driver.hpp"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

namespace quorvane::app {
namespace {

using nlohmann::json;

// Both answering paths get the same failed folders, so any difference in their answers comes from
// how the line is read.
const std::expected<AppFolders, std::string> kNoFolders =
    std::unexpected(std::string("no folders here"));

// A fixed message text used as the validate argument; it is spliced in as a JSON string, so its CR
// LF pairs become escapes.
constexpr std::string_view kFin =
    "{1:F01EKSBGB2MAXXX5342564575}{2:O9001953120109EKSBGB2MAXXX36271274661201091341N}{4:\r\n"
    ":20:VIWP108341201880\r\n:21:UK-1752829\r\n:25:11060212010010\r\n:32A:120109USD0,01\r\n-}";

TEST(DriverLines, TextAndValueAnswersAgree) {
  // dump() turns the text into a quoted, escaped JSON string literal, ready to splice into request
  // lines.
  const std::string fin = json(std::string(kFin)).dump();
  const std::string args = R"({"text":)" + fin + "}";
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  // The lines cover key order, whitespace and a trailing CR, unicode escapes, missing, null and
  // array args, repeated and conflicting keys, a key only inside args, wrong types, unknown and
  // escape-spelt commands, an invalid UTF-8 byte, a leading byte-order mark, nesting past the
  // limit, a number beyond double range, truncation, trailing data, stray commas, non-object
  // requests, and engine arguments with duplicate names or an invalid date.
  const std::string lines[] = {
      R"({"engine":"validate","args":)" + args + "}",
      R"({"args":)" + args + R"(,"engine":"validate"})",
      " \t{ \"engine\" : \"validate\" , \"args\" : " + args + " }\r ",
      R"({"engine":"validate","args":{"text":"{1:F01\u00e9\"\\"}})",
      R"({"engine":"validate","args":{"text":"x","more":[1,{"a":-0}]}})",
      R"({"engine":"validate","args":{}})",
      R"({"engine":"validate","args":null})",
      R"({"engine":"validate","args":[]})",
      R"({"engine":"validate"})",
      R"({"engine":"validate","args":)" + args + R"(,"engine":"validate"})",
      R"({"engine":"validate","args":)" + args + R"(,"host":"listFolder"})",
      R"({"engine":"validate","args":)" + args + R"(,"app_info":null})",
      R"({"args":)" + args + R"(,"engine":"validate","engine":"validate"})",
      R"({"engine":"validate","args":)" + args + R"(,"args":{"text":"y"}})",
      R"({"engine":"validate","args":{"text":"x"},"engine":"balances"})",
      R"({"args":{"text":"x","engine":"validate"}})",
      R"({"args":{"text":"x","engine":"validate"}})",
      R"({"engine":"validate","args":{"text":"x"}},"args":{}})",
      R"({"engine":5,"args":)" + args + "}",
      R"({"engine":"nothing","args":)" + args + "}",
      R"({"engine":"validat\u0065","args":)" + args + "}",
      R"({"host":"listFolder","args":{}})",
      R"({"app_info":null})",
      "{\"engine\":\"validate\",\"args\":{\"text\":\"\xFF\"}}",
      "\xEF\xBB\xBF{\"engine\":\"validate\",\"args\":" + args + "}",
      R"({"engine":"validate","args":{"text":"x","d":)" + deep + "}}",
      R"({"engine":"validate","args":{"text":"x","n":1e400}})",
      R"({"engine":"validate","args":)" + args,
      R"({"engine":"validate","args":)" + args + "} []",
      R"({"engine":"validate",,"args":)" + args + "}",
      R"(["engine","validate"])",
      R"("engine")",
      R"({"engine":"balances","args":{"history":{"name":"H"},"templates":[],"currency":"EUR"}})",
      R"({"engine":"balances","args":{"history":{"name":"H","name":"I"},"templates":[]}})",
      R"({"engine":"renderEntry","args":{"workspace":{},"environment":"","user":"","account":"","history":"H","id":1}})",
      R"({"engine":"renderEntry","args":{"workspace":{"histories":[{"name":"H","days":[{"date":"2012-01-02","transactions":[{"id":1,"mt":"MT900","template":"t"}]}]}]},"environment":"","user":"","account":"","history":"H","id":1}})",
      R"({"engine":"renderEntry","args":{"workspace":{"histories":[{"name":"H","days":[{"date":"2012-13-02"}]}]},"environment":"","user":"","account":"","history":"H","id":1}})",
  };
  for (const std::string& line : lines) {
    // Only the first 160 characters go into the trace, which keeps reports short for lines that
    // carry the message or the deep nesting.
    SCOPED_TRACE(line.substr(0, 160));
    // The answers are compared as strings, so key order, number formatting and escaping must match
    // byte for byte, not merely as equal parsed values.
    EXPECT_EQ(answer_driver_line(line, kNoFolders),
              answer_driver_line_from_value(line, kNoFolders));
  }
}

}  // namespace
}  // namespace quorvane::app
