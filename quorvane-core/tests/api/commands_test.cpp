// The command frame: dispatch by exact name, the argument readers' texts and reading order, the
// defaults of optional arguments, and the main path of the commands that are a few calls each.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "api/command_calls.hpp"
#include "api/commands.hpp"
#include "standard/components.hpp"
#include "standard/fin.hpp"
#include "workspace/samples.hpp"
#include "workspace/workspace_value.hpp"
#include "temp_folder.hpp"

namespace quorvane::api {
namespace {

using nlohmann::json;
using test_support::call_ok;
using test_support::call_error;

// A small MT900 in FIN text with CRLF line ends inside block 4. The conversion tests expect it
// back byte for byte after XML and back, and openMessage reads it as MT900.
constexpr std::string_view kFin =
    "{1:F01EKSBGB2MAXXX5342564575}{2:O9001953120109EKSBGB2MAXXX36271274661201091341N}{4:\r\n"
    ":20:VIWP108341201880\r\n:21:UK-1752829\r\n:25:11060212010010\r\n:32A:120109USD0,01\r\n-}";

// The first sample history in value form, used wherever a command takes a history argument.
json sample_history() {
  return workspace::history_to_value(workspace::sample_histories().front());
}

// The sample workspace's templates in value form, for the templates argument of balances.
json sample_templates() {
  const workspace::Workspace sample = workspace::sample_workspace();
  json out = json::array();
  for (const auto& t : sample.templates) out.push_back(workspace::to_value(t));
  return out;
}

// ---- Dispatch ------------------------------------------------------------------------------------

TEST(Dispatch, KnowsExactlyTheTwentySixNames) {
  // Compared as a set and by count separately: a name listed twice in the table would pass the set
  // check but fail the count.
  const std::set<std::string_view> names(command_names().begin(), command_names().end());
  const std::set<std::string_view> expected = {
      "spec",           "library",          "sampleWorkspace",  "toXml",
      "fromXml",        "validate",         "suggest",          "regexSamples",
      "evaluate",       "defaultFields",    "sortTags",         "templateProblems",
      "newDraft",       "openMessage",      "renderDraft",      "batchDraft",
      "renderEntry",    "generate",         "balances",         "csvColumns",
      "importHistoryCsv", "exportHistoryCsv", "importDatasetCsv", "exportDatasetCsv",
      "importAccountsCsv", "exportAccountsCsv"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(command_names().size(), 26u);
  // Every name in the table dispatches (none answers "unknown command").
  for (std::string_view name : command_names()) {
    // With an empty object most commands fail on their first argument; only a text starting
    // "unknown command" would show a name that does not dispatch.
    auto answer = call_command(name, json::object());
    if (!answer) {
      EXPECT_FALSE(answer.error().starts_with("unknown command")) << name;
    }
  }
}

TEST(Dispatch, NamesAreComparedWholeAndCaseSensitive) {
  // Each of these differs from a real name by case, by surrounding white space or by being empty,
  // and each must get the unknown-command text quoting the name exactly as given.
  for (std::string_view name : {"Spec", " spec", "spec ", "", "spec\n", "SPEC"}) {
    EXPECT_EQ(call_error(name, json::object()), "unknown command \"" + std::string(name) + "\"");
  }
}

TEST(Dispatch, UnreadKeysAreIgnored) {
  // "Pattern" differs from the read key only by case and is skipped like "extra"; the answer is
  // suggest's output for the lower-case pattern alone.
  EXPECT_EQ(call_ok("suggest", {{"pattern", "^[0-9]{6}$"}, {"extra", json::array({1})},
                                {"Pattern", 5}}),
            "<!RegEx>[0-9]{6}");
}

// ---- Argument readers: texts, reading order, defaults --------------------------------------------

struct ErrorCase {
  const char* command;
  json args;
  const char* error;
};

TEST(Arguments, ErrorTextsAndReadingOrder) {
  // Each case pairs a command and its arguments with the exact error text. A non-object argument
  // value is read as if every argument were missing, and so as null.
  const ErrorCase cases[] = {
      // A missing required value reads as null.
      {"toXml", json::object(), "argument \"text\": invalid type: null, expected a string"},
      {"toXml", json(), "argument \"text\": invalid type: null, expected a string"},
      {"toXml", json(5), "argument \"text\": invalid type: null, expected a string"},
      {"toXml", json::array({"x"}), "argument \"text\": invalid type: null, expected a string"},
      {"toXml", {{"text", 12}}, "argument \"text\": invalid type: integer `12`, expected a string"},
      {"renderDraft", json(), "argument \"draft\": invalid type: null, expected struct Draft"},
      // Reading order decides which argument is reported.
      {"templateProblems", json::object(),
       "argument \"tags\": invalid type: null, expected a sequence"},
      {"sortTags", json::object(),
       "argument \"mt\": invalid type: null, expected string or map"},
      {"newDraft", {{"tags", json::array({"20"})}},
       "argument \"mt\": invalid type: null, expected string or map"},
      {"sortTags", {{"mt", "MT941"}, {"tags", json::array()}},
       "argument \"mt\": unknown variant `MT941`, expected one of `MT900`, `MT910`, `MT940`, "
       "`MT942`, `MT950`"},
      {"sortTags", {{"mt", "MT940"}, {"tags", "20"}},
       "argument \"tags\": invalid type: string \"20\", expected a sequence"},
      {"sortTags", {{"mt", "MT940"}, {"tags", json::array({"20", "61_86"})}},
       "argument \"tags\": unknown variant `61_86`, expected one of `20`, `21`, `25`, `28C`, "
       "`34F`, `13D`, `32A`, `50A`, `50K`, `52A`, `52D`, `56A`, `56D`, `60F`, `60M`, `61`, "
       "`61+86`, `62F`, `62M`, `64`, `65`, `72`, `90D`, `90C`, `86`"},
      // Number ranges.
      {"balances", {{"history", sample_history()}, {"templates", json::array()},
                    {"statementStart", 4294967296ULL}},
       "argument \"statementStart\": invalid value: integer `4294967296`, expected u32"},
      {"balances", {{"history", sample_history()}, {"templates", json::array()},
                    {"statementStart", -1}},
       "argument \"statementStart\": invalid value: integer `-1`, expected u32"},
      {"balances", {{"history", sample_history()}, {"templates", json::array()},
                    {"currency", 1}},
       "argument \"currency\": invalid type: integer `1`, expected a string"},
      {"evaluate", {{"expr", "x"}, {"seed", -1}},
       "argument \"seed\": invalid value: integer `-1`, expected u64"},
      {"evaluate", {{"expr", "x"}, {"seed", "7"}},
       "argument \"seed\": invalid type: string \"7\", expected u64"},
      {"evaluate", {{"expr", "x"}, {"row", 1.5}},
       "argument \"row\": invalid type: floating point `1.5`, expected usize"},
      {"evaluate", {{"expr", "x"}, {"context", {{"Date", 5}}}},
       "argument \"context\": invalid type: integer `5`, expected a string"},
      {"evaluate", {{"expr", "x"}, {"context", json::array()}},
       "argument \"context\": invalid type: sequence, expected a map"},
      {"evaluate", {{"expr", "x"}, {"parameters", json::object()}},
       "argument \"parameters\": invalid type: map, expected a sequence"},
      {"regexSamples", {{"pattern", "("}, {"count", -3}},
       "argument \"count\": invalid value: integer `-3`, expected usize"},
      {"batchDraft", {{"draft", json::object()}}, "argument \"draft\": missing field `mt`"},
      {"balances", {{"history", json::object()}}, "argument \"history\": missing field `name`"},
      {"balances", {{"history", {{"name", "h"}}}},
       "argument \"templates\": invalid type: null, expected a sequence"},
      {"generate", json::object(),
       "argument \"workspace\": invalid type: null, expected struct Workspace"},
      {"generate", {{"workspace", json::object()}},
       "argument \"selection\": invalid type: null, expected struct Selection"},
      {"generate", {{"workspace", json::object()}, {"selection", {{"statementsOnly", nullptr}}}},
       "argument \"selection\": invalid type: null, expected a boolean"},
      {"exportAccountsCsv", json::object(),
       "argument \"accounts\": invalid type: null, expected a sequence"},
      {"exportDatasetCsv", {{"environments", json::array({json::object()})}},
       "argument \"environments\": missing field `name`"},
      {"csvColumns", json::object(), "argument \"path\": invalid type: null, expected a string"},
  };
  // The command and its dumped arguments are streamed with a failure, so that the failing case can
  // be found in the table.
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(call_error(c.command, c.args), c.error) << c.command << " " << c.args.dump();
  }
}

// An MT900 draft with a fixed context; each key of `extra` is copied over the defaults, so a case
// can add or replace any argument.
json draft_args(json extra = json::object()) {
  json args = {{"draft", call_ok("newDraft", {{"mt", "MT900"}, {"tags", {"20", "21", "25", "32A"}}})},
               {"context", {{"date", "2012-01-09"}, {"accountNumber", "11060212010010"},
                            {"bic", "EKSBGB2M"}, {"receiverBic", ""}, {"currency", "USD"}}}};
  for (auto it = extra.begin(); it != extra.end(); ++it) args[it.key()] = it.value();
  return args;
}

TEST(Arguments, OptionalDefaultsAndNull) {
  // renderDraft: seed 1, row 0 and no trailer by default; null counts as missing.
  const json base = call_ok("renderDraft", draft_args());
  // Giving the defaults explicitly must produce exactly the same answer as leaving them out.
  EXPECT_EQ(call_ok("renderDraft", draft_args({{"seed", 1}, {"row", 0}, {"trailer", false}})),
            base);
  // null for each optional argument, parameters included, counts as absent.
  EXPECT_EQ(call_ok("renderDraft", draft_args({{"seed", nullptr}, {"trailer", nullptr},
                                               {"row", nullptr}, {"parameters", nullptr}})),
            base);
  // A different seed must change the generated FIN, showing that the seed is read at all.
  EXPECT_NE(call_ok("renderDraft", draft_args({{"seed", 2}})).at("fin"), base.at("fin"));
  EXPECT_EQ(call_error("renderDraft", draft_args({{"trailer", "yes"}})),
            "argument \"trailer\": invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(call_error("renderDraft", draft_args({{"seed", -1}})),
            "argument \"seed\": invalid value: integer `-1`, expected u64");
  // batchDraft's count has no default: when it is missing it reads as null and is refused.
  EXPECT_EQ(call_error("batchDraft", draft_args()),
            "argument \"count\": invalid type: null, expected usize");
  EXPECT_EQ(call_error("batchDraft", draft_args({{"count", "3"}})),
            "argument \"count\": invalid type: string \"3\", expected usize");
  const json trailer = call_ok("renderDraft", draft_args({{"trailer", true}}));
  // With the trailer on, the FIN gains a "{5:{CHK:" block, found by its opening text.
  EXPECT_NE(trailer.at("fin").get<std::string>().find("{5:{CHK:"), std::string::npos);

  // newDraft: template "" when absent.
  EXPECT_EQ(call_ok("newDraft", {{"mt", "MT940"}, {"tags", json::array({"20"})}}).at("template"),
            "");
  EXPECT_EQ(call_ok("newDraft", {{"mt", "MT940"}, {"tags", json::array({"20"})},
                                 {"template", "t1"}})
                .at("template"),
            "t1");
}

// 10000 lines is the most accepted. 10001 is refused, and batchDraft reports the same text for a
// larger number.
TEST(Arguments, DraftLinesAreBounded) {
  json args = draft_args();
  args["draft"]["lines"] = 10001;
  EXPECT_EQ(call_error("renderDraft", args), "argument \"draft\": lines 10001 is more than 10000");
  args["draft"]["lines"] = 250000;
  EXPECT_EQ(call_error("batchDraft", args), "argument \"draft\": lines 250000 is more than 10000");
  args["draft"]["lines"] = 10000;
  EXPECT_TRUE(call_command("renderDraft", args).has_value());
}

// The limit counts the argument object itself: 127 nested arrays plus the object make 128 levels,
// which are still read. The one more array added below makes 129 levels and gives the recursion
// text.
TEST(Arguments, NestingDeeperThanTheLimitIsRefused) {
  json deep = "x";
  for (int i = 0; i < 127; ++i) deep = json::array({deep});
  // 127 levels inside the argument object: 128 in all, still read (and refused for its type).
  EXPECT_EQ(call_error("toXml", {{"text", deep}}),
            "argument \"text\": invalid type: sequence, expected a string");
  deep = json::array({deep});
  EXPECT_EQ(call_error("toXml", {{"text", deep}}), "argument \"text\": recursion limit exceeded");
  // A deep value under a key the command does not read changes nothing.
  EXPECT_TRUE(call_command("suggest", {{"pattern", "a"}, {"other", deep}}).has_value());
}

// ---- Commands over the message standard ------------------------------------------------------

TEST(Commands, SortTags) {
  // Tags are put in the MT940 structure's order, whatever order they are given in.
  EXPECT_EQ(call_ok("sortTags", {{"mt", "MT940"}, {"tags", {"86", "61", "20"}}}),
            json({"20", "61", "86"}));
  // Tags the structure lacks go last, in the order they came; repeats keep their order.
  EXPECT_EQ(call_ok("sortTags", {{"mt", "MT940"}, {"tags", {"32A", "65", "20", "13D", "65"}}}),
            json({"20", "65", "65", "32A", "13D"}));
  // An empty tag list is sorted to an empty list, with no error.
  EXPECT_EQ(call_ok("sortTags", {{"mt", "MT900"}, {"tags", json::array()}}), json::array());
}

TEST(Commands, TemplateProblems) {
  EXPECT_EQ(call_ok("templateProblems", {{"mt", "MT900"}, {"tags", {"20", "21", "25", "32A"}}}),
            json::array());
  // Too few tags for an MT900 yield at least one problem, and each problem is a text.
  const json problems = call_ok("templateProblems", {{"mt", "MT900"}, {"tags", {"20"}}});
  ASSERT_TRUE(problems.is_array());
  EXPECT_FALSE(problems.empty());
  EXPECT_TRUE(problems[0].is_string());
}

TEST(Commands, DefaultFields) {
  const json fields = call_ok("defaultFields", {{"mt", "MT940"}});
  ASSERT_TRUE(fields.is_object());
  // The default LogicalTerminal of an MT940 is an expression taking the receiver parameter.
  EXPECT_EQ(fields.at("LogicalTerminal"), (json{{"expr", "<!Param:ReceiverLT>"}}));
}

TEST(Commands, ConvertsBetweenFinAndXml) {
  const json xml = call_ok("toXml", {{"text", kFin}});
  ASSERT_TRUE(xml.is_string());
  EXPECT_TRUE(xml.get<std::string>().starts_with("<?xml"));
  // fromXml gives back the exact FIN text, CRLF line ends included.
  EXPECT_EQ(call_ok("fromXml", {{"text", xml}}), kFin);
  // The reader's problems do not fail toXml.
  EXPECT_TRUE(call_ok("toXml", {{"text", "nonsense"}}).is_string());
  // XML with no message element is refused by fromXml with its own text, while malformed XML gets
  // the byte-position text.
  EXPECT_EQ(call_error("fromXml", {{"text", "plain text"}}), "no <message> with blocks found");
  EXPECT_TRUE(call_error("fromXml", {{"text", "<a><b></a>"}}).starts_with("XML error at byte "));
}

TEST(Commands, SuggestAndRegexSamples) {
  EXPECT_EQ(call_ok("suggest", {{"pattern", ""}}), "");
  // regexSamples gives 10 samples by default, caps a requested 5000 at 1000, and gives an empty
  // list for 0.
  EXPECT_EQ(call_ok("regexSamples", {{"pattern", "[A-Z]{3}"}}).size(), 10u);
  EXPECT_EQ(call_ok("regexSamples", {{"pattern", "[A-Z]{3}"}, {"count", 5000}}).size(), 1000u);
  EXPECT_EQ(call_ok("regexSamples", {{"pattern", "[A-Z]{3}"}, {"count", 0}}), json::array());
  // Every sample of [A-Z]{3} is exactly three characters.
  for (const json& sample : call_ok("regexSamples", {{"pattern", "[A-Z]{3}"}, {"count", 20}})) {
    const std::string text = sample;
    EXPECT_EQ(text.size(), 3u);
  }
  EXPECT_TRUE(call_error("regexSamples", {{"pattern", "("}})
                  .starts_with("invalid regular expression: "));
}

TEST(Commands, NewAndOpenedDrafts) {
  const json draft = call_ok("newDraft", {{"mt", "MT940"}, {"tags", {"62F", "20", "25", "28C", "60F"}}});
  // Keys leave in byte order.
  std::vector<std::string> keys;
  for (auto it = draft.begin(); it != draft.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"autoBalance", "fields", "lines", "mt", "tags",
                                            "template"}));
  // The tags come back in MT940 structure order, not in the order they were given.
  EXPECT_EQ(draft.at("tags"), json({"20", "25", "28C", "60F", "62F"}));

