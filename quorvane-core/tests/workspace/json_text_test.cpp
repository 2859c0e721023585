// The workspace file's text layer where the file tests do not reach it: the size bound that
// the writer reserves by (an estimate below the written size would let a text of tens of
// megabytes move while it grows) and the reading of free-form values.
#include "workspace/json_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::workspace {
namespace {

// Every byte that the writer escapes, and multi-byte UTF-8 that it keeps.
std::string worst_text() {
  std::string text;
  for (char c = 0; c < 0x20; ++c) text += c;
  return text + "\"\\/\x7f" + "\u20ac\U0001D11E";
}

// The bytes `value` takes when written at nesting `level`: the same wrapper written around a
// one-byte value is taken off.
template <class T>
std::size_t written_at(const T& value, std::size_t level) {
  auto wrapped = [&](auto&& write) {
    PrettyWriter out;
    for (std::size_t i = 0; i < level; ++i) {
      out.begin_array();
      out.element();
    }
    write(out);
    for (std::size_t i = 0; i < level; ++i) out.end_array();
    return out.take().size();
  };
  return wrapped([&](PrettyWriter& out) { write_pretty(out, value); }) -
         (wrapped([](PrettyWriter& out) { out.unsigned_number(0); }) - 1);
}

TEST(JsonText, SizeBoundHoldsForTheWorstTexts) {
  const std::string texts[] = {"", "plain", worst_text(), std::string(1000, '\x01')};
  FieldMap fields;
  for (const std::string& text : texts) {
    EXPECT_GE(pretty_size_bound(text, 0), written_at(text, 0)) << text.size();
    fields[text + "k"] = {text, text};
  }
  fields["empty"] = {};
  for (std::size_t level : {0u, 1u, 5u}) {
    EXPECT_GE(pretty_size_bound(fields, level), written_at(fields, level)) << level;
    EXPECT_GE(pretty_size_bound(FieldMap{}, level), written_at(FieldMap{}, level)) << level;
  }
}

TEST(JsonText, FreeValuesKeepTheLaterOfARepeatedKey) {
  JsonTextReader in(R"( {"a": 1, "b": [true, null], "a": {"c": "\u00e9"}} )");
  auto value = in.parse_value();
  ASSERT_TRUE(value.has_value()) << in.error_text();
  ASSERT_TRUE(in.end().has_value()) << in.error_text();
  EXPECT_EQ(*value, Json::parse(R"({"a": {"c": "\u00e9"}, "b": [true, null]})"));

  JsonTextReader trailing(R"({"a": 1} x)");
  ASSERT_TRUE(trailing.parse_value().has_value());
  EXPECT_FALSE(trailing.end().has_value());
  EXPECT_EQ(trailing.error_text(), "trailing characters at line 1 column 10");
}

}  // namespace
}  // namespace quorvane::workspace
