// The workspace file: exact layout of the writer, every error family of the text reader with the
// line and column it reports, and the byte-for-byte round trip.
#include "workspace/workspace_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "workspace/workspace_value.hpp"

namespace quorvane::workspace {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// "message at line L column C" where the error stops at the last byte of the `occurrence`-th
// `marker` in `text`.
std::string error_at(std::string_view text, std::string_view message, std::string_view marker,
                     int occurrence = 1) {
  // The first search starts at npos + 1, which wraps to 0 for an unsigned size, so occurrence 1
  // finds the first marker; each later pass starts one byte past the previous hit.
  std::size_t found = std::string_view::npos;
  for (int i = 0; i < occurrence; ++i) found = text.find(marker, found + 1);
  // A missing marker fails the test here with the marker printed, so the case is named before any
  // position is compared.
  EXPECT_NE(found, std::string_view::npos) << marker;
  const std::size_t end = found + marker.size();
  // The search starts at the marker's last byte. If that byte is itself a line feed, line_start
  // becomes end and the column is 0, which is the form the reader uses for a raw feed.
  const std::size_t feed = text.rfind('\n', end - 1);
  const std::size_t line_start = feed == std::string_view::npos ? 0 : feed + 1;
  std::size_t line = 1;
  // Counts the feeds before the error's line. The line number is 1 plus that count.
  for (std::size_t i = 0; i < line_start; ++i) line += text[i] == '\n';
  return fmt::format("{} at line {} column {}", message, line, end - line_start);
}

std::string read_error(std::string_view text) {
  auto result = workspace_from_json(text);
  // A successful read returns a text that no error message equals. A case that should fail but
  // parses therefore shows up as a mismatch naming "<read>".
  if (result) return "<read>";
  return result.error();
}

// A transaction list inside a minimal workspace.
std::string with_entries(std::string_view entries) {
  // Doubled braces are literal braces for fmt. The single {} places the entries inside the
  // transactions array of one day of history "h", the smallest nesting in which a transaction is
  // read.
  return fmt::format(
      R"({{"histories":[{{"name":"h","days":[{{"date":"2025-01-01","transactions":[{}]}}]}}]}})",
      entries);
}

TEST(WorkspaceFileWrite, DefaultWorkspaceIsFourteenLines) {
  // The default workspace pins the writer's whole layout: a two-space indent, top-level keys and
  // settings keys in declared order, and no line feed after the closing brace.
  const std::string text = workspace_to_pretty_json(Workspace{});
  EXPECT_EQ(text,
            "{\n"
            "  \"format\": 1,\n"
            "  \"environments\": [],\n"
            "  \"histories\": [],\n"
            "  \"templates\": [],\n"
            "  \"parameters\": [],\n"
            "  \"settings\": {\n"
            "    \"outputFolder\": \"\",\n"
            "    \"statementStart\": 1,\n"
            "    \"seed\": 2012,\n"
            "    \"trailer\": false,\n"
            "    \"padSequence\": false\n"
            "  }\n"
            "}");
  // 232 bytes confirms that nothing, such as a trailing newline, follows the expected text.
  EXPECT_EQ(text.size(), 232u);
}

TEST(WorkspaceFileWrite, EnvironmentLayoutAndOmissions) {
  Workspace workspace;
  // The empty second member produces no receiverBic key, since the expected text goes straight
  // from name to users. The user's empty account list is still written as an empty array.
  workspace.environments.push_back({"Test", "", {User{"Ann", {}}}});
  const std::string text = workspace_to_pretty_json(workspace);
  EXPECT_NE(text.find("  \"environments\": [\n"
                      "    {\n"
                      "      \"name\": \"Test\",\n"
                      "      \"users\": [\n"
                      "        {\n"
                      "          \"name\": \"Ann\",\n"
                      "          \"accounts\": []\n"
                      "        }\n"
                      "      ]\n"
                      "    }\n"
                      "  ],\n"
                      "  \"histories\": []"),
            std::string::npos)
      << text;
}

TEST(WorkspaceFileWrite, AccountsEntriesAndFieldsInDeclaredOrder) {
  Workspace workspace;
  // The non-empty second member is written as receiverBic, as checked below. The second account's
  // used list is written in its given order, 3 then 1, not sorted.
  workspace.environments.push_back(
      {"E", "GWBICXXXXXX",
       {User{"U",
             {Account{"KAVRGB20XXX", "12345678", "EUR", "H", {}},
              Account{"KAVRGB20XXX", "9", "EUR", "H", {3, 1}}}}}});
  Transaction entry;
  entry.id = 4;
  entry.mt = MessageType::MT940;
  entry.template_name = "T";
  // Zero amounts count by value, not by digits: 0.00 here and -0.0 below are both omitted, while
  // the forward pair is written even though one entry is zero.
  entry.amount = *Decimal::parse("0.00");
  entry.ledger_adjustment = *Decimal::parse("1500.00");
  entry.uncleared = *Decimal::parse("-0.0");
  entry.forward = {*Decimal::parse("0"), *Decimal::parse("0.5")};
  // Field keys are written in byte order, digits before capitals: 20_Component1, 61_Amount,
  // ApplicationId. Each DataField writes only its non-empty parts, and an all-empty one is written
  // as {}.
  entry.fields["61_Amount"] = {"x", ""};
  entry.fields["20_Component1"] = {"", ""};
  entry.fields["ApplicationId"] = {"", "<!Param:Date>"};
  workspace.histories.push_back(
      {"H", "", {HistoryDay{year{2025} / month{3} / day{31}, {entry}}}});
  const std::string text = workspace_to_pretty_json(workspace);
  EXPECT_NE(text.find("          \"accounts\": [\n"
                      "            {\n"
                      "              \"bic\": \"KAVRGB20XXX\",\n"
                      "              \"number\": \"12345678\",\n"
                      "              \"currency\": \"EUR\",\n"
                      "              \"history\": \"H\"\n"
                      "            },\n"
                      "            {\n"
                      "              \"bic\": \"KAVRGB20XXX\",\n"
                      "              \"number\": \"9\",\n"
                      "              \"currency\": \"EUR\",\n"
                      "              \"history\": \"H\",\n"
                      "              \"used\": [\n"
                      "                3,\n"
                      "                1\n"
                      "              ]\n"
                      "            }\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("      \"receiverBic\": \"GWBICXXXXXX\",\n"), std::string::npos);
  // amount 0.00 and uncleared -0.0 are zero: left out; forward keeps its zero.
  EXPECT_NE(text.find("              \"id\": 4,\n"
                      "              \"mt\": \"MT940\",\n"
                      "              \"template\": \"T\",\n"
                      "              \"ledgerAdjustment\": \"1500.00\",\n"
                      "              \"forward\": [\n"
                      "                \"0\",\n"
                      "                \"0.5\"\n"
                      "              ],\n"
                      "              \"fields\": {\n"
                      "                \"20_Component1\": {},\n"
                      "                \"61_Amount\": {\n"
                      "                  \"text\": \"x\"\n"
                      "                },\n"
                      "                \"ApplicationId\": {\n"
                      "                  \"expr\": \"<!Param:Date>\"\n"
                      "                }\n"
                      "              }\n"),
            std::string::npos)
      << text;
  // Dates are written as year-month-day with zero-padded month and day.
  EXPECT_NE(text.find("\"date\": \"2025-03-31\""), std::string::npos);
  // These keys are absent because their values are default: zero amount, false initial, zero
  // uncleared and an empty items list.
  EXPECT_EQ(text.find("\"amount\""), std::string::npos);
  EXPECT_EQ(text.find("\"initial\""), std::string::npos);
  EXPECT_EQ(text.find("\"uncleared\""), std::string::npos);
  EXPECT_EQ(text.find("\"items\""), std::string::npos);
}

TEST(WorkspaceFileWrite, StringEscapes) {
  Workspace workspace;
  // The folder string mixes characters that have short escapes, a control byte without one, DEL, a
  // two-byte UTF-8 sequence and a slash.
  workspace.settings.output_folder = "a\"b\\c\td\xC3\xA9/\x1F\x7F\b\f\n\r";
  const std::string text = workspace_to_pretty_json(workspace);
  EXPECT_NE(text.find(R"("outputFolder": "a\"b\\c\td)" "\xC3\xA9" R"(/\u001f)" "\x7F"
                      R"(\b\f\n\r",)"),
            std::string::npos)
      << text;
}

TEST(WorkspaceFileRead, MinimalTexts) {
  // An empty array is accepted as the positional form of the workspace. Unknown keys are skipped
  // whatever values they hold, and whitespace around the value is ignored.
  for (const std::string_view text : {"{}", "[]", " {}\n\n\t", "{\"colour\": [1, {\"a\": null}]}"}) {
    auto workspace = workspace_from_json(text);
    ASSERT_TRUE(workspace) << text << ": " << workspace.error();
    EXPECT_EQ(*workspace, Workspace{}) << text;
  }
}

TEST(WorkspaceFileRead, KeysInAnyOrderAndUnknownKeysDropped) {
  const std::string text = R"({
  "settings": {"seed": 7, "padSequence": true, "colour": {"x": [1, 2.5, "z"]}},
  "environments": [{"users": [], "name": "E", "colour": [1, {"k": null}]}],
  "format": 7
})";
  auto workspace = workspace_from_json(text);
  ASSERT_TRUE(workspace) << workspace.error();
  // A format other than 1 is kept as read rather than rejected, and it is written back unchanged
  // further down.
  EXPECT_EQ(workspace->format, 7u);
  EXPECT_EQ(workspace->settings.seed, 7u);
  EXPECT_TRUE(workspace->settings.pad_sequence);
  // Settings keys absent from the text keep their defaults.
  EXPECT_EQ(workspace->settings.statement_start, 1u);
  ASSERT_EQ(workspace->environments.size(), 1u);
  EXPECT_EQ(workspace->environments[0].name, "E");
  const std::string written = workspace_to_pretty_json(*workspace);
  // Unknown keys are dropped on read, so they never reach the written text.
  EXPECT_EQ(written.find("colour"), std::string::npos);
  EXPECT_NE(written.find("  \"format\": 7,\n"), std::string::npos);
}