  const json opened = call_ok("openMessage", {{"text", kFin}});
  EXPECT_EQ(opened.at("mt"), "MT900");
  EXPECT_EQ(opened.at("autoBalance"), false);
  EXPECT_TRUE(call_error("openMessage", {{"text", "<broken"}}).starts_with("XML error at byte "));
  // Replacing the block-2 direction and type "O900" with "O103" makes an MT103, which openMessage
  // refuses with the list of the types it edits.
  std::string mt103(kFin);
  mt103.replace(mt103.find("O900"), 4, "O103");
  EXPECT_EQ(call_error("openMessage", {{"text", mt103}}),
            "MT103 is not a message type Quorvane edits (900, 910, 940, 942, 950)");
}

TEST(Commands, BatchDraftDefaults) {
  const json batch = call_ok("batchDraft", draft_args({{"count", 3}}));
  ASSERT_EQ(batch.at("messages").size(), 3u);
  EXPECT_TRUE(batch.at("notes").is_array());
  // Seed 1 by default: message 1 is the draft rendered with seed 1.
  EXPECT_EQ(batch.at("messages")[0].at("fin"), call_ok("renderDraft", draft_args()).at("fin"));
  // Spelling out seed 1, a null prefix and no trailer must give the identical batch.
  EXPECT_EQ(call_ok("batchDraft", draft_args({{"count", 3}, {"seed", 1}, {"prefix", nullptr},
                                              {"trailer", false}})),
            batch);
  EXPECT_EQ(call_ok("batchDraft", draft_args({{"count", 0}})).at("messages"), json::array());
  // A prefix changes the message names, so the first name differs from the unprefixed batch.
  const json named = call_ok("batchDraft", draft_args({{"count", 2}, {"prefix", "pay"}}));
  EXPECT_NE(named.at("messages")[0].at("name"), batch.at("messages")[0].at("name"));
}

