// The answers the command interface builds itself: renderEntry (with its stand-ins for what the
// workspace lacks), validate of pasted texts holding several messages or XML, and evaluate.
#include <gtest/gtest.h>

#include <string>

#include "api/command_calls.hpp"
#include "api/commands.hpp"
#include "api/entry_preview.hpp"
#include "api/evaluation.hpp"
#include "api/library.hpp"
#include "api/pasted_validation.hpp"
#include "api/records.hpp"
#include "api/value_forms.hpp"
#include "workspace/json_value.hpp"
#include "standard/fin.hpp"
#include "standard/xml.hpp"
#include "workspace/samples.hpp"
#include "workspace/standard_values.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::api {
namespace {

using nlohmann::json;
using test_support::call_ok;
using test_support::call_error;

// One workspace value for the whole suite: building it is the slow part.
const json& sample_workspace() {
  // A function-local static is built once, on first use, and C++ makes that first initialisation
  // safe across threads. Each test then copies it into its own arguments, so editing
  // args["workspace"] never changes the shared value.
  static const json value = workspace::workspace_to_value(workspace::sample_workspace());
  return value;
}

// Builds the object form with six keys and no "fields" key, so the rendered entry keeps its own
// stored fields.
json entry_args(std::string environment, std::string user, std::string account,
                std::string history, std::uint64_t id) {
  return {{"workspace", sample_workspace()}, {"environment", environment}, {"user", user},
          {"account", account},              {"history", history},         {"id", id}};
}

// ---- renderEntry -------------------------------------------------------------------------------

// Every entry of every sample history renders for an account that uses the history, and the
// message it gives passes validation without errors.
TEST(RenderEntry, EverySampleHistoryEntryRenders) {
  // The typed workspace is used only to list the histories, days and entry ids to ask for. The
  // command itself receives the JSON value from sample_workspace().
  const workspace::Workspace sample = workspace::sample_workspace();
  std::size_t rendered = 0;
  for (const workspace::AccountHistory& history : sample.histories) {
    // The first account of the workspace that names this history.
    std::string environment, user, key;
    // The key.empty() test keeps the first matching account found. If no account names this
    // history, all three strings stay empty and the call must still succeed.
    for (const auto& e : sample.environments) {
      for (const auto& u : e.users) {
        for (const auto& a : u.accounts) {
          if (key.empty() && a.history == history.name) {
            environment = e.name;
            user = u.name;
            key = workspace::account_key(a);
          }
        }
      }
    }
    for (const workspace::HistoryDay& day : history.days) {
      for (const workspace::Transaction& entry : day.transactions) {
        // call_command gives either the answer or an error string. The assertion stops this test
        // at the first failure, so later entries are not reported.
        auto answer = call_command("renderEntry",
                                   entry_args(environment, user, key, history.name, entry.id));
        ASSERT_TRUE(answer.has_value()) << history.name << " " << entry.id << ": " << answer.error();
        const json& message = *answer;
        // The FIN text must open with a basic header block.
        EXPECT_TRUE(message.at("fin").get<std::string>().starts_with("{1:F01"));
        // "errors" is a map, so a clean render gives an empty object rather than an empty array.
        EXPECT_EQ(message.at("errors"), json::object()) << history.name << " " << entry.id;
        EXPECT_FALSE(message.contains("computed"));
        for (const json& issue : message.at("issues")) {
          EXPECT_NE(issue.at("severity"), "error")
              << history.name << " " << entry.id << ": " << issue.dump();
        }
        ++rendered;
      }
    }
  }
  // Without this count, a sample with no entries would pass without checking anything.
  EXPECT_GT(rendered, 0u);
}

// The command reads only the field maps it renders; rendering from the whole workspace read in
// full must give the same answer for every entry, statements included.
json render_from_full_read(const json& args) {
  // This is the full read: from_value parses every key of args, unlike the command, which reads
  // only what it renders.
  auto request = workspace::from_value<EntryArgs>(args);
  EXPECT_TRUE(request.has_value());
  // The target starts with an empty receiver BIC and the default account for the history. Each is
  // replaced only when a matching environment, user or account is found below.
  PreviewAccount target{request->environment, request->user, "", default_account(request->history)};
  for (const auto& environment : request->workspace.environments) {
    if (environment.name != request->environment) continue;
    target.receiver_bic = environment.receiver_bic;
    for (const auto& user : environment.users) {
      if (user.name != request->user) continue;
      // If no account has exactly this key, the default account stays, but the environment's
      // receiver BIC has already been set.
      if (const auto* account = find_account_by_key(user.accounts, request->account)) {
        target.account = *account;
      }
      // Only the first user with the requested name is searched, even if a later one has the same
      // name.
      break;
    }
    break;
  }
  auto rendered = render_history_entry(request->workspace, target, request->history, request->id,
                                       request->fields);
  // A render error becomes a JSON string. The comparison with the command's answer then fails and
  // shows the message.
  if (!rendered) return json(rendered.error());
  return drafting::rendered_message_to_value(*rendered);
}

TEST(RenderEntry, AnswersAsIfTheWholeWorkspaceWereRead) {
  const workspace::Workspace sample = workspace::sample_workspace();
  for (const workspace::AccountHistory& history : sample.histories) {
    for (const workspace::HistoryDay& day : history.days) {
      for (const workspace::Transaction& entry : day.transactions) {
        // One fixed account is used for every history, including ones it does not own, so the
        // named history must decide which entries exist.
        json args = entry_args("01_SIT-A", "cash.manager@example.com", "KAVRGB20XXX/99998888",
                               history.name, entry.id);
        auto answer = call_command("renderEntry", args);
        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_EQ(*answer, render_from_full_read(args)) << history.name << " " << entry.id;
      }
    }
  }
}

// Histories, days and entries given as arrays of their values read the same.
TEST(RenderEntry, RecordsInArrayFormReadTheSame) {
  json args = entry_args("Demo", "demo@example.com", "KAVRGB20XXX/12345678", "0001_BasicDay", 6);
  const json expected = call_ok("renderEntry", args);
  json& histories = args["workspace"]["histories"];
  for (json& history : histories) {
    json days = json::array();
    for (const json& day : history.at("days")) {
      json entries = json::array();
      for (const json& e : day.at("transactions")) {
        // Array form is positional: id, mt, template, initial, amount, items, ledgerAdjustment,
        // uncleared, forward, fields. Optional values are written out with the defaults used here,
        // because an array cannot leave a slot out.
        entries.push_back(json::array({e.at("id"), e.at("mt"), e.at("template"),
                                       e.value("initial", false), e.value("amount", "0"),
                                       e.value("items", json::array()),
                                       e.value("ledgerAdjustment", "0"),
                                       e.value("uncleared", "0"),
                                       e.value("forward", json::array()), e.at("fields")}));
      }
      days.push_back(json::array({day.at("date"), entries}));
    }
    // Each history becomes an array of name, description and days, in that order.
    history = json::array({history.at("name"), history.value("description", ""), days});
  }
  EXPECT_EQ(call_ok("renderEntry", args), expected);
  // The full reader must accept the same array form and agree with the command.
  EXPECT_EQ(render_from_full_read(args), expected);
}

// An error anywhere in the workspace fails the call as a whole read would, even in a history or
// an entry the render does not need.
TEST(RenderEntry, ErrorsInUnneededValuesStillFail) {
  // A null error means only that the command and the full read must agree, without pinning the
  // exact text.
  struct Case {
    const char* path;
    json value;
    const char* error;
  };
  // Several paths point into histories other than the rendered one, so a reader that skipped
  // unneeded records would wrongly succeed.
  const Case cases[] = {
      {"/workspace/histories/1/days/0/transactions/0/fields/20_Component1/text", 5,
       "invalid type: integer `5`, expected a string"},
      {"/workspace/histories/1/days/0/transactions/0/fields", json::array(),
       "invalid type: sequence, expected a map"},
      {"/workspace/histories/0/days/1/transactions/0/fields", "x",
       "invalid type: string \"x\", expected a map"},
      {"/workspace/histories/0/days/0/transactions/1/amount", "1,5",
       nullptr},
      {"/workspace/histories/2/name", nullptr, "invalid type: null, expected a string"},
  };
  for (const Case& c : cases) {
    json args = entry_args("Demo", "demo@example.com", "KAVRGB20XXX/12345678", "0001_BasicDay", 0);
    // Assigning through a JSON pointer replaces the value at that path, or creates it.
    args[json::json_pointer(c.path)] = c.value;
    auto answer = call_command("renderEntry", args);
    ASSERT_FALSE(answer.has_value()) << c.path;
    const auto full = workspace::from_value<EntryArgs>(args);
    ASSERT_FALSE(full.has_value()) << c.path;
    // Both readings must fail with the same message, not merely both fail.
    EXPECT_EQ(answer.error(), full.error()) << c.path;
    if (c.error != nullptr) {
      EXPECT_EQ(answer.error(), c.error) << c.path;
    }
  }
}

// An id given to two entries: the first one is rendered and reported, in both readings.
TEST(RenderEntry, RepeatedIdsUseTheFirstEntry) {
  json args = entry_args("Demo", "demo@example.com", "KAVRGB20XXX/12345678", "0001_BasicDay", 3);
  json& day = args["workspace"]["histories"][0]["days"][0]["transactions"];
  // The copy keeps day[1]'s id, so two entries share it. Only the copy carries SECONDCOPY, so that
  // text missing from the FIN shows the earlier entry was used.
  json copy = day[1];
  copy["fields"]["20_Component1"] = {{"text", "SECONDCOPY"}};
  day.push_back(copy);
  const json answer = call_ok("renderEntry", args);
  EXPECT_EQ(answer, render_from_full_read(args));
  EXPECT_EQ(answer.at("fin").get<std::string>().find("SECONDCOPY"), std::string::npos);
}

// Neither the environment nor the user exists, so the default account's number 12345678 and
// currency GBP appear.
TEST(RenderEntry, MissingEnvironmentUsesTheDefaultAccount) {
  const json answer = call_ok("renderEntry", entry_args("Nowhere", "nobody", "X/1",
                                                        "0001_BasicDay", 0));
  // The terminal is the BIC KAVRGB20XXX with "A" placed after its first eight characters: KAVRGB20
  // + A + XXX.
  const json& values = answer.at("values");
  EXPECT_EQ(values.at("25_Component1"), "12345678");
  EXPECT_EQ(values.at("32A_Component2"), "GBP");
  // No receiving BIC: the receiver terminal falls back to the account's BIC.
  EXPECT_EQ(values.at("LogicalTerminal"), "KAVRGB20AXXX");
}

// Account keys are bank code and number joined by "/". Any key that does not match exactly leaves
// the default account in place.
TEST(RenderEntry, AccountKeyMatchesOnlyExactly) {
  // "Demo" has demo@example.com with KAVRGB20XXX/12345678 in GBP; the cash manager of 01_SIT-A
  // has QRVNGB20XXX/100200304 in TND, which renders three decimals.
  const json found = call_ok("renderEntry", entry_args("01_SIT-A", "cash.manager@example.com",
                                                       "QRVNGB20XXX/100200304", "0001_BasicDay", 0));
  EXPECT_EQ(found.at("values").at("25_Component1"), "100200304");
  EXPECT_EQ(found.at("values").at("32A_Component2"), "TND");

  const json other = call_ok("renderEntry", entry_args("01_SIT-A", "cash.manager@example.com",
                                                       "QRVNGB20XXX/100200399", "0001_BasicDay", 0));
  // The environment and user exist here, but the number 100200399 matches no account, so the
  // default number 12345678 appears.
  EXPECT_EQ(other.at("values").at("25_Component1"), "12345678");
  // Matching is case-sensitive: the lower-case spelling of a real key still falls back to the
  // default account.
  const json lower = call_ok("renderEntry", entry_args("01_SIT-A", "cash.manager@example.com",
                                                       "qrvngb20xxx/100200304", "0001_BasicDay", 0));
  EXPECT_EQ(lower.at("values").at("25_Component1"), "12345678");
}

TEST(RenderEntry, TheNamedHistoryWinsOverTheAccountsOwn) {
  // This account's own history is 0008_BalanceUpdate; the request names 0001_BasicDay.
  const json answer = call_ok("renderEntry", entry_args("01_SIT-A", "cash.manager@example.com",
                                                        "KAVRGB20XXX/99998888", "0001_BasicDay", 0));
  const workspace::Workspace sample = workspace::sample_workspace();
  EXPECT_EQ(answer.at("values").at("MessageType"), "910");  // entry 0 of 0001_BasicDay
  // The message type comes from the named history, while the account number comes from the
  // requested account.
  EXPECT_EQ(answer.at("values").at("25_Component1"), "99998888");
}

TEST(RenderEntry, FieldsReplaceTheEntrysOwn) {
  const json stored = call_ok("renderEntry", entry_args("Demo", "demo@example.com",
                                                        "KAVRGB20XXX/12345678", "0001_BasicDay", 0));
  json args = entry_args("Demo", "demo@example.com", "KAVRGB20XXX/12345678", "0001_BasicDay", 0);
  // A null "fields" reads like an absent one: the entry's stored fields are used.
  args["fields"] = nullptr;
  EXPECT_EQ(call_ok("renderEntry", args), stored);

  // An empty object replaces the stored fields entirely rather than merging with them, so the
  // stored 20_Component1 disappears.
  args["fields"] = json::object();
  const json empty = call_ok("renderEntry", args);
  EXPECT_FALSE(empty.at("values").contains("20_Component1"));
  EXPECT_TRUE(stored.at("values").contains("20_Component1"));

  args["fields"] = {{"20_Component1", {{"text", "MYREF"}}}};
  EXPECT_EQ(call_ok("renderEntry", args).at("values").at("20_Component1"), "MYREF");
}

// Array order is workspace, environment, user, account, history, id, then an optional seventh
// element for fields.
TEST(RenderEntry, ArrayFormReadsLikeTheObject) {
  const json object_form = call_ok("renderEntry", entry_args("Demo", "demo@example.com",
                                                             "KAVRGB20XXX/12345678",
                                                             "0001_BasicDay", 1));
  const json array_form = json::array({sample_workspace(), "Demo", "demo@example.com",
                                       "KAVRGB20XXX/12345678", "0001_BasicDay", 1});
  EXPECT_EQ(call_ok("renderEntry", array_form), object_form);
  json with_fields = array_form;
  // A null seventh element reads like leaving fields out.
  with_fields.push_back(nullptr);
  EXPECT_EQ(call_ok("renderEntry", with_fields), object_form);
  EXPECT_EQ(call_error("renderEntry", json::array({sample_workspace(), "Demo"})),
            "invalid length 2, expected struct EntryArgs with 7 elements");
}

// Unlike validate, whose errors begin with `argument "text":`, renderEntry reports reader errors
// bare.
TEST(RenderEntry, ErrorsCarryNoArgumentPrefix) {
  EXPECT_EQ(call_error("renderEntry", json()), "invalid type: null, expected struct EntryArgs");
  EXPECT_EQ(call_error("renderEntry", json(3)), "invalid type: integer `3`, expected struct EntryArgs");
  // Values are read (in key order) before absent keys are reported.
  EXPECT_EQ(call_error("renderEntry", {{"id", "7"}}),
            "invalid type: string \"7\", expected u64");
  // Both "user" and "history" are missing, but only one missing field is reported: user.
  json args = entry_args("Demo", "demo@example.com", "KAVRGB20XXX/12345678", "0001_BasicDay", 0);
  args.erase("user");
  args.erase("history");
  EXPECT_EQ(call_error("renderEntry", args), "missing field `user`");

  // 200 nested one-element arrays go deeper than the reader allows, and that is reported as its
  // own error.
  json deep = 1;
  for (int i = 0; i < 200; ++i) deep = json::array({deep});
  json too_deep = entry_args("Demo", "demo@example.com", "KAVRGB20XXX/12345678", "0001_BasicDay", 0);
  too_deep["id"] = deep;
  EXPECT_EQ(call_error("renderEntry", too_deep), "recursion limit exceeded");
  // Under a key no record knows, a deep value is skipped like any other.
  too_deep["id"] = 0;
  too_deep["extra"] = deep;
  EXPECT_TRUE(call_command("renderEntry", too_deep).has_value());

  // A well-formed request can still fail at render time, on an unknown history name or an id not
  // found in that history.
  EXPECT_EQ(call_error("renderEntry", entry_args("Demo", "demo@example.com",
                                                 "KAVRGB20XXX/12345678", "NoSuchHistory", 0)),
            "account history \"NoSuchHistory\" does not exist");
  EXPECT_EQ(call_error("renderEntry", entry_args("Demo", "demo@example.com",
                                                 "KAVRGB20XXX/12345678", "0001_BasicDay", 999)),
            "entry 999 is not in \"0001_BasicDay\"");
}

// The bank code and number are matched as separate parts. "AAAAGB2/012" fails even though both
// keys join to AAAAGB2012.
TEST(RenderEntry, FindAccountByKeyAndDefaultAccount) {
  const std::vector<workspace::Account> accounts = {
      workspace::sample_account("AAAAGB20", "1", "GBP", "H"),
      workspace::sample_account("AAAAGB20", "12", "GBP", "H"),
      workspace::sample_account("AAAAGB20", "12", "EUR", "H")};
  // accounts[1] and accounts[2] share bank code and number and differ only in currency, so the
  // first one in the list is returned.
  EXPECT_EQ(find_account_by_key(accounts, "AAAAGB20/12"), &accounts[1]);
  EXPECT_EQ(find_account_by_key(accounts, "AAAAGB20/1"), &accounts[0]);
  // "AAAAGB20/1" does not match the account numbered 12 by prefix, and an empty number matches
  // nothing.
  EXPECT_EQ(find_account_by_key(accounts, "AAAAGB20/"), nullptr);
  EXPECT_EQ(find_account_by_key(accounts, "AAAAGB2/012"), nullptr);

  // The fallback takes its history from the argument and starts with an empty used list.
  const workspace::Account fallback = default_account("Hist");
  EXPECT_EQ(fallback.bic, "KAVRGB20XXX");
  EXPECT_EQ(fallback.number, "12345678");
  EXPECT_EQ(fallback.currency, "GBP");
  EXPECT_EQ(fallback.history, "Hist");
  EXPECT_TRUE(fallback.used.empty());
}

// ---- validate ----------------------------------------------------------------------------------

TEST(Validate, SeveralPastedMessagesGiveOneElementEach) {
  // The messages are surrounded by prose and separated by both CRLF and LF line breaks. Each
  // answer text must equal its sample exactly, so that surrounding text is dropped.
  const auto samples = sample_messages();
  const std::string pasted = "Copied from the gateway:\n" + std::string(samples[1].text) +
                             "\r\n\r\n" + std::string(samples[2].text) + "\n" +
                             std::string(samples[10].text);
  const json answer = call_ok("validate", {{"text", pasted}});
  ASSERT_EQ(answer.size(), 3u);
  EXPECT_EQ(answer[0].at("text"), samples[1].text);
  EXPECT_EQ(answer[1].at("text"), samples[2].text);
  EXPECT_EQ(answer[2].at("text"), samples[10].text);
  for (const json& element : answer) {
    // Each element has exactly three keys: text, issues and message.
    EXPECT_EQ(element.size(), 3u);
    EXPECT_EQ(element.at("issues"), json::array());
    EXPECT_EQ(element.at("message").at("direction"), "O");
    EXPECT_FALSE(element.at("message").contains("problems"));
    EXPECT_TRUE(element.at("message").at("block3").is_null());
  }
  // The fields of a parsed message are tag and value pairs, in message order.
  EXPECT_EQ(answer[1].at("message").at("fields")[0], (json{{"tag", "20"}, {"value", "DBT1201100004"}}));
}

TEST(Validate, TextWithoutAMessageIsValidatedWhole) {
  // Each const char* is copied into a std::string, so the empty text and the prose are checked the
  // same way.
  for (const std::string text : {"", "just some words"}) {
    const json answer = call_ok("validate", {{"text", text}});
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].at("text"), text);
    // Nothing of a header could be read, so the header checks report it.
    EXPECT_FALSE(answer[0].at("issues").empty());
    EXPECT_EQ(answer[0].at("issues")[0].at("severity"), "error");
  }
}