TEST(WorkspaceFileRead, ValueForms) {
  // The first entry uses the object form: mt as a one-key map with a null value, an amount with an
  // exponent, and fields given as an object, an array and an empty array. The second entry uses
  // the array form, whose four elements fill id, mt, template and initial in order.
  const std::string text = with_entries(
      R"({"id":1,"mt":{"MT940":null},"template":"T","initial":false,"amount":"1.25e1",)"
      R"("forward":["0.00","-1.50"],"fields":{"20":{"text":"a"},"20":["b","c"],"86":[]}},)"
      R"([2,"MT900","T2",true])");
  auto workspace = workspace_from_json(text);
  ASSERT_TRUE(workspace) << workspace.error();
  const auto& entries = workspace->histories.at(0).days.at(0).transactions;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].mt, MessageType::MT940);
  EXPECT_FALSE(entries[0].initial);
  // 1.25e1 becomes 12.5 because the exponent is folded into the digits, leaving one decimal place.
  EXPECT_EQ(entries[0].amount.to_string(), "12.5");
  ASSERT_EQ(entries[0].forward.size(), 2u);
  // Forward values keep their written scale, so 0.00 is not shortened to 0.
  EXPECT_EQ(entries[0].forward[0].to_string(), "0.00");
  EXPECT_EQ(entries[0].forward[1].to_string(), "-1.50");
  // A field key given twice keeps the later value.
  EXPECT_EQ(entries[0].fields.at("20"), (DataField{"b", "c"}));
  // An empty array reads as a DataField with both parts empty.
  EXPECT_EQ(entries[0].fields.at("86"), DataField{});
  EXPECT_EQ(entries[1].id, 2u);
  EXPECT_EQ(entries[1].template_name, "T2");
  EXPECT_TRUE(entries[1].initial);
}