// Requests of a few kilobytes whose limits multiply: statement lines times a long pattern, and a
// batch of many messages of many lines. They are refused at once with the budget's text.
TEST(Commands, AnswersBeyondTheBudgetAreRefused) {
  // An MT940 draft at the 10000-line maximum. Each case below multiplies it into an answer beyond
  // 268435456 bytes.
  json many_lines = call_ok("newDraft", {{"mt", "MT940"},
                                         {"tags", {"20", "25", "28C", "60F", "61", "61+86", "62F"}}});
  many_lines["lines"] = 10000;
  const json context = draft_args().at("context");
  json long_samples = many_lines;
  // One 100000-character sample on each of the 10000 lines comes to about 1 000 000 000 bytes from
  // a pattern of a few bytes.
  long_samples["fields"]["61_86_Line1"] = {{"expr", "<!RegEx>[A-Z]{100000}"}};
  json empty_fields = many_lines;
  empty_fields["fields"] = json::object();
  struct Case {
    const char* command;
    json args;
  };
  const Case cases[] = {
      {"renderDraft", {{"draft", long_samples}, {"context", context}}},
      {"batchDraft", {{"draft", many_lines}, {"context", context}, {"count", 100000}}},
      // No field at all: the statement lines are still written, in every message.
      {"batchDraft", {{"draft", empty_fields}, {"context", context}, {"count", 100000}}},
  };
  for (const Case& c : cases) {
    // Each request stays under 5000 bytes, so the refusal comes from the size of the answer, not
    // of the request.
    EXPECT_LT(c.args.dump().size(), 5000u);
    EXPECT_EQ(call_error(c.command, c.args),
              std::string("command \"") + c.command +
                  "\" failed: the answer would be larger than 268435456 bytes");
  }
  // Fewer messages of the same draft fit.
  EXPECT_EQ(call_ok("batchDraft", {{"draft", empty_fields}, {"context", context}, {"count", 2}})
                .at("messages")
                .size(),
            2u);
}