TEST(Validate, XmlIsReadAndAnsweredInFinForm) {
  // The XML is made from a FIN sample by a read and write round trip, so the FIN form in the
  // answer must equal the original text.
  const std::string fin(sample_messages()[1].text);
  const std::string xml = standard::write_xml(standard::read_fin(fin));
  // Leading whitespace before the XML must not stop it from being recognised.
  const json answer = call_ok("validate", {{"text", " \n\t" + xml}});
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0].at("text"), fin);
  EXPECT_EQ(answer[0].at("issues"), json::array());
  // Broken XML fails the whole call with an error, rather than giving an element with issues.
  EXPECT_TRUE(call_error("validate", {{"text", "  <message><block1>"}}).starts_with("XML error"));
  EXPECT_EQ(call_error("validate", json::object()),
            "argument \"text\": invalid type: null, expected a string");
}

// ---- evaluate ----------------------------------------------------------------------------------

json list_parameter(std::string name, std::vector<std::string> values, std::string on_end) {
  return {{"name", name}, {"type", "list"}, {"values", values}, {"onEnd", on_end}};
}

TEST(Evaluate, ValueOrErrorBesideTheSegments) {
  // The expression splits into two segments, the literal "A" and the parameter. An answer carries
  // a value or an error, never both.
  const json ok = call_ok("evaluate", {{"expr", "A<!Param:Who>"}, {"context", {{"Who", "B"}}}});
  EXPECT_EQ(ok.at("value"), "AB");
  EXPECT_FALSE(ok.contains("error"));
  EXPECT_EQ(ok.at("segments").size(), 2u);

  const json missing = call_ok("evaluate", {{"expr", "<!Param:Nobody>"}});
  EXPECT_EQ(missing.at("error"), "unknown parameter \"Nobody\"");
  EXPECT_FALSE(missing.contains("value"));
  // A parameter that cannot be resolved still gives a segment, with empty text.
  EXPECT_EQ(missing.at("segments"),
            json::array({{{"kind", "param"}, {"name", "Nobody"}, {"text", ""}}}));
}