TEST(WorkspaceFileRead, NestingDepthIsBounded) {
  // The workspace object is level 1, so 127 nested arrays reach level 128.
  const auto nested = [](int levels) {
    // The outer braces are the first level, so `levels` arrays bring the depth to levels + 1.
    return "{\"x\":" + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  EXPECT_TRUE(workspace_from_json(nested(127)));
  const std::string deep = nested(128);
  // The error points at the 128th opening bracket, the one that would open level 129.
  EXPECT_EQ(read_error(deep), error_at(deep, "recursion limit exceeded", std::string(128, '[')));
  // This input has no closing brackets at all. It still fails with the same recursion error at the
  // same column rather than an EOF error, so the depth limit is hit long before the input ends.
  const std::string very_deep = "{\"x\":" + std::string(100000, '[');
  EXPECT_EQ(read_error(very_deep),
            error_at(very_deep, "recursion limit exceeded", std::string(128, '[')));
}

struct ErrorCase {
  std::string text;
  std::string message;
  std::string marker;  // the error stops at this marker's last byte
  // Picks which repeat of marker to use when the same bytes appear earlier in the text, as with a
  // duplicated key.
  int occurrence = 1;
};

void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const auto& c : cases) {
    // The failing text is streamed so that a mismatch names its case.
    EXPECT_EQ(read_error(c.text), error_at(c.text, c.message, c.marker, c.occurrence)) << c.text;
  }
}