// Requests whose least text fits but whose work does not: the budget stops each producer part
// way, at the piece of text that passes the bound, and the command answers the bound's error.
// One expression of many long pieces, a batch of long samples, a statement whose every line
// evaluates a long reference, and a run over those entries.
TEST(Commands, BudgetStopsEveryProducerPartWay) {
  // The id's one sample of 100 000 characters, again and again: 10 MB of text from 1 KB.
  const auto repeated = [](int times) {
    std::string expression = "<!RegEx:a>[A-Z]{100000}";
    for (int i = 1; i < times; ++i) expression += "<!RegEx:a>.";
    return expression;
  };
  // The component key of tag 20's reference, so that the long expression takes the place of the
  // draft's reference field.
  const std::string reference(
      standard::component_key(standard::Tag::T20, standard::Role::Reference));
  json long_sample = call_ok("newDraft", {{"mt", "MT900"}, {"tags", {"20", "21", "25", "32A"}}});
  // 100 copies make about 100 × 100000 = 10 000 000 characters per message; 100 messages come to
  // about 1 000 000 000, past the bound.
  long_sample["fields"][reference] = {{"expr", repeated(100)}};

  // A history on the first account's history name with one day: 30 MT900 entries, each carrying
  // the long reference, then an MT940 statement listing them as its items.
  workspace::Workspace ws = workspace::sample_workspace();
  const workspace::Account& account = ws.environments[0].users[0].accounts[0];
  workspace::SampleHistory history;
  history.history.name = account.history;
  history.add_day(std::chrono::year{2026} / std::chrono::October / 12);
  std::vector<std::uint64_t> items;
  for (int i = 0; i < 30; ++i) {
    workspace::Transaction& entry =
        workspace::add_sample_entry(history, standard::MessageType::MT900, "900_basic+52A");
    // 30 entries of about 10 000 000 characters each total about 300 000 000, above 268435456, so
    // a statement over all of them cannot fit.
    entry.fields[reference] = standard::DataField{.expr = repeated(100)};
    items.push_back(entry.id);
  }
  // The statement's id is the history's next id before it is added, so it is read before
  // add_sample_entry.
  const std::uint64_t statement = history.next_id;
  workspace::add_sample_entry(history, standard::MessageType::MT940, "940_full+61+61_86+64+65+86")
      .items = items;
  const json entry_request = {{"environment", ws.environments[0].name},
                              {"user", ws.environments[0].users[0].name},
                              {"account", workspace::account_key(account)},
                              {"history", account.history},
                              {"id", statement}};
  // The workspace keeps only this history, in place of the sample histories, so generate runs over
  // these entries.
  ws.histories = {std::move(history.history)};
  const json long_references = workspace::workspace_to_value(ws);
  json render_entry = entry_request;
  render_entry["workspace"] = long_references;

  struct Case {
    const char* command;
    json args;
  };
  // Worked sizes: 2700 copies make about 2700 × 100000 = 270 000 000 characters, just past
  // 268435456, while 2 copies make about 200 000 and are answered.
  const Case cases[] = {
      {"evaluate", {{"expr", repeated(2700)}, {"seed", 1}}},
      {"batchDraft",
       {{"draft", long_sample}, {"context", draft_args().at("context")}, {"count", 100}}},
      {"renderEntry", render_entry},
      {"generate", {{"workspace", long_references}, {"selection", json::object()}}},
  };
  // Were the bound not kept part way, each of these would run for many minutes and gigabytes.
  for (const Case& c : cases) {
    EXPECT_EQ(call_error(c.command, c.args),
              std::string("command \"") + c.command +
                  "\" failed: the answer would be larger than 268435456 bytes");
  }
  // The same expression, shorter, is an answer.
  EXPECT_TRUE(call_ok("evaluate", {{"expr", repeated(2)}, {"seed", 1}}).contains("value"));
}

