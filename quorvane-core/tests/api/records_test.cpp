// The command records in JSON: the selection and entry-argument readers of this module, and the
// draft and editor-context rules as the commands apply them.
#include <gtest/gtest.h>

#include "api/commands.hpp"
#include "api/records.hpp"
#include "api/value_forms.hpp"
#include "api/wire.hpp"
#include "drafting/statement.hpp"
#include "workspace/json_value.hpp"
#include "workspace/parameters.hpp"
#include "workspace/standard_values.hpp"

namespace quorvane::api {
namespace {

using nlohmann::json;

// An empty object, an object whose four keys are all null, and a five-element array each read;
// null stands for an absent value on these four keys, and an unknown key such as "other" is passed
// over rather than refused.
TEST(Selection, EveryKeyIsOptional) {
  const auto empty = selection_from_value(json::object());
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, Selection{});

  const auto nulls = selection_from_value(
      {{"environment", nullptr}, {"user", nullptr}, {"accounts", nullptr}, {"transactions", nullptr}});
  ASSERT_TRUE(nulls.has_value());
  EXPECT_EQ(*nulls, Selection{});

  const auto full = selection_from_value({{"environment", "E"},
                                          {"user", "U"},
                                          {"accounts", {"B/1", "B/2"}},
                                          {"transactions", {3, 1}},
                                          {"statementsOnly", true},
                                          {"other", 1}});
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->environment, "E");
  EXPECT_EQ(full->user, "U");
  EXPECT_EQ(full->accounts, (std::vector<std::string>{"B/1", "B/2"}));
  EXPECT_EQ(full->transactions, (std::vector<std::uint64_t>{3, 1}));
  EXPECT_TRUE(full->statements_only);

  // The array form fills the record by position: the first element lands in environment and the
  // fourth, {7}, in transactions, in the same order the object form's keys are listed above.
  const auto array = selection_from_value(json::array({"E", nullptr, nullptr, {7}, false}));
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(array->environment, "E");
  EXPECT_EQ(array->transactions, std::vector<std::uint64_t>{7});
}

// Each refusal is pinned word for word. statementsOnly refuses null although the other keys accept
// it, transactions are unsigned so -1 fails, and a six-element array fails on its first element
// when that is not a string, or on its length when every element before the sixth would read.
TEST(Selection, Errors) {
  struct Case {
    json value;
    const char* error;
  };
  const Case cases[] = {
      {{{"statementsOnly", nullptr}}, "invalid type: null, expected a boolean"},
      {{{"transactions", {-1}}}, "invalid value: integer `-1`, expected u64"},
      {{{"accounts", "B/1"}}, "invalid type: string \"B/1\", expected a sequence"},
      {json("x"), "invalid type: string \"x\", expected struct Selection"},
      {json::array({1, 2, 3, 4, 5, 6}), "invalid type: integer `1`, expected a string"},
      {json::array({"E", "U", nullptr, nullptr, false, 1}),
       "invalid length 6, expected fewer elements in array"},
  };
  for (const Case& c : cases) {
    const auto read = selection_from_value(c.value);
    ASSERT_FALSE(read.has_value()) << c.value.dump();
    EXPECT_EQ(read.error(), c.error) << c.value.dump();
  }
}

// The six keys of base are the required ones; fields may be left out, which reads as no value
// rather than as an empty map.
TEST(EntryArgs, ReadsRequiredKeysAndOptionalFields) {
  const json base = {{"workspace", json::object()}, {"environment", "E"}, {"user", "U"},
                     {"account", "B/1"},            {"history", "H"},     {"id", 4}};
  const auto read = workspace::from_value<EntryArgs>(base);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->environment, "E");
  EXPECT_EQ(read->id, 4u);
  EXPECT_FALSE(read->fields.has_value());

  // An empty object must stay distinct from an absent one: fields then holds a map with no
  // entries.
  json with_fields = base;
  with_fields["fields"] = json::object();
  ASSERT_TRUE(workspace::from_value<EntryArgs>(with_fields)->fields.has_value());
  EXPECT_TRUE(workspace::from_value<EntryArgs>(with_fields)->fields->empty());

  json missing = base;
  missing.erase("workspace");
  EXPECT_EQ(workspace::from_value<EntryArgs>(missing).error(), "missing field `workspace`");
  // An array where a map is expected gets the type wording, not a missing-field one.
  json bad_fields = base;
  bad_fields["fields"] = json::array();
  EXPECT_EQ(workspace::from_value<EntryArgs>(bad_fields).error(), "invalid type: sequence, expected a map");
}

