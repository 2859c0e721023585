/*
 * Tests the Issue record and its JSON form. push_issue builds entries, sort_issues orders them,
 * issues_to_value writes them, and issue_from_value and issues_from_value read them back from
 * keyed objects or six-element arrays. Read failures come back as error text, not as exceptions,
 * and the tests pin those texts exactly, so any change to the reader's wording breaks them.
 */
#include "standard/issues.hpp"
#include "workspace/standard_values.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::standard {
namespace {

using nlohmann::json;

TEST(Issues, PushCopiesEveryPart) {
  std::vector<Issue> issues;
  // Arguments follow the Issue member order: severity, optional position, tag, component, code,
  // message. Empty strings and nullopt are kept exactly as given.
  push_issue(issues, Severity::Warning, 4, "61", "61_Amount", "T40", "amount is zero");
  push_issue(issues, Severity::Error, std::nullopt, "ApplicationId", "", "", "bad header");
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0], (Issue{Severity::Warning, 4, "61", "61_Amount", "T40", "amount is zero"}));
  EXPECT_EQ(issues[1], (Issue{Severity::Error, std::nullopt, "ApplicationId", "", "", "bad header"}));
}

TEST(Issues, SortErrorsFirstThenPositionlessThenByPosition) {
  std::vector<Issue> issues;
  push_issue(issues, Severity::Warning, 0, "", "", "", "w0");
  push_issue(issues, Severity::Error, std::nullopt, "", "", "", "e-none-a");
  push_issue(issues, Severity::Error, 3, "", "", "", "e3");
  push_issue(issues, Severity::Warning, std::nullopt, "", "", "", "w-none");
  push_issue(issues, Severity::Error, 1, "", "", "", "e1-a");
  push_issue(issues, Severity::Error, std::nullopt, "", "", "", "e-none-b");
  push_issue(issues, Severity::Error, 1, "", "", "", "e1-b");
  push_issue(issues, Severity::Error, 0, "", "", "", "e0");
  // Within equal severity and position, insertion order survives ("e-none-a" before "e-none-b",
  // "e1-a" before "e1-b"), so the sort must be stable. A missing position sorts before position 0.
  sort_issues(issues);
  std::vector<std::string> order;
  for (const Issue& issue : issues) order.push_back(issue.message);
  EXPECT_EQ(order, (std::vector<std::string>{"e-none-a", "e-none-b", "e0", "e1-a", "e1-b", "e3",
                                             "w-none", "w0"}));

  std::vector<Issue> empty;
  // An empty list must come through sorting without failing and stay empty.
  sort_issues(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(Issues, ToValueLeavesOutEmptyComponentAndCode) {
  const std::vector<Issue> issues = {
      {Severity::Error, std::nullopt, "20", "", "", "missing"},
      {Severity::Warning, 7, "61", "61_Amount", "C03", "too many decimals"},
  };
  // Keys come out in ascending order. A missing position is written as null rather than left out,
  // while an empty component or code is dropped, as the first entry shows.
  EXPECT_EQ(issues_to_value(issues).dump(),
            R"([{"field":null,"message":"missing","severity":"error","tag":"20"},)"
            R"({"code":"C03","component":"61_Amount","field":7,"message":"too many decimals",)"
            R"("severity":"warning","tag":"61"}])");
  EXPECT_EQ(issues_to_value({}).dump(), "[]");
}

TEST(Issues, ReadBackWhatWasWritten) {
  // The largest 64-bit unsigned position and a message holding a line break must survive writing
  // and reading unchanged. So must an issue whose strings are all empty and which has no position.
  const std::vector<Issue> issues = {
      {Severity::Error, std::nullopt, "", "", "", ""},
      {Severity::Warning, 18446744073709551615ull, "61", "61_Amount", "C03", "x\ny"},
  };
  EXPECT_EQ(issues_from_value(issues_to_value(issues)).value(), issues);
}

TEST(Issues, ReadObjectAndArrayForms) {
  // Unknown keys such as "extra" are skipped whatever they hold, and absent component and code
  // read as empty strings.
  const auto object = issue_from_value(json::parse(
      R"({"severity":"warning","tag":"25","message":"m","extra":[1,{"x":null}],"field":2})"));
  ASSERT_TRUE(object.has_value()) << object.error();
  EXPECT_EQ(*object, (Issue{Severity::Warning, 2, "25", "", "", "m"}));

  // The array form takes the six members in declaration order, with null standing for no position.
  const auto array = issue_from_value(json::parse(R"(["error",null,"20","c","T1","m"])"));
  ASSERT_TRUE(array.has_value()) << array.error();
  EXPECT_EQ(*array, (Issue{Severity::Error, std::nullopt, "20", "c", "T1", "m"}));

  // A signed integer built in code is still a position when it is not negative.
  json built = {{"severity", "error"}, {"tag", ""}, {"message", ""}};
  built["field"] = static_cast<std::int64_t>(5);
  EXPECT_EQ(issue_from_value(built)->field, 5u);
}

TEST(Issues, ReadErrorsUseTheReaderTexts) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Severity names match in lower case only, so "Error" is rejected just like "fatal". A position
  // must be a non-negative integer: -1, 1.5 and "3" each get their own text.
  const Case cases[] = {
      {R"({"severity":"error","tag":"20"})", "missing field `message`"},
      {R"({"message":"m"})", "missing field `severity`"},
      {R"({"severity":"fatal","tag":"","message":""})",
       "unknown variant `fatal`, expected one of `error`, `warning`"},
      {R"({"severity":"Error","tag":"","message":""})",
       "unknown variant `Error`, expected one of `error`, `warning`"},
      {R"({"severity":1,"tag":"","message":""})", "expected value"},
      {R"({"severity":"error","tag":null,"message":""})",
       "invalid type: null, expected a string"},
      {R"({"severity":"error","tag":"","message":"","code":7})",
       "invalid type: integer `7`, expected a string"},
      {R"({"severity":"error","tag":"","message":"","field":-1})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"severity":"error","tag":"","message":"","field":1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"severity":"error","tag":"","message":"","field":"3"})",
       "invalid type: string \"3\", expected u64"},
      // Members are read in ascending key order, so the first bad key in that order wins.
      {R"({"tag":5,"code":true})", "invalid type: boolean `true`, expected a string"},
      {R"("error")", "invalid type: string \"error\", expected struct Issue"},
      {R"(null)", "invalid type: null, expected struct Issue"},
      {R"(["error",null,"20","",""])", "invalid length 5, expected struct Issue with 6 elements"},
      {R"(["error",null,"20","","","m",1])", "invalid length 7, expected fewer elements in array"},
  };
  // ASSERT_FALSE ends the test at the first row that reads successfully, so error() is never
  // called on a successful read.
  for (const auto& c : cases) {
    const auto read = issue_from_value(json::parse(c.json));
    ASSERT_FALSE(read.has_value()) << c.json;
    EXPECT_EQ(read.error(), c.error) << c.json;
  }
}

// Only a JSON array is read as a list. Null and an object are refused, and in the third case the
// empty second object's error is returned for the whole list instead of a partial result. An empty
// array reads as an empty list.
TEST(Issues, ListReadingNeedsAnArrayAndStopsAtTheFirstError) {
  EXPECT_EQ(issues_from_value(json(nullptr)).error(), "invalid type: null, expected a sequence");
  EXPECT_EQ(issues_from_value(json::object()).error(), "invalid type: map, expected a sequence");
  EXPECT_EQ(issues_from_value(json::parse(R"([{"severity":"error","tag":"","message":""},{}])"))
                .error(),
            "missing field `severity`");
  EXPECT_TRUE(issues_from_value(json::array())->empty());
}

}  // namespace
}  // namespace quorvane::standard