TEST(Commands, GenerateASelection) {
  // The whole sample workspace in value form, as the generate command reads it.
  const json ws = workspace::workspace_to_value(workspace::sample_workspace());
  const json all = call_ok("generate", {{"workspace", ws}, {"selection", json::object()}});
  ASSERT_TRUE(all.at("messages").is_array());
  ASSERT_FALSE(all.at("messages").empty());
  EXPECT_TRUE(all.at("notes").is_array());
  for (const char* key : {"account", "date", "environment", "fin", "id", "issues", "mt", "path",
                          "template", "user"}) {
    EXPECT_TRUE(all.at("messages")[0].contains(key)) << key;
  }
  // Filtering by environment with statementsOnly must give only Demo's MT940 or MT950 messages,
  // and fewer of them than the unfiltered run.
  const json demo = call_ok("generate", {{"workspace", ws},
                                         {"selection", {{"environment", "Demo"},
                                                        {"statementsOnly", true}}}});
  ASSERT_FALSE(demo.at("messages").empty());
  for (const json& message : demo.at("messages")) {
    EXPECT_EQ(message.at("environment"), "Demo");
    EXPECT_TRUE(message.at("mt") == "MT940" || message.at("mt") == "MT950");
  }
  EXPECT_LT(demo.at("messages").size(), all.at("messages").size());
}

