// Parameter records in both forms: key orders of the writers, the kind's required keys, names
// compared exactly, and the positions the file reader gives.
#include "workspace/parameters.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "workspace/workspace_file.hpp"

namespace quorvane::workspace {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// Returns "<read>" on success, a text no case expects, so a record that reads when it should not
// shows up as a mismatch.
std::string value_error(const char* json) {
  auto result = parameters_from_value(Json::parse(json));
  return result ? "<read>" : result.error();
}

// The file reader on a workspace holding `parameters`.
std::expected<Workspace, std::string> read_file(std::string_view parameters) {
  // The doubled braces are literal braces. The 14 characters of {"parameters": come before the
  // array, so in ["N"] the closing quote of "N" sits at column 18, where the error is reported.
  return workspace_from_json(fmt::format(R"({{"parameters":{}}})", parameters));
}

// Keys in the order that iterating the object yields, to check the order in which to_value stores
// them.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Both readers give the same records. An absent pad reads as 0, and keys that do not belong to the
// kind, such as values and format on a number, are ignored. onEnd reads from a bare name or from a
// single-key map like {"stop":null}, and an empty date format is kept.
TEST(ParameterRecords, ReadKindsInBothForms) {
  const char* json = R"([
    {"name":"N","type":"number","start":1001,"increment":1},
    {"name":"D","type":"date","start":"2026-10-19","increment":-2,"format":""},
    {"name":"L","type":"list","values":["a","b"],"onEnd":"continueWithLast"},
    {"name":"F","type":"file","path":"/x.csv","column":"Ref","onEnd":{"stop":null}},
    {"name":"M","type":"number","start":-5,"increment":0,"pad":255,"values":["x"],"format":"y"}
  ])";
  const std::vector<Parameter> expected = {
      {"N", NumberParameter{1001, 1, 0}},
      {"D", DateParameter{year{2026} / month{10} / day{19}, -2, ""}},
      {"L", ListParameter{{"a", "b"}, OnEnd::ContinueWithLast}},
      {"F", FileParameter{"/x.csv", "Ref", OnEnd::Stop}},
      {"M", NumberParameter{-5, 0, 255}},
  };
  const auto from_value = parameters_from_value(Json::parse(json));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(*from_value, expected);
  const auto from_file = read_file(json);
  ASSERT_TRUE(from_file) << from_file.error();
  EXPECT_EQ(from_file->parameters, expected);
}