// The context of renderDraft and batchDraft, with the calendar reader's texts.
TEST(EditorContext, ErrorsAsTheCommandsReportThem) {
  // A minimal draft that renders, so any refusal below comes from the context alone.
  const json draft = {{"mt", "MT900"}, {"tags", {"20"}}, {"fields", json::object()}};
  const json context = {{"date", "2012-01-09"}, {"accountNumber", "1"}, {"bic", "EKSBGB2M"},
                        {"receiverBic", ""},    {"currency", "USD"}};
  // An empty string means the command answered, so every expected text below other than "" is a
  // refusal.
  auto error_of = [&](const json& ctx) {
    auto answer = call_command("renderDraft", {{"draft", draft}, {"context", ctx}});
    return answer.has_value() ? std::string() : answer.error();
  };
  EXPECT_EQ(error_of(context), "");
  json no_currency = context;
  no_currency.erase("currency");
  EXPECT_EQ(error_of(no_currency), "argument \"context\": missing field `currency`");
  // A day-first date is refused by the calendar reader before any day or month is checked, with
  // its own wording behind the argument prefix.
  json day_first = context;
  day_first["date"] = "09/01/2012";
  EXPECT_EQ(error_of(day_first), "argument \"context\": input contains invalid characters");
  // Only the prefix is pinned for an impossible day, so the reader's own wording for it may vary.
  json february = context;
  february["date"] = "2012-02-30";
  EXPECT_TRUE(error_of(february).starts_with("argument \"context\": ")) << error_of(february);
  EXPECT_EQ(error_of(json("x")),
            "argument \"context\": invalid type: string \"x\", expected struct EditorContext");
}

TEST(Draft, DefaultsAndErrorsAsTheCommandsReportThem) {
  const json context = {{"date", "2012-01-09"}, {"accountNumber", "1"}, {"bic", "EKSBGB2M"},
                        {"receiverBic", ""},    {"currency", "USD"}};
  auto error_of = [&](const json& draft) {
    auto answer = call_command("renderDraft", {{"draft", draft}, {"context", context}});
    return answer.has_value() ? std::string() : answer.error();
  };
  // This draft has no lines key at all and renders, so lines is optional only by being absent.
  EXPECT_EQ(error_of({{"mt", "MT900"}, {"tags", {"20"}}, {"fields", json::object()}}), "");
  EXPECT_EQ(error_of({{"mt", "MT900"}, {"tags", {"20"}}}), "argument \"draft\": missing field `fields`");
  // Both mt and tags are missing here, yet the refusal names mt alone.
  EXPECT_EQ(error_of({{"fields", json::object()}}), "argument \"draft\": missing field `mt`");
  // Keys match by case, so "Mt" counts as no mt at all.
  EXPECT_EQ(error_of({{"Mt", "MT900"}, {"tags", {"20"}}, {"fields", json::object()}}),
            "argument \"draft\": missing field `mt`");
  // An explicit null for lines is refused as a type error instead of taking its default.
  EXPECT_EQ(error_of({{"mt", "MT900"}, {"tags", {"20"}}, {"fields", json::object()},
                      {"lines", nullptr}}),
            "argument \"draft\": invalid type: null, expected usize");
  // The array form is read by position and must have exactly six elements.
  EXPECT_EQ(error_of(json::array({"MT900"})),
            "argument \"draft\": invalid length 1, expected struct Draft with 6 elements");
  // The command refuses a long draft before reading it; the record's own limit guards the rest.
  EXPECT_EQ(drafting::draft_from_value(
                {{"mt", "MT900"}, {"tags", {"20"}}, {"fields", json::object()}, {"lines", 10001}})
                .error(),
            "invalid value: integer `10001`, expected at most 10000 statement lines");
  // The bound is inclusive: 10000 lines read and keep their count, while 10001 is refused.
  EXPECT_EQ(drafting::draft_from_value(
                {{"mt", "MT900"}, {"tags", {"20"}}, {"fields", json::object()}, {"lines", 10000}})
                ->lines,
            10000u);
}

// nlohmann::json objects iterate in key order, so the key list checks which keys are written:
// computed is left out while it is empty and appears once it holds an entry.
TEST(Writers, AnswersAreSortedAndOmitEmptyLists) {
  drafting::RenderedMessage message;
  message.fin = "F";
  const json rendered = drafting::rendered_message_to_value(message);
  EXPECT_FALSE(rendered.contains("computed"));
  std::vector<std::string> keys;
  for (auto it = rendered.begin(); it != rendered.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"errors", "fields", "fin", "issues", "values"}));
  message.computed = {"62F_Component4"};
  EXPECT_EQ(drafting::rendered_message_to_value(message).at("computed"), json({"62F_Component4"}));

  // The amount is written as decimal text that keeps its two places, "-1.50", and an empty
  // problems list is left out of the row.
  drafting::StatementRow row;
  row.amount = support::Decimal::parse("-1.50").value();
  ValueWriter writer;
  write_statement_rows(writer, std::span(&row, 1));
  const json rows = writer.take();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("amount"), "-1.50");
  EXPECT_FALSE(rows[0].contains("problems"));

  // Lists keep their given order; only object keys come out sorted.
  const std::vector<std::string> texts = {"b", "a"};
  EXPECT_EQ(workspace::to_value(texts), json({"b", "a"}));
}

}  // namespace
}  // namespace quorvane::api