TEST(WorkspaceFileRead, SyntaxErrors) {
  EXPECT_EQ(read_error(""), "EOF while parsing a value at line 1 column 0");
  // The whitespace is consumed first, so the column counts the two bytes of the second line, the
  // space and the tab.
  EXPECT_EQ(read_error("  \n \t"), "EOF while parsing a value at line 2 column 2");
  // A byte-order mark is not skipped: its first byte is the unexpected value, at column 1.
  EXPECT_EQ(read_error("\xEF\xBB\xBF{}"), "expected value at line 1 column 1");
  expect_errors({
      {"{} x", "trailing characters", "{} x"},
      {"{}\n\n  ]", "trailing characters", "]"},
      {R"({"format":1,})", "trailing comma", "}"},
      {R"({"x":[1,]})", "trailing comma", "]"},
      {R"({"format" 1})", "expected `:`", "\" 1"},
      {R"({"format":1 "histories":[]})", "expected `,` or `}`", "1 \""},
      {R"({"x":[1 2]})", "expected `,` or `]`", "1 2"},
      {R"({1:2})", "key must be a string", "{1"},
      {R"({"format":1)", "EOF while parsing an object", "1"},
      {R"({"format")", "EOF while parsing an object", "\"format\""},
      {R"({"format":)", "EOF while parsing a value", ":"},
      {R"({"histories":[)", "EOF while parsing a list", "["},
      {R"({"settings":{"outputFolder":"abc)", "EOF while parsing a string", "abc"},
      {R"({"x":"\u12)", "EOF while parsing a string", "12"},
      {R"({"settings":{"trailer":tru}})", "expected ident", "tru}"},
      {R"({"format":nul})", "expected ident", "nul}"},
      {R"({"format":x})", "expected value", "x"},
      {R"({"format":'1'})", "expected value", "'"},
      {R"({"x":"a\qb"})", "invalid escape", "\\q"},
      {R"({"x":"\u12G4"})", "invalid escape", "12G4"},
      {R"({"x":"\uD800"})", "unexpected end of hex escape", "D800\""},
      {R"({"x":"\uD800\n"})", "unexpected end of hex escape", "D800\\n"},
      {R"({"x":"\uDC00"})", "lone leading surrogate in hex escape", "DC00"},
      {R"({"x":"\uD800\u0041"})", "lone leading surrogate in hex escape", "0041"},
      {"{\"x\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string",
       "\t"},
      {R"({"x":-})", "invalid number", "-}"},
      {R"({"x":01})", "invalid number", "01"},
      {R"({"x":1.})", "invalid number", "1.}"},
      {R"({"x":1e})", "invalid number", "1e}"},
      {R"({"format":1e400})", "number out of range", "1e400"},
  });
  // A lone minus sign at the very end.
  EXPECT_EQ(read_error(R"({"x":-)"), "EOF while parsing a value at line 1 column 6");
  // Magnitudes of skipped numbers never matter.
  EXPECT_TRUE(workspace_from_json(R"({"x":[1e400, -0, 123456789012345678901234567890]})"));
  // Escapes decode, surrogate pairs included.
  auto escaped = workspace_from_json(R"({"settings":{"outputFolder":"\u00e9\ud83d\ude00\/\""}})");
  ASSERT_TRUE(escaped) << escaped.error();
  EXPECT_EQ(escaped->settings.output_folder, "\xC3\xA9\xF0\x9F\x98\x80/\"");
}