// A missing name is reported before anything about the kind, even when start is a string. Kind
// names compare exactly, and each kind has its own required keys. A bad date text or onEnd name
// carries the message of its own reader.
TEST(ParameterRecords, ValueFormErrors) {
  const struct {
    const char* json;
    std::string error;
  } cases[] = {
      {R"({})", "invalid type: map, expected a sequence"},
      {R"([["N","number"]])", "invalid type: sequence, expected struct Parameter"},
      {R"([{"type":"number","start":"x"}])", "missing field `name`"},
      {R"([{"name":"N"}])", "missing field `type`"},
      {R"([{"name":7,"type":"number"}])", "invalid type: integer `7`, expected a string"},
      {R"([{"name":"N","type":"text"}])",
       "unknown variant `text`, expected one of `file`, `number`, `date`, `list`"},
      {R"([{"name":"N","type":"Number"}])",
       "unknown variant `Number`, expected one of `file`, `number`, `date`, `list`"},
      {R"([{"name":"N","type":"number","start":1}])", "missing field `increment`"},
      {R"([{"name":"N","type":"number","increment":1}])", "missing field `start`"},
      {R"([{"name":"N","type":"number","start":1.5,"increment":1}])",
       "invalid type: floating point `1.5`, expected i64"},
      {R"([{"name":"N","type":"number","start":"1","increment":1}])",
       "invalid type: string \"1\", expected i64"},
      {R"([{"name":"N","type":"number","start":1,"increment":1,"pad":300}])",
       "invalid value: integer `300`, expected u8"},
      {R"([{"name":"N","type":"number","start":1,"increment":1,"pad":-1}])",
       "invalid value: integer `-1`, expected u8"},
      {R"([{"name":"D","type":"date","start":"2026-10-19","increment":1}])",
       "missing field `format`"},
      {R"([{"name":"D","type":"date","start":"2026-02-30","increment":1,"format":""}])",
       "input is out of range"},
      {R"([{"name":"D","type":"date","start":20261019,"increment":1,"format":""}])",
       "invalid type: integer `20261019`, expected a formatted date string"},
      {R"([{"name":"L","type":"list","values":["a"]}])", "missing field `onEnd`"},
      {R"([{"name":"L","type":"list","values":["a",1],"onEnd":"stop"}])",
       "invalid type: integer `1`, expected a string"},
      {R"([{"name":"L","type":"list","values":["a"],"onEnd":"Repeat"}])",
       "unknown variant `Repeat`, expected one of `repeat`, `stop`, `continueWithLast`"},
      {R"([{"name":"F","type":"file","column":"c","onEnd":"stop"}])", "missing field `path`"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error(c.json), c.error) << c.json;
}

// Columns count from the prefix read_file adds. In [{"type":"nope"}] the brace closes at column
// 30, where the missing name is reported, and "nope" is never reported. A repeated name is
// reported at the end of its second key, column 33. A repeated start or type waits for the brace,
// as a bad pad does at column 77.
TEST(ParameterRecords, FileErrorsStopAtTheObjectsClosingBrace) {
  // Kind errors are found once the whole object is read; `name` errors where they stand.
  const struct {
    std::string parameters;
    std::string error;
  } cases[] = {
      {R"([{"name":"N","type":"number","start":1} ])",
       "missing field `increment` at line 1 column 53"},
      {R"([{"name":"N","type":"number","start":1,"increment":1,"pad":300}])",
       "invalid value: integer `300`, expected u8 at line 1 column 77"},
      {R"([{"type":"nope"}])", "missing field `name` at line 1 column 30"},
      {R"([{"name":"N","name":"M","type":"number"}])",
       "duplicate field `name` at line 1 column 33"},
      {R"([{"name":"N","type":"number","start":1,"start":2,"increment":1}])",
       "duplicate field `start` at line 1 column 77"},
      {R"([{"name":"N","type":"list","type":"number"}])",
       "duplicate field `type` at line 1 column 57"},
      {R"([{"name":1,"type":"number"}])", "invalid type: integer `1`, expected a string at line 1 "
                                          "column 24"},
      {R"([{"name":"N","type":"number","start":[1}])", "expected `,` or `]` at line 1 column 54"},
      {R"(["N"])", "invalid type: string \"N\", expected struct Parameter at line 1 column 18"},
      {R"({})", "invalid type: map, expected a sequence at line 1 column 14"},
  };
  // ASSERT stops before error() is called on a workspace that was read.
  for (const auto& c : cases) {
    auto result = read_file(c.parameters);
    ASSERT_FALSE(result) << c.parameters;
    EXPECT_EQ(result.error(), c.error) << c.parameters;
  }
}

// to_value gives keys in alphabetical order, the date as year-month-day text and an empty list as
// []. The pretty writer instead puts name and type first, then the kind's own keys, indented two
// spaces per level.
TEST(ParameterRecords, WrittenKeyOrders) {
  const Parameter reference{"Reference", NumberParameter{1001, 1, 6}};
  EXPECT_EQ(keys_of(to_value(reference)),
            (std::vector<std::string>{"increment", "name", "pad", "start", "type"}));
  EXPECT_EQ(to_value(Parameter{"D", DateParameter{year{2026} / month{10} / day{19}, -1, "yyMMdd"}})
                .dump(),
            R"({"format":"yyMMdd","increment":-1,"name":"D","start":"2026-10-19","type":"date"})");
  EXPECT_EQ(to_value(Parameter{"F", FileParameter{"p", "c", OnEnd::Repeat}}).dump(),
            R"({"column":"c","name":"F","onEnd":"repeat","path":"p","type":"file"})");
  EXPECT_EQ(to_value(Parameter{"L", ListParameter{{}, OnEnd::ContinueWithLast}}).dump(),
            R"({"name":"L","onEnd":"continueWithLast","type":"list","values":[]})");

  Workspace workspace;
  workspace.parameters = {reference, Parameter{"L", ListParameter{{"a"}, OnEnd::Stop}}};
  // Searched for rather than compared whole, since the text also holds the rest of the workspace.
  const std::string text = workspace_to_pretty_json(workspace);
  EXPECT_NE(text.find("  \"parameters\": [\n"
                      "    {\n"
                      "      \"name\": \"Reference\",\n"
                      "      \"type\": \"number\",\n"
                      "      \"start\": 1001,\n"
                      "      \"increment\": 1,\n"
                      "      \"pad\": 6\n"
                      "    },\n"
                      "    {\n"
                      "      \"name\": \"L\",\n"
                      "      \"type\": \"list\",\n"
                      "      \"values\": [\n"
                      "        \"a\"\n"
                      "      ],\n"
                      "      \"onEnd\": \"stop\"\n"
                      "    }\n"
                      "  ],\n"),
            std::string::npos)
      << text;
  // parameters_to_value adds the list under "parameters" to an object the caller gives it.
  Json object = Json::object();
  parameters_to_value(object, workspace.parameters);
  EXPECT_EQ(object["parameters"].size(), 2u);
}

// The reader keeps nothing of keys foreign to the kind, so values and format vanish on write. pad,
// absent from the file, is written as 0.
TEST(ParameterRecords, ExtraKeysAreDroppedOnWrite) {
  auto read = read_file(
      R"([{"name":"N","type":"number","start":1001,"increment":1,"values":["x"],"format":"f"}])");
  ASSERT_TRUE(read) << read.error();
  const std::string text = workspace_to_pretty_json(*read);
  EXPECT_EQ(text.find("values"), std::string::npos);
  EXPECT_EQ(text.find("\"format\": \"f\""), std::string::npos);
  EXPECT_NE(text.find("\"pad\": 0"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::workspace
