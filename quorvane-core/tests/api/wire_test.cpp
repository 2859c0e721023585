// The text path against the value path: every request in the tables is run both ways, straight
// from its text and from the value its text parses to, and the answers must be the same bytes.
// The text path may decline any request (the value path then answers it), but never a request
// marked as one it takes, and never answers a request the value parser refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/commands.hpp"
#include "api/library.hpp"
#include "api/value_forms.hpp"
#include "api/wire.hpp"
#include "drafting/generate.hpp"
#include "support/text.hpp"
#include "workspace/generated.hpp"
#include "workspace/samples.hpp"
#include "workspace/standard_values.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::api {
namespace {

using nlohmann::json;

struct Case {
  std::string label;
  std::string command;
  std::string args;  // the arguments' JSON text as sent
  bool taken;        // whether the text path must answer it itself
};

// The value path's answer as text: the dumped value, or "error: " and the error text (a dump
// that fails gives its own text, as the shell passes it on).
std::string value_answer(const Case& c) {
  const json args = json::parse(c.args);
  auto answer = call_command(c.command, args);
  if (!answer) return "error: " + answer.error();
  try {
    return answer->dump();
  } catch (const json::exception& error) {
    return std::string("error: ") + error.what();
  }
}

void expect_same_answers(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string out = "prefix";
    const auto text = try_call_command_text(c.command, c.args, out);
    if (!json::accept(c.args)) {
      EXPECT_FALSE(text.has_value()) << "answered a request the parser refuses";
      EXPECT_EQ(out, "prefix");
      continue;
    }
    EXPECT_EQ(text.has_value(), c.taken);
    if (!text) {
      EXPECT_EQ(out, "prefix");
      continue;
    }
    const std::string answer = *text ? out.substr(6) : "error: " + text->error();
    if (!*text) {
      EXPECT_EQ(out, "prefix");
    }
    EXPECT_EQ(answer, value_answer(c));
  }
}

std::string json_string(std::string_view text) { return json(std::string(text)).dump(); }

constexpr std::string_view kStatementStart =
    "{1:F01BANKBEBBAXXX0000000000}{2:O9401200250314BANKDEFFAXXX00000000002503141200N}{4:\r\n"
    ":20:STMT1\r\n:25:DE44500105175407324931\r\n:28C:1/1\r\n:60F:C250313EUR1,00\r\n"
    ":61:2503140314C1,00NTRFE2E4089//BANK1\r\n";

std::string library_text() {
  std::string pasted;
  for (const SampleMessage& sample : sample_messages()) {
    pasted += sample.text;
    pasted += "\r\n";
  }
  return pasted;
}