// Record errors come after the offending token is read. Type and value errors mostly stop at the
// value's last byte, but a map where a sequence is expected stops at the colon before it. A
// missing field stops at the record's closing brace. A duplicate stops at the second copy of the
// key, after any whitespace that follows it.
TEST(WorkspaceFileRead, RecordErrors) {
  // In this text reader, a number where a tag or message-type string is expected fails as
  // "expected value" at its first byte. An over-long positional array fails as trailing characters
  // at the extra element. -0 reads as the floating point -0.0, and 18446744073709551616, one past
  // the u64 maximum, reads as a float and so is an invalid type.
  expect_errors({
      {"null", "invalid type: null, expected struct Workspace", "null"},
      {"\"w\"", "invalid type: string \"w\", expected struct Workspace", "\"w\""},
      {R"([1,[],[],[],[],{},3])", "trailing characters", "3"},
      {R"({"environments":[{"name":"a","name":"b"}]})", "duplicate field `name`", "\"name\"", 2},
      {R"({"environments":[{"name":"a","name"   :"b"}]})", "duplicate field `name`", "\"name\"   "},
      {R"({"environments":{}})", "invalid type: map, expected a sequence", ":"},
      {R"({"environments":[{"name":"a","users":"x"}]})",
       "invalid type: string \"x\", expected a sequence", "\"x\""},
      {R"({"environments":[{"users":[]}]})", "missing field `name`", "[]}"},
      {R"({"environments":[{"name":"E","users":[{"name":"U","accounts":[{"bic":"B","history":"H"}]}]}]})",
       "missing field `number`", "\"H\"}"},
      {R"({"templates":[{"name":"T","mt":"MT940","description":null,"tags":[]}]})",
       "invalid type: null, expected a string", "null"},
      {R"({"templates":[{"name":"T","mt":"MT940"}]})", "missing field `tags`", "\"MT940\"}"},
      {R"({"templates":[["T","MT940","d"]]})",
       "invalid length 3, expected struct MessageTemplate with 4 elements", "\"d\"]"},
      {R"({"templates":[{"name":"T","mt":"MT940","tags":["20","28c"]}]})",
       "unknown variant `28c`, expected one of `20`, `21`, `25`, `28C`, `34F`, `13D`, `32A`, "
       "`50A`, `50K`, `52A`, `52D`, `56A`, `56D`, `60F`, `60M`, `61`, `61+86`, `62F`, `62M`, "
       "`64`, `65`, `72`, `90D`, `90C`, `86`",
       "\"28c\""},
      {R"({"templates":[{"name":"T","mt":"MT940","tags":[20]}]})", "expected value", "[2"},
      {R"({"settings":{"statementStart":4294967296}})",
       "invalid value: integer `4294967296`, expected u32", "4294967296"},
      {R"({"settings":{"seed":1.0}})", "invalid type: floating point `1.0`, expected u64", "1.0"},
      {R"({"settings":{"trailer":"yes"}})", "invalid type: string \"yes\", expected a boolean",
       "\"yes\""},
      {R"({"format":-0})", "invalid type: floating point `-0.0`, expected u32", "-0"},
      {R"({"histories":[{"name":"h","days":[{"date":"2025-02-30"}]}]})", "input is out of range",
       "\"2025-02-30\""},
      {R"({"histories":[{"name":"h","days":[{"date":"2025/02/01"}]}]})",
       "input contains invalid characters", "\"2025/02/01\""},
      {R"({"histories":[{"name":"h","days":[{"date":20250201}]}]})",
       "invalid type: integer `20250201`, expected a formatted date string", "20250201"},
      {with_entries(R"({"id":1,"mt":"MT900"})"), "missing field `template`", "\"MT900\"}"},
      {with_entries(R"({"id":1})"), "missing field `mt`", "1}"},
      {with_entries(R"({"id":1,"mt":"MT900","template":"T","initial":false,"initial":true})"),
       "duplicate field `initial`", "\"initial\"", 2},
      {with_entries(R"([1,"MT900"])"),
       "invalid length 2, expected struct Transaction with 10 elements", "\"MT900\"]"},
      {with_entries(R"([1,"MT900","T",false,"0",[],"0","0",[],{},7])"), "trailing characters",
       ",7"},
      {with_entries(R"([1,"MT900","T",false,"0",[],"0","0",[],{},])"), "trailing comma", "{},]"},
      {with_entries(R"({"id":1,"mt":"MT999","template":"T"})"),
       "unknown variant `MT999`, expected one of `MT900`, `MT910`, `MT940`, `MT942`, `MT950`",
       "\"MT999\""},
      {with_entries(R"({"id":1,"mt":940,"template":"T"})"), "expected value", "\"mt\":9"},
      {with_entries(R"({"id":1,"mt":null,"template":"T"})"), "expected value", "\"mt\":n"},
      {with_entries(R"({"id":1,"mt":{"MT940":1},"template":"T"})"),
       "invalid type: integer `1`, expected unit", "\"MT940\":1"},
      {with_entries(R"({"id":1,"mt":"MT900","template":"T","amount":12.5})"),
       "invalid type: floating point `12.5`, expected a Decimal type representing a fixed-point "
       "number",
       "12.5"},
      {with_entries(R"({"id":1,"mt":"MT900","template":"T","amount":"12,5"})"),
       "invalid value: string \"12,5\", expected a Decimal type representing a fixed-point number",
       "\"12,5\""},
      {with_entries(R"({"id":"7","mt":"MT900","template":"T"})"),
       "invalid type: string \"7\", expected u64", "\"7\""},
      {with_entries(R"({"id":-1,"mt":"MT900","template":"T"})"),
       "invalid value: integer `-1`, expected u64", "-1"},
      {with_entries(R"({"id":18446744073709551616,"mt":"MT900","template":"T"})"),
       "invalid type: floating point `1.8446744073709552e19`, expected u64",
       "18446744073709551616"},
      {with_entries(R"({"id":1,"mt":"MT900","template":"T","fields":[]})"),
       "invalid type: sequence, expected a map", "\"fields\":"},
      {with_entries(R"({"id":1,"mt":"MT900","template":"T","fields":{"20":"x"}})"),
       "invalid type: string \"x\", expected struct DataField", "\"x\""},
      {with_entries(R"({"id":1,"mt":"MT900","template":"T","fields":{"20":["a","b","c"]}})"),
       "trailing characters", "\"b\",\""},
      // Errors come in reading order: the amount before the missing template.
      {with_entries(R"({"id":1,"mt":"MT900","amount":1})"),
       "invalid type: integer `1`, expected a Decimal type representing a fixed-point number",
       "\"amount\":1"},
  });
}