// ---- Balances and CSV --------------------------------------------------------------------------

TEST(Commands, BalancesNumberStatementsFromOneByDefault) {
  // The rows with statementStart left out are the reference for the cases below.
  const json args = {{"history", sample_history()}, {"templates", sample_templates()}};
  const json rows = call_ok("balances", args);
  ASSERT_TRUE(rows.is_array());
  ASSERT_FALSE(rows.empty());
  // null and 1 must give the same rows as leaving statementStart out; starting at 5 must change
  // them.
  json with_null = args;
  with_null["statementStart"] = nullptr;
  EXPECT_EQ(call_ok("balances", with_null), rows);
  json from_one = args;
  from_one["statementStart"] = 1;
  EXPECT_EQ(call_ok("balances", from_one), rows);
  json from_five = args;
  from_five["statementStart"] = 5;
  EXPECT_NE(call_ok("balances", from_five), rows);
  for (const json& row : rows) EXPECT_TRUE(row.contains("statementNumber"));
}

TEST(Commands, HistoryCsvRoundTrip) {
  const json history = sample_history();
  const json csv = call_ok("exportHistoryCsv", {{"history", history}});
  ASSERT_TRUE(csv.is_string());
  // An empty history named "copy" takes the imported entries and keeps its own name.
  const json empty = {{"name", "copy"}};
  const json imported = call_ok("importHistoryCsv", {{"history", empty}, {"text", csv}});
  EXPECT_EQ(imported.at("history").at("name"), "copy");
  EXPECT_TRUE(imported.at("added").is_number_unsigned());
  std::size_t entries = 0;
  // added must equal the number of transactions over every day of the exported history, and the
  // day count must match too.
  for (const json& day : history.at("days")) entries += day.at("transactions").size();
  EXPECT_EQ(imported.at("added").get<std::uint64_t>(), entries);
  EXPECT_EQ(imported.at("history").at("days").size(), history.at("days").size());
  EXPECT_TRUE(call_error("importHistoryCsv", {{"history", empty}, {"text", "a,b"}})
                  .starts_with("line 1: "));
}