TEST(TextPath, ValidateAnswersAsTheValuePath) {
  const std::string fin = json_string(library_text());
  const std::string deep = std::string(140, '[') + std::string(140, ']');
  expect_same_answers({
      {"whole library", "validate", R"({"text":)" + fin + "}", true},
      {"white space and order", "validate",
       " {\n\t\"other\" : [1, -2, {\"a\": null}] ,\"text\":" + fin + " } ", true},
      {"not FIN", "validate", R"({"text":"hello"})", true},
      {"empty", "validate", R"({"text":""})", true},
      {"escapes", "validate", R"({"text":"{1:\"\\\/\b\f\n\r\t\u0000\u001f\u00e9\ud83d\ude00"})",
       true},
      {"UTF-8 kept", "validate", "{\"text\":\"caf\xC3\xA9 \xF0\x9F\x98\x80 \x7F\"}", true},
      {"XML that fails", "validate", R"({"text":"  <Document>"})", true},
      {"missing", "validate", R"({})", false},
      {"null", "validate", R"({"text":null})", false},
      {"number", "validate", R"({"text":5})", false},
      {"args not an object", "validate", R"(["x"])", false},
      {"args null", "validate", R"(null)", false},
      {"key given twice", "validate", R"({"text":"a","text":"b"})", false},
      {"escaped key", "validate", R"({"t\u0065xt":"a"})", false},
      {"bad UTF-8", "validate", "{\"text\":\"a\xFF\"}", false},
      {"overlong UTF-8", "validate", "{\"text\":\"\xC0\xAF\"}", false},
      {"UTF-8 surrogate", "validate", "{\"text\":\"\xED\xA0\x80\"}", false},
      {"bad UTF-8 in an unread key", "validate", "{\"text\":\"a\",\"x\":\"\xFF\"}", false},
      {"lone surrogate", "validate", R"({"text":"\ud800"})", false},
      {"control character", "validate", "{\"text\":\"a\x01\"}", false},
      {"number overflow unread", "validate", R"({"text":"a","x":1e999})", false},
      {"exponent unread", "validate", R"({"text":"a","x":1.5e3})", false},
      {"exponent unread, upper case", "validate", R"({"text":"a","x":[-2E-3]})", false},
      {"overflowing integer unread", "validate",
       R"({"text":"a","x":)" + std::string(400, '9') + "}", false},
      {"long fraction unread", "validate", R"({"text":"a","x":0.)" + std::string(400, '1') + "}",
       false},
      {"letters after digits", "validate", R"({"text":"C250313EUR1,00 3e"})", true},
      {"big numbers unread", "validate",
       R"({"text":"a","x":[18446744073709551616,-9223372036854775809,-0,0.5]})", true},
      {"deep unread value", "validate", R"({"text":"a","x":)" + deep + "}", false},
      {"trailing comma", "validate", R"({"text":"a",})", false},
      {"trailing text", "validate", R"({"text":"a"} x)", false},
      {"unclosed", "validate", R"({"text":"a")", false},
      {"bad literal unread", "validate", R"({"text":"a","x":nul})", false},
      {"bad escape", "validate", R"({"text":"\x"})", false},
      {"\\u after plain escapes", "validate",
       R"({"text":"a\r\n\"b\\u\r\n\u00e9\ud83d\ude00\t"})", true},
      {"lone surrogate after plain escapes", "validate", R"({"text":"a\r\nb\udc00"})", false},
      {"bad escape after plain escapes", "validate", R"({"text":"a\r\n\x\u0041"})", false},
      {"unknown command", "validateX", R"({"text":"a"})", false},
  });
}

json sample_workspace_json() {
  return workspace::workspace_to_value(workspace::sample_workspace());
}

json entry_args(json extra = json::object()) {
  json args = {{"workspace", sample_workspace_json()}, {"environment", "Demo"},
               {"user", "demo@example.com"},           {"account", "KAVRGB20XXX/12345678"},
               {"history", "0001_BasicDay"},           {"id", 6}};
  for (auto it = extra.begin(); it != extra.end(); ++it) args[it.key()] = it.value();
  return args;
}

// The number check reads the text eight bytes at a time: an exponent is found at every offset.
TEST(TextPath, ExponentsAreFoundAtEveryOffset) {
  std::vector<Case> cases;
  for (const char* number : {"1e5", "2E+7", "3.e1", "0.5e-2", "7E0"}) {
    for (std::size_t pad = 0; pad < 9; ++pad) {
      cases.push_back({std::string(number) + " after " + std::to_string(pad), "validate",
                       R"({"text":"a")" + std::string(pad, ' ') + R"(,"x":)" + number + "}",
                       false});
    }
  }
  expect_same_answers(cases);
}

TEST(TextPath, RenderEntryAnswersAsTheValuePath) {
  json repeated_field = entry_args();
  std::string repeated = repeated_field.dump();
  // A field key given twice inside an entry's map keeps its later value either way.
  const std::string fields_key = "\"fields\":{";
  const std::size_t at = repeated.find(fields_key);
  ASSERT_NE(at, std::string::npos);
  repeated.insert(at + fields_key.size(), R"("20":{"text":"FIRST"},"20":{"text":"LATER"},)");
  std::string repeated_record = entry_args().dump();
  repeated_record.insert(repeated_record.find("\"id\":6"), "\"id\":7,");
  expect_same_answers({
      {"statement", "renderEntry", entry_args().dump(), true},
      {"confirmation", "renderEntry", entry_args({{"id", 1}}).dump(), true},
      {"fields replaced", "renderEntry",
       entry_args({{"id", 1}, {"fields", {{"20", {{"text", "REF"}}}}}}).dump(), true},
      {"fields null", "renderEntry", entry_args({{"fields", nullptr}}).dump(), true},
      {"unknown account", "renderEntry",
       entry_args({{"account", "X/1"}, {"environment", "No"}}).dump(), true},
      {"unknown history", "renderEntry", entry_args({{"history", "none"}}).dump(), true},
      {"unknown entry", "renderEntry", entry_args({{"id", 999}}).dump(), true},
      {"field key twice", "renderEntry", repeated, true},
      {"record key twice", "renderEntry", repeated_record, false},
      {"id missing", "renderEntry",
       [] {
         json a = entry_args();
         a.erase("id");
         return a.dump();
       }(),
       false},
      {"id negative zero", "renderEntry",
       [] {
         std::string t = entry_args({{"id", 0}}).dump();
         t.replace(t.find("\"id\":0"), 6, "\"id\":-0");
         return t;
       }(),
       false},
      {"id float", "renderEntry", entry_args({{"id", 6.0}}).dump(), false},
      {"workspace wrong type", "renderEntry", entry_args({{"workspace", "x"}}).dump(), false},
      {"array form", "renderEntry",
       json::array({sample_workspace_json(), "Demo", "demo@example.com", "KAVRGB20XXX/12345678",
                    "0001_BasicDay", 6})
           .dump(),
       true},
  });
}