TEST(WorkspaceFileRead, LineAndColumnCountBytes) {
  const std::string text =
      "{\n"
      "  \"format\": 1,\n"
      "  \"settings\": {\"outputFolder\": \"\xC3\xA9t\xC3\xA9\", \"seed\": \"x\"}\n"
      "}";
  EXPECT_EQ(read_error(text),
            "invalid type: string \"x\", expected u64 at line 3 column 51");
  const std::string after_feed = "{\"x\": \"a\n\"}";
  EXPECT_EQ(read_error(after_feed),
            "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0");
}

// A workspace of the size a user works with: every record and every optional key in use.
Workspace sample_sized_workspace() {
  Workspace workspace;
  // A non-default format checks that the number survives the round trip.
  workspace.format = 3;
  for (int e = 0; e < 3; ++e) {
    // Names carry quotes and tabs to exercise escaping. The first environment's receiver is empty
    // and so is omitted from the text.
    Environment environment{fmt::format("Env \"{}\"", e), e == 0 ? "" : "GWBICXXXXXX", {}};
    for (int u = 0; u < 3; ++u) {
      User user{fmt::format("User {}\t{}", e, u), {}};
      for (int a = 0; a < 3; ++a) {
        // Account numbers combine the account, environment and user indices. For example, a 1, e
        // 2, u 0 gives GB01KAVR00000200.
        Account account{"KAVRGB20XXX", fmt::format("GB{:02}KAVR{:08}", a, e * 100 + u),
                        a == 2 ? "JPY" : "EUR", fmt::format("History {}", a % 2), {}};
        // Only the second account of each user has a used list, so both the written and the
        // omitted form occur.
        if (a == 1) account.used = {3, 1, 2};
        user.accounts.push_back(std::move(account));
      }
      environment.users.push_back(std::move(user));
    }
    workspace.environments.push_back(std::move(environment));
  }
  for (int h = 0; h < 2; ++h) {
    // The first history's description holds a backslash, and the second's is empty and so omitted.
    AccountHistory history{fmt::format("History {}", h), h == 0 ? "Debits, credits \\ statements" : "", {}};
    // Ids restart at 0 in each history and run from 0 to 19 over its five days of four entries.
    std::uint64_t id = 0;
    for (int d = 0; d < 5; ++d) {
      // Days run from the 10th to the 14th of January.
      HistoryDay history_day{year{2025} / month{1} / day{static_cast<unsigned>(10 + d)}, {}};
      for (int t = 0; t < 4; ++t) {
        Transaction entry;
        entry.id = id++;
        // t 0 and t 2 are MT900, t 1 is MT910 and t 3 is MT940.
        entry.mt = t == 3 ? MessageType::MT940 : (t % 2 == 0 ? MessageType::MT900 : MessageType::MT910);
        entry.template_name = t == 3 ? "Statement" : "Confirmation";
        entry.initial = d == 0 && t == 0;
        // Amounts always carry two decimals: t 1 on day 3 gives 200.21, and t 0 on day 0 gives
        // 100.00, which is checked after reading.
        if (t < 3) entry.amount = *Decimal::parse(fmt::format("{}.{:02}", 100 * (t + 1), d * 7));
        if (t == 3) {
          // The statement entry lists the three entries before it on the same day, so id 3 gets 0,
          // 1, 2.
          entry.items = {entry.id - 3, entry.id - 2, entry.id - 1};
          entry.ledger_adjustment = *Decimal::parse("-12.5");
          entry.uncleared = *Decimal::parse("0.05");
          entry.forward = {*Decimal::parse("0.00"), *Decimal::parse("-100")};
        }
        // The text part carries a three-byte UTF-8 sequence and the id, so each entry's text
        // differs.
        entry.fields["20_Component1"] = {"REF\xE2\x82\xAC" + std::to_string(entry.id), ""};
        entry.fields["86_Line1"] = {"", "<!Param:Reference>"};
        // An all-empty field is kept and must read back from {}.
        entry.fields["72"] = {};
        history_day.transactions.push_back(std::move(entry));
      }
      history.days.push_back(std::move(history_day));
    }
    workspace.histories.push_back(std::move(history));
  }
  workspace.templates.push_back(
      {"Confirmation", MessageType::MT900, "", {Tag::T20, Tag::T21, Tag::T25, Tag::T32A}});
  workspace.templates.push_back({"Statement", MessageType::MT940, "Daily statement",
                                 {Tag::T20, Tag::T25, Tag::T28C, Tag::T60F, Tag::T61,
                                  Tag::T61_86, Tag::T62F, Tag::T64, Tag::T65, Tag::T65}});
  workspace.templates.push_back({"Empty", MessageType::MT950, "", {}});
  // The four parameters are each of a different kind.
  workspace.parameters.push_back({"Reference", NumberParameter{1001, 1, 6}});
  workspace.parameters.push_back({"Day", DateParameter{year{2026} / month{10} / day{19}, -1, ""}});
  workspace.parameters.push_back({"Names", ListParameter{{"a", "b \"c\""}, OnEnd::ContinueWithLast}});
  workspace.parameters.push_back({"Column", FileParameter{"/tmp/x.csv", "Ref", OnEnd::Stop}});
  // The seed is 18446744073709551615, the largest u64, so reading it back must stay on the integer
  // path.
  workspace.settings = {"/out/dir", 159, 18446744073709551615ull, true, true};
  return workspace;
}

TEST(WorkspaceFileRoundTrip, WriteReadWriteIsByteForByte) {
  const Workspace workspace = sample_sized_workspace();
  const std::string first = workspace_to_pretty_json(workspace);
  auto read = workspace_from_json(first);
  ASSERT_TRUE(read) << read.error();
  // The read workspace must equal the source before the two texts are compared.
  EXPECT_EQ(*read, workspace);
  // Scales survive: 100.00 stays 100.00.
  EXPECT_EQ(read->histories[0].days[0].transactions[0].amount.to_string(), "100.00");
  // A second write reproduces the first text byte for byte, so every key the writer omits comes
  // back as the same default.
  EXPECT_EQ(workspace_to_pretty_json(*read), first);
  // The value form carries the same workspace.
  auto from_value = workspace_from_value(workspace_to_value(workspace));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(workspace_to_pretty_json(*from_value), first);
}

}  // namespace
}  // namespace quorvane::workspace