TEST(Commands, AccountsAndDatasetCsv) {
  // Import upper-cases the BIC and currency and maps the columns to bic, number, currency and
  // history; export writes them back in column order with a CRLF.
  const json accounts = call_ok("importAccountsCsv", {{"text", "kavrgb20xxx,123,gbp,H\r\n"}});
  EXPECT_EQ(accounts, json::array({{{"bic", "KAVRGB20XXX"}, {"currency", "GBP"},
                                    {"history", "H"}, {"number", "123"}}}));
  EXPECT_EQ(call_ok("exportAccountsCsv", {{"accounts", accounts}}), "KAVRGB20XXX,123,GBP,H\r\n");
  EXPECT_TRUE(call_error("importAccountsCsv", {{"text", "a,b\r\n"}}).starts_with("line 1: "));

  // Merging one row into no environments creates environment E with user U and one account, and
  // exporting gives the same row back.
  const json merged = call_ok("importDatasetCsv", {{"environments", json::array()},
                                                   {"text", "E,U,KAVRGB20XXX,1,GBP,H\r\n"}});
  EXPECT_EQ(merged.at("added"), 1);
  EXPECT_EQ(merged.at("environments")[0].at("name"), "E");
  EXPECT_EQ(call_ok("exportDatasetCsv", {{"environments", merged.at("environments")}}),
            "E,U,KAVRGB20XXX,1,GBP,H\r\n");
}

TEST(Commands, CsvColumnsReadsTheHeaderRow) {
  // csvColumns reads only the header row; once the file is removed, the same call fails with a
  // text starting "cannot read ".
  const quorvane::test_support::TempFolder folder("quorvane-api");
  const auto path = folder.write("columns.csv", "name,amount\nx,1\n");
  EXPECT_EQ(call_ok("csvColumns", {{"path", path.string()}}), json({"name", "amount"}));
  std::filesystem::remove(path);
  EXPECT_TRUE(call_error("csvColumns", {{"path", path.string()}}).starts_with("cannot read "));
}

}  // namespace
}  // namespace quorvane::api