// `compact` laid out again, its tokens and their bytes unchanged: `after` follows every "," and
// ":", and with `newline` each member and element starts a line indented by `indent` per level.
std::string laid_out(std::string_view compact, std::string_view after, std::string_view newline,
                     std::string_view indent) {
  std::string out;
  std::size_t depth = 0;
  bool in_string = false;
  auto line = [&] {
    if (newline.empty()) return;
    out += newline;
    for (std::size_t i = 0; i < depth; ++i) out += indent;
  };
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char byte = compact[i];
    if (in_string) {
      out += byte;
      if (byte == '\\') out += compact[++i];
      if (byte == '"') in_string = false;
      continue;
    }
    if (byte == '}' || byte == ']') {
      --depth;
      line();
    }
    out += byte;
    if (byte == '"') in_string = true;
    if (byte == ':') out += after;
    if (byte == ',') {
      if (newline.empty()) out += after;
      line();
    }
    if (byte == '{' || byte == '[') {
      ++depth;
      line();
    }
  }
  return out;
}

// The same arguments laid out as callers write them: json.dumps (a space after "," and ":"),
// pretty-printed with two spaces, with tabs and CR LF line ends. The text path takes each
// layout exactly when it takes the compact one.
std::vector<Case> in_every_layout(const std::vector<Case>& compact) {
  std::vector<Case> out;
  for (const Case& c : compact) {
    out.push_back(c);
    out.push_back({c.label + ", spaced", c.command, laid_out(c.args, " ", "", ""), c.taken});
    out.push_back({c.label + ", pretty", c.command, laid_out(c.args, " ", "\n", "  "), c.taken});
    out.push_back({c.label + ", tabs and CR LF", c.command,
                   " \t" + laid_out(c.args, "\t", "\r\n", "\t") + "\r\n", c.taken});
  }
  return out;
}

// What a string holds is text, whatever number it looks like: SEPA end-to-end references (E2E
// and digits), "1E5", digit runs longer than any number a double holds, in the values that are
// read and in those that are only checked.
TEST(TextPath, StringsThatLookLikeNumbersStayOnTheTextPath) {
  const std::string narrative =
      ":86:/EREF/E2E4089123456/MREF/M1E5\r\n/IBAN/DE44500105175407324931/NAME/ROSSI E FIGLI"
      "\r\n/REMI/2E+7 3.E1 0.5e-2 " + std::string(400, '7');
  const std::string fin = std::string(kStatementStart) + narrative + "\r\n-}";
  const json history = workspace::history_to_value(workspace::sample_histories().front());
  json templates = json::array();
  for (const auto& t : workspace::sample_workspace().templates)
    templates.push_back(workspace::to_value(t));
  json renamed = history;
  renamed["name"] = "E2E4089 1E5";
  expect_same_answers(in_every_layout({
      {"validate", "validate", json{{"text", fin}}.dump(), true},
      {"unread strings and keys", "validate",
       json{{"text", fin}, {"x", {"1e5", "E2E4089", std::string(400, '9')}}, {"2E5", 1}}.dump(),
       true},
      {"exponent beside such strings", "validate", R"({"text":"E2E1","x":1E5})", false},
      {"renderEntry", "renderEntry",
       entry_args({{"id", 1}, {"fields", {{"72_Component1", {{"text", narrative}}}}}}).dump(),
       true},
      {"balances", "balances",
       json{{"history", renamed}, {"templates", templates}, {"currency", "E2E"}}.dump(), true},
  }));
}

