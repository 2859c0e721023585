// The workspace records as JSON values: readers in both record forms with their error texts and
// reading order, and writers with their omissions and sorted keys.
#include "workspace/workspace_value.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::workspace {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  // Collects member names in the object's own iteration order, which the sorted-key test compares.
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(WorkspaceValueRead, WorkspaceForms) {
  // The value reader gives the same messages as the text reader, but without a position.
  EXPECT_EQ(workspace_from_value(Json(nullptr)).error(),
            "invalid type: null, expected struct Workspace");
  EXPECT_EQ(*workspace_from_value(Json::object()), Workspace{});
  EXPECT_EQ(*workspace_from_value(Json::array()), Workspace{});
  // An over-long positional array fails here as an invalid length, where the text reader reports
  // trailing characters.
  EXPECT_EQ(workspace_from_value(Json::parse("[1,[],[],[],[],{},3]")).error(),
            "invalid length 7, expected fewer elements in array");
  // A short positional array fills members in order, format then environments, and leaves the rest
  // at their defaults.
  const auto short_array = workspace_from_value(Json::parse("[7,[]]"));
  ASSERT_TRUE(short_array) << short_array.error();
  EXPECT_EQ(short_array->format, 7u);
  EXPECT_EQ(short_array->settings, Settings{});
  // In array form, settings take the output folder and statement start from the two elements, and
  // seed keeps its default 2012.
  const auto settings = settings_from_value(Json::parse(R"(["out", 2])"));
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->output_folder, "out");
  EXPECT_EQ(settings->statement_start, 2u);
  EXPECT_EQ(settings->seed, 2012u);
}

TEST(WorkspaceValueRead, RecordErrors) {
  // Key names are case-sensitive, so "Number" is an unknown key and number is still missing. A
  // positional account needs at least four elements and at most five.
  const struct {
    const char* json;
    std::string error;
  } accounts_cases[] = {
      {R"([{"bic":"B","history":"H"}])", "missing field `number`"},
      {R"([{"bic":"B","Number":"1","currency":"EUR","history":"H"}])", "missing field `number`"},
      {R"([["B","1","EUR"]])", "invalid length 3, expected struct Account with 5 elements"},
      {R"([["B","1","EUR","H",[],0]])", "invalid length 6, expected fewer elements in array"},
      {R"([["B","1","EUR",null]])", "invalid type: null, expected a string"},
      {R"([{"bic":"B","number":"1","currency":"EUR","history":"H","used":[1.5]}])",
       "invalid type: floating point `1.5`, expected u64"},
      {R"(["B"])", "invalid type: string \"B\", expected struct Account"},
  };
  for (const auto& c : accounts_cases) {
    // Every case reads a list with a single account, so each error comes from that one record.
    EXPECT_EQ(accounts_from_value(Json::parse(c.json)).error(), c.error) << c.json;
  }
  // A map where a list of environments is expected fails on type before any element is read.
  EXPECT_EQ(environments_from_value(Json::object()).error(),
            "invalid type: map, expected a sequence");
  EXPECT_EQ(users_from_value(Json::parse(R"([{"accounts":[]}])")).error(), "missing field `name`");
  EXPECT_EQ(templates_from_value(Json::parse(R"([{"name":"T","mt":"MT940"}])")).error(),
            "missing field `tags`");
  // Two or three elements fall short of the four that a positional template needs.
  EXPECT_EQ(templates_from_value(Json::parse(R"([["T","MT940"]])")).error(),
            "invalid length 2, expected struct MessageTemplate with 4 elements");
  EXPECT_EQ(templates_from_value(Json::parse(R"([["T","MT940","d"]])")).error(),
            "invalid length 3, expected struct MessageTemplate with 4 elements");
  // A null description is a type error, not an omitted description.
  EXPECT_EQ(templates_from_value(Json::parse(R"([{"name":"T","mt":"MT940","description":null,"tags":[]}])")).error(),
            "invalid type: null, expected a string");
  // The text has the date's form, but February 30 is out of range.
  EXPECT_EQ(days_from_value(Json::parse(R"([{"date":"2025-02-30"}])")).error(),
            "input is out of range");
  EXPECT_EQ(days_from_value(Json::parse(R"([{"date":20250201}])")).error(),
            "invalid type: integer `20250201`, expected a formatted date string");
  EXPECT_EQ(account_history_from_value(Json::parse(R"({"days":[]})")).error(),
            "missing field `name`");
}