TEST(Evaluate, SeedReproducesRandomValues) {
  // The same seed must give the same twelve-letter value on each call.
  const json args = {{"expr", "<!RegEx>[A-Z]{12}"}, {"seed", 42}};
  const json first = call_ok("evaluate", args);
  EXPECT_EQ(call_ok("evaluate", args), first);
  EXPECT_EQ(first.at("value").get<std::string>().size(), 12u);
  // Without a seed two evaluations differ (26^12 values: a collision is out of the question).
  EXPECT_NE(call_ok("evaluate", {{"expr", "<!RegEx>[A-Z]{12}"}}).at("value"),
            call_ok("evaluate", {{"expr", "<!RegEx>[A-Z]{12}"}}).at("value"));
}

TEST(Evaluate, RowSelectsTheParametersRow) {
  const json parameters = json::array({list_parameter("L", {"a", "b", "c", "d", "e"}, "repeat")});
  // With no row given, row 0 is used and gives the first value.
  EXPECT_EQ(call_ok("evaluate", {{"expr", "<!Param:L>"}, {"parameters", parameters}})
                .at("value"),
            "a");
  // Rows count from zero: a, b, c, then "d" at row 3.
  EXPECT_EQ(call_ok("evaluate", {{"expr", "<!Param:L>"}, {"parameters", parameters}, {"row", 3}})
                .at("value"),
            "d");
  // A very large row jumps there at once.
  EXPECT_EQ(call_ok("evaluate", {{"expr", "<!Param:L>"}, {"parameters", parameters},
                                 {"row", 1'000'000'000'000ULL}})
                .at("value"),
            "a");
  // A stopping list that ran out fails only the expression.
  const json stop = json::array({list_parameter("S", {"x"}, "stop")});
  // The one-value stop list has nothing left at row 3. The call itself still succeeds and carries
  // the error in the answer.
  const json ran_out = call_ok("evaluate", {{"expr", "<!Param:S>"}, {"parameters", stop},
                                            {"row", 3}});
  EXPECT_EQ(ran_out.at("error"), "no more data for parameter \"S\"");
}

}  // namespace
}  // namespace quorvane::api