// White space between tokens is read on the text path for every command it runs.
TEST(TextPath, EveryLayoutOfARequestIsTaken) {
  const json history = workspace::history_to_value(workspace::sample_histories().front());
  expect_same_answers(in_every_layout({
      {"validate", "validate", json{{"text", library_text()}, {"other", {1, -2, nullptr}}}.dump(),
       true},
      {"renderEntry", "renderEntry", entry_args().dump(), true},
      {"balances", "balances",
       json{{"history", history}, {"templates", json::array()}, {"statementStart", 3}}.dump(),
       true},
      {"bad literal", "validate", R"({"text":"a","x":[tru]})", false},
  }));
}

// The text path checks the field maps of the entries it does not render without reading them:
// whatever the value path refuses in such a map, the text path declines, and what the value path
// reads (records in array form, unknown keys, escapes) answers the same, also in the maps it does
// render.
TEST(TextPath, FieldMapsOfEveryEntryReadAsTheValuePath) {
  struct Edit {
    const char* label;
    const char* pointer;  // into entry_args(), rendering entry 0
    json value;
    bool taken;
  };
  const std::string other = "/workspace/histories/1/days/0/transactions/0/fields";
  const std::string own = "/workspace/histories/0/days/0/transactions/0/fields";
  const Edit edits[] = {
      {"text not a string", "/20_Component1/text", 5, false},
      {"expr null", "/20_Component1/expr", nullptr, false},
      {"field not a record", "/20_Component1", "x", false},
      {"fields not a map", "", json::array(), false},
      {"fields null", "", nullptr, false},
      {"field as an array", "/20_Component1", {"A", "<!Param:x>"}, true},
      {"field as a short array", "/20_Component1", {"A"}, true},
      {"field as a long array", "/20_Component1", {"A", "B", "C"}, false},
      {"field with an unknown key", "/20_Component1/other", {1, {{"a", nullptr}}}, true},
      {"escapes", "/20_Component1/text", "A\"\\/\b\f\n\r\t\x01 \u00e9\U0001F600", true},
      {"empty map", "", json::object(), true},
  };
  std::vector<Case> cases;
  for (const Edit& edit : edits) {
    for (const std::string& where : {other, own}) {
      json args = entry_args({{"id", 0}});
      ASSERT_EQ(args.at(json::json_pointer("/workspace/histories/0/days/0/transactions/0/id")), 0);
      args[json::json_pointer(where + edit.pointer)] = edit.value;
      cases.push_back({std::string(edit.label) + (where == own ? ", rendered" : ", not rendered"),
                       "renderEntry", args.dump(), edit.taken});
    }
  }
  // A key given twice in a field's record is refused either way.
  for (const std::string& where : {other, own}) {
    std::string twice = entry_args({{"id", 0}}).dump();
    json probe = json::parse(twice);
    probe[json::json_pointer(where + "/20_Component1")] = {{"text", "MARK"}};
    twice = probe.dump();
    twice.replace(twice.find(R"({"text":"MARK"})"), 15, R"({"text":"A","text":"B"})");
    cases.push_back({"record key twice, " + where, "renderEntry", twice, false});
  }
  expect_same_answers(in_every_layout(cases));
}