TEST(WorkspaceValueRead, TransactionErrorsInReadingOrder) {
  // Each case reads a one-record list. When a record has several faults, the first in reading
  // order wins: the record with a null initial has no id, yet the type error is what is reported.
  const struct {
    const char* json;
    std::string error;
  } cases[] = {
      {R"([{"id":-1,"mt":"MT900","template":"T"}])", "invalid value: integer `-1`, expected u64"},
      {R"([{"id":1.0,"mt":"MT900","template":"T"}])",
       "invalid type: floating point `1.0`, expected u64"},
      {R"([{"id":"7","mt":"MT900","template":"T"}])", "invalid type: string \"7\", expected u64"},
      {R"([{"id":1,"mt":"MT900","template":"T","amount":12.5}])",
       "invalid type: floating point `12.5`, expected a Decimal type representing a fixed-point "
       "number"},
      {R"([{"id":1,"mt":"MT900","template":"T","amount":"12,50"}])",
       "invalid value: string \"12,50\", expected a Decimal type representing a fixed-point "
       "number"},
      {R"([{"id":1,"mt":"MT999","template":"T"}])",
       "unknown variant `MT999`, expected one of `MT900`, `MT910`, `MT940`, `MT942`, `MT950`"},
      {R"([{"id":1,"mt":940,"template":"T"}])",
       "invalid type: integer `940`, expected string or map"},
      {R"([{"id":1,"mt":"MT900"}])", "missing field `template`"},
      {R"([{"id":1}])", "missing field `mt`"},
      {R"([{"mt":"MT900","template":"T","initial":null}])",
       "invalid type: null, expected a boolean"},
      // Members are read in key order before missing keys are reported.
      {R"([{"id":1,"mt":"MT900","amount":1}])",
       "invalid type: integer `1`, expected a Decimal type representing a fixed-point number"},
      {R"([{"template":"T","id":1,"fields":[],"mt":"MT999"}])",
       "invalid type: sequence, expected a map"},
      {R"([[5,"MT900"]])", "invalid length 2, expected struct Transaction with 10 elements"},
      {R"([{"id":1,"mt":"MT900","template":"T","fields":{"20":"x"}}])",
       "invalid type: string \"x\", expected struct DataField"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(transactions_from_value(Json::parse(c.json)).error(), c.error) << c.json;
  }
}

TEST(WorkspaceValueRead, TransactionForms) {
  // The first record is positional, with only id, mt and template. The second is an object with an
  // exponent amount and an mt map. It also has unknown keys at record and field level, which are
  // skipped.
  const auto entries = transactions_from_value(Json::parse(
      R"([[5,"MT900","T1"],
          {"id":6,"mt":{"MT940":null},"template":"S","amount":"1.25e1","items":[5],
           "forward":["0.00","-1.5"],"fields":{"20":{},"86":{"text":"x","colour":1}},"x":[{}]}])"));
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  Transaction first;
  first.id = 5;
  first.template_name = "T1";
  // Equality with a Transaction that sets only id and template shows that all other members
  // default, and that the default mt is MT900.
  EXPECT_EQ((*entries)[0], first);
  const Transaction& second = (*entries)[1];
  EXPECT_EQ(second.mt, MessageType::MT940);
  // 1.25e1 reads as 12.5, as it does in the text reader.
  EXPECT_EQ(second.amount.to_string(), "12.5");
  EXPECT_EQ(second.items, std::vector<std::uint64_t>{5});
  EXPECT_EQ(second.forward[0].to_string(), "0.00");
  // The unknown colour member of field 86 is dropped.
  EXPECT_EQ(second.fields, (FieldMap{{"20", {}}, {"86", {"x", ""}}}));
}

TEST(WorkspaceValueWrite, DefaultWorkspaceKeysAreSorted) {
  const Json value = workspace_to_value(Workspace{});
  // The value form keeps its keys sorted, unlike the pretty text, which follows declared order.
  EXPECT_EQ(keys_of(value), (std::vector<std::string>{"environments", "format", "histories",
                                                       "parameters", "settings", "templates"}));
  // Settings also dump with sorted keys.
  EXPECT_EQ(value["settings"].dump(),
            R"({"outputFolder":"","padSequence":false,"seed":2012,"statementStart":1,"trailer":false})");
  EXPECT_EQ(value["format"], 1);
}

TEST(WorkspaceValueWrite, Omissions) {
  Transaction entry;
  entry.id = 3;
  entry.mt = MessageType::MT910;
  entry.template_name = "T";
  entry.amount = *Decimal::parse("0.00");
  AccountHistory history{"H", "", {HistoryDay{year{2025} / month{1} / day{2}, {entry}}}};
  // A zero amount, false initial, empty description and empty lists are left out, while fields is
  // written even when empty.
  EXPECT_EQ(history_to_value(history).dump(),
            R"({"days":[{"date":"2025-01-02","transactions":[{"fields":{},"id":3,"mt":"MT910","template":"T"}]}],"name":"H"})");

  entry.initial = true;
  entry.amount = *Decimal::parse("125.50");
  entry.uncleared = *Decimal::parse("-3");
  // Forward entries are written as given, sign and scale included, even when zero: -0.00 stays
  // -0.00.
  entry.forward = {*Decimal::parse("0"), *Decimal::parse("-0.00")};
  entry.items = {1, 2};
  entry.fields["ApplicationId"] = {"", "e"};
  entry.fields["20_Component1"] = {"x", ""};
  EXPECT_EQ(to_value(entry).dump(),
            R"({"amount":"125.50","fields":{"20_Component1":{"text":"x"},"ApplicationId":{"expr":"e"}},"forward":["0","-0.00"],"id":3,"initial":true,"items":[1,2],"mt":"MT910","template":"T","uncleared":"-3"})");

  const std::vector<Environment> environments = {
      {"E", "", {User{"U", {Account{"B", "1", "EUR", "H", {}}}}}}};
  // The empty receiver is left out of the environment, and account keys come out sorted.
  EXPECT_EQ(environments_to_value(environments).dump(),
            R"([{"name":"E","users":[{"accounts":[{"bic":"B","currency":"EUR","history":"H","number":"1"}],"name":"U"}]}])");
  // Each serialize helper adds one member to an existing object. The dump is sorted whatever order
  // they were called in, and T61_86 is written as 61+86.
  Json object = Json::object();
  serialize_template_entry(object, "T");
  serialize_tags_entry(object, std::vector<Tag>{Tag::T20, Tag::T61_86});
  serialize_mt_field(object, MessageType::MT950);
  serialize_forward_field(object, entry.forward);
  EXPECT_EQ(object.dump(), R"({"forward":["0","-0.00"],"mt":"MT950","tags":["20","61+86"],"template":"T"})");
}

TEST(WorkspaceValueWrite, ReadBackKeepsScale) {
  Workspace workspace;
  Transaction entry;
  // 1500.00 and -0.5 check that trailing zeros and a negative sign keep their written form.
  entry.amount = *Decimal::parse("1500.00");
  entry.ledger_adjustment = *Decimal::parse("-0.5");
  workspace.histories.push_back({"H", "d", {HistoryDay{year{2025} / month{1} / day{2}, {entry}}}});
  workspace.templates.push_back({"T", MessageType::MT942, "", {Tag::T13D, Tag::T90C}});
  workspace.format = 9;
  const auto back = workspace_from_value(workspace_to_value(workspace));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, workspace);
  const Transaction& read = back->histories[0].days[0].transactions[0];
  // identical is asserted on top of the workspace equality, pinning each decimal's written form,
  // such as the two decimals of 1500.00.
  EXPECT_TRUE(read.amount.identical(entry.amount));
  EXPECT_TRUE(read.ledger_adjustment.identical(entry.ledger_adjustment));
}

}  // namespace
}  // namespace quorvane::workspace