// renderEntry reads its whole request once, noting on the way what the value parser reads
// differently (bytes that are not UTF-8, numbers it may convert otherwise), wherever that is:
// in the entry it renders, in maps it only checks, in keys, in members no record knows.
TEST(TextPath, RenderEntryDeclinesWhatTheValueParserReadsOtherwise) {
  struct Spot {
    const char* label;
    const char* pointer;  // into entry_args(), rendering entry 0; its value becomes "MARK"
  };
  const Spot spots[] = {
      {"rendered field text", "/workspace/histories/0/days/0/transactions/0/fields/20/text"},
      {"checked field text", "/workspace/histories/1/days/0/transactions/0/fields/20/text"},
      {"unknown workspace member", "/workspace/zz"},
      {"unknown argument", "/zz"},
  };
  struct Mark {
    const char* label;
    std::string text;  // replaces "MARK", quotes included
    bool taken;
  };
  const Mark marks[] = {
      {"plain", R"("E2E1 1E5")", true},
      {"UTF-8", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", true},
      {"bad UTF-8", "\"a\xFF\"", false},
      {"overlong UTF-8", "\"\xC0\xAF\"", false},
      {"UTF-8 cut by an escape", "\"\xC3\\n\"", false},
      {"exponent", "1E5", false},
      {"long number", std::string(400, '9'), false},
      {"long number in an array", "[0." + std::string(299, '1') + "]", false},
      {"numbers", "[18446744073709551616,-0,0.5]", true},
  };
  std::vector<Case> cases;
  for (const Spot& spot : spots) {
    json args = entry_args({{"id", 0}});
    args[json::json_pointer(spot.pointer)] = "MARK";
    const std::string text = args.dump();
    for (const Mark& mark : marks) {
      // A string or number where a text belongs is refused by both paths alike.
      const bool text_spot = std::string_view(spot.pointer).ends_with("/text");
      if (text_spot && mark.text.front() != '"') continue;
      std::string edited = text;
      edited.replace(edited.find("\"MARK\""), 6, mark.text);
      cases.push_back({std::string(spot.label) + ", " + mark.label, "renderEntry", edited,
                       mark.taken});
    }
  }
  // A key is read as a string too.
  std::string key = entry_args({{"id", 0}, {"MARK", 1}}).dump();
  key.replace(key.find("MARK"), 4, "k\xFF");
  cases.push_back({"bad UTF-8 in a key", "renderEntry", key, false});
  expect_same_answers(cases);
}

// The context of the statements the draft tests batch and render.
json statement_context() {
  return {{"date", "2012-01-09"},
          {"accountNumber", "11060212010010"},
          {"bic", "EKSBGB2M"},
          {"receiverBic", ""},
          {"currency", "USD"}};
}

TEST(TextPath, LargeAnswersAnswerAsTheValuePath) {
  const json ws = sample_workspace_json();
  const json history = workspace::history_to_value(workspace::sample_histories().front());
  json templates = json::array();
  for (const auto& t : workspace::sample_workspace().templates)
    templates.push_back(workspace::to_value(t));
  const json draft =
      call_command("newDraft", {{"mt", "MT900"}, {"tags", {"20", "21", "25", "32A"}}}).value();
  const json context = statement_context();
  json many_lines =
      call_command("newDraft", {{"mt", "MT940"}, {"tags", {"20", "25", "28C", "60F", "61", "62F"}}})
          .value();
  many_lines["lines"] = 10000;
  many_lines["fields"] = json::object();
  expect_same_answers({
      {"generate all", "generate", json{{"workspace", ws}, {"selection", json::object()}}.dump(),
       true},
      {"generate statements", "generate",
       json{{"workspace", ws},
            {"selection", {{"environment", "Demo"}, {"statementsOnly", true}, {"user", nullptr}}}}
           .dump(),
       true},
      {"generate selection array", "generate",
       json{{"workspace", ws},
            {"selection", {nullptr, nullptr, {"KAVRGB20XXX/12345678"}, {1, 2}, false}}}
           .dump(),
       true},
      {"generate selection wrong", "generate",
       json{{"workspace", ws}, {"selection", {{"statementsOnly", 1}}}}.dump(), false},
      {"generate no selection", "generate", json{{"workspace", ws}}.dump(), false},
      {"balances", "balances", json{{"history", history}, {"templates", templates}}.dump(), true},
      {"balances options", "balances",
       json{{"history", history},
            {"templates", templates},
            {"statementStart", 5},
            {"currency", "EUR"}}
           .dump(),
       true},
      {"balances start too big", "balances",
       json{{"history", history}, {"templates", templates}, {"statementStart", 4294967296}}.dump(),
       false},
      {"batch", "batchDraft", json{{"draft", draft}, {"context", context}, {"count", 3}}.dump(),
       true},
      {"batch options", "batchDraft",
       json{{"draft", draft},
            {"context", context},
            {"count", 2},
            {"prefix", "pay"},
            {"seed", 7},
            {"trailer", true},
            {"parameters", nullptr}}
           .dump(),
       true},
      {"batch beyond the budget", "batchDraft",
       json{{"draft", many_lines}, {"context", context}, {"count", 100000}}.dump(), true},
      {"batch draft lines bound", "batchDraft",
       [&] {
         json d = draft;
         d["lines"] = 10001;
         return json{{"draft", d}, {"context", context}, {"count", 1}}.dump();
       }(),
       false},
      {"batch count missing", "batchDraft", json{{"draft", draft}, {"context", context}}.dump(),
       false},
  });
}

// The draft and its context are read straight from the text by their records' declarations:
// every form the value path reads or refuses must come out the same.
TEST(TextPath, DraftAndContextReadAsTheValuePath) {
  const json draft =
      call_command("newDraft", {{"mt", "MT940"}, {"tags", {"20", "25", "28C", "60F", "61", "62F"}}})
          .value();
  const json context = statement_context();
  auto batch = [](const json& d, const json& c) {
    return json{{"draft", d}, {"context", c}, {"count", 2}}.dump();
  };
  auto with = [](json record, const std::string& key, const json& value) {
    record[key] = value;
    return record;
  };
  auto without = [](json record, const std::string& key) {
    record.erase(key);
    return record;
  };
  const json draft_array = json::array({draft["mt"], draft["tags"], 3, draft["fields"], "T", true});
  const json context_array = json::array({"2012-01-09", "1", "EKSBGB2M", "", "EUR"});
  json draft_too_long = draft_array;
  draft_too_long.push_back(1);
  const std::string context_text = context.dump();
  expect_same_answers({
      {"object forms", "batchDraft", batch(draft, context), true},
      {"array forms", "batchDraft", batch(draft_array, context_array), true},
      {"unknown keys skipped", "batchDraft",
       batch(with(draft, "note", {{"a", {1, 2}}}), with(context, "note", json::array())), true},
      {"lines at the limit", "batchDraft",
       batch(with(with(draft, "lines", 10000), "fields", json::object()), context), true},
      {"lines beyond the limit", "batchDraft", batch(with(draft, "lines", 10001), context), false},
      {"lines negative", "batchDraft", batch(with(draft, "lines", -1), context), false},
      {"lines a float", "batchDraft", batch(with(draft, "lines", 2.0), context), false},
      {"lines null", "batchDraft", batch(with(draft, "lines", nullptr), context), false},
      {"draft optional keys absent", "batchDraft",
       batch(without(without(without(draft, "lines"), "template"), "autoBalance"), context), true},
      {"draft required key absent", "batchDraft", batch(without(draft, "fields"), context), false},
      {"draft array too short", "batchDraft", batch(json::array({"MT940"}), context), false},
      {"draft array too long", "batchDraft", batch(draft_too_long, context), false},
      {"context key absent", "batchDraft", batch(draft, without(context, "receiverBic")), false},
      {"context date wrong", "batchDraft", batch(draft, with(context, "date", "2012-02-30")),
       false},
      {"context date a number", "batchDraft", batch(draft, with(context, "date", 20120109)), false},
      {"context a text", "batchDraft", batch(draft, "x"), false},
      {"context key twice", "batchDraft",
       R"({"count":1,"draft":)" + draft.dump() + R"(,"context":)" +
           context_text.substr(0, context_text.size() - 1) + R"(,"bic":"KAVRGB20"})",
       false},
  });
}

// renderDraft reads the records batchDraft reads, with a row of its own: its messages, their
// findings and its refusals come out as the value path's.
TEST(TextPath, RenderDraftAnswersAsTheValuePath) {
  const json draft =
      call_command("newDraft",
                   {{"mt", "MT940"}, {"tags", {"20", "25", "28C", "60F", "61", "61+86", "62F"}}})
          .value();
  const json context = statement_context();
  auto render = [&](const json& d, json args = json::object()) {
    args["draft"] = d;
    if (!args.contains("context")) args["context"] = context;
    return args.dump();
  };
  // Every line takes the first line's type, which is no identification code: a finding each.
  json statement = draft;
  statement["lines"] = 300;
  json too_long = draft;
  too_long["lines"] = 10001;
  statement["fields"]["61_TransactionType"] = {{"text", "F205"}};
  json linked = draft;
  linked["fields"]["20_Component1"] = {{"expr", "REF<!Param:Reference>"}};
  const json parameters = json::array(
      {{{"increment", 1}, {"name", "Reference"}, {"pad", 6}, {"start", 1001}, {"type", "number"}}});
  const json draft_array = json::array({draft["mt"], draft["tags"], 2, draft["fields"], "T", true});
  expect_same_answers({
      {"object forms", "renderDraft", render(draft), true},
      {"array forms", "renderDraft",
       render(draft_array, {{"context", json::array({"2012-01-09", "1", "EKSBGB2M", "", "EUR"})}}),
       true},
      {"options", "renderDraft", render(draft, {{"seed", 7}, {"row", 2}, {"trailer", true}}), true},
      {"options null", "renderDraft",
       render(draft,
              {{"seed", nullptr}, {"row", nullptr}, {"trailer", nullptr}, {"parameters", nullptr}}),
       true},
      {"parameters", "renderDraft", render(linked, {{"parameters", parameters}, {"row", 3}}), true},
      {"a finding on every line", "renderDraft", render(statement), true},
      {"row negative", "renderDraft", render(draft, {{"row", -1}}), false},
      {"seed negative", "renderDraft", render(draft, {{"seed", -1}}), false},
      {"trailer a text", "renderDraft", render(draft, {{"trailer", "yes"}}), false},
      {"lines beyond the limit", "renderDraft", render(too_long), false},
      {"context missing", "renderDraft", json{{"draft", draft}}.dump(), false},
      {"draft missing", "renderDraft", json{{"context", context}}.dump(), false},
  });
}

TEST(JsonWriter, WritesAsTheValueFormDumps) {
  const std::string texts[] = {"", "plain", "\"\\/\b\f\n\r\t", std::string("\0\x01\x1f\x7f", 4),
                               "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"};
  for (const std::string& text : texts) {
    std::string out;
    JsonWriter writer(out);
    writer.begin_array();
    writer.string(text);
    writer.unsigned_number(18446744073709551615u);
    writer.signed_number(-9223372036854775807 - 1);
    writer.null();
    writer.boolean(false);
    writer.begin_object();
    writer.key(text);
    writer.begin_array();
    writer.end_array();
    writer.end_object();
    writer.end_array();
    EXPECT_TRUE(writer.valid());
    json value = json::array({text, 18446744073709551615u, -9223372036854775807 - 1, nullptr, false,
                              json::object({{text, json::array()}})});
    EXPECT_EQ(out, value.dump());
  }
  {
    // The records' own member names go in as they stand, with the same separators.
    std::string out;
    JsonWriter writer(out);
    writer.begin_array();
    writer.begin_object();
    writer.end_object();
    writer.begin_object();
    writer.plain_key("a");
    writer.null();
    writer.plain_key("closingLedger");
    writer.begin_object();
    writer.plain_key("");
    writer.unsigned_number(1);
    writer.end_object();
    writer.end_object();
    writer.end_array();
    EXPECT_EQ(out, json::array({json::object(), {{"a", nullptr}, {"closingLedger", {{"", 1}}}}})
                       .dump());
  }
  for (const std::string bad :
       {"\xFF", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\x80"}) {
    std::string out;
    JsonWriter writer(out);
    writer.string(bad);
    EXPECT_FALSE(writer.valid());
    EXPECT_FALSE(support::is_valid_utf8(bad));
  }
}

// The workspace writes issues and generated messages as values of its own (its file, the host's
// writeGenerated); the answers' writer must give the same values.
TEST(AnswerWriters, AgreeWithTheWorkspacesValueForms) {
  std::vector<standard::Issue> issues;
  standard::push_issue(issues, standard::Severity::Error, 3, "32A", "32A_Component1", "T50",
                       "bad \"date\"\r\n");
  standard::push_issue(issues, standard::Severity::Warning, std::nullopt, "ServiceId", "", "",
                       "service id 21");
  ValueWriter out;
  write_issues(out, issues);
  EXPECT_EQ(out.take().dump(), standard::issues_to_value(issues).dump());

  const auto result = drafting::generate_messages(workspace::sample_workspace(), {});
  ASSERT_TRUE(result.has_value()) << result.error();
  ASSERT_FALSE(result->messages.empty());
  EXPECT_EQ(drafting::generate_result_to_value(*result).at("messages").dump(),
            workspace::generated_list_to_value(result->messages).dump());
}

}  // namespace
}  // namespace quorvane::api
