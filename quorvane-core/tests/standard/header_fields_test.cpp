#include "standard/header_fields.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvane::standard {
namespace {

using Map = std::map<std::string, std::string>;

// One edit, applied alike to the header and to a map that serves as the model.
struct Edit {
  std::string key;
  const char* value;  // null: erase
};

// Edits that move values around in the shared text: keys from the table and others that sort
// before, between and after them, values that grow and shrink in the middle and at the end.
TEST(HeaderFields, BehavesLikeAMapInByteOrderOfKeys) {
  const std::vector<Edit> edits = {
      {"MessageType", "940"},
      {"ApplicationId", "F"},
      {"Zebra", "last"},
      {"Aardvark", "first"},
      {"MIRA", "between MIRDate and MIRLogicalTerminal"},
      {"MessageType", "9"},             // shrinks in place
      {"ApplicationId", "FFFFFFFFFF"},  // grows in the middle
      {"Aardvark", "a much longer first value"},  // an owned key grows in the middle
      {"MIRA", ""},
      {"Zebra", nullptr},
      {"Missing", nullptr},
      {"MIRA", "back again and longer than before"},
      {"ServiceId", "01"},
      {"MessageType", "940 once more"},
      {"", "empty key"},
  };
  HeaderFields header;
  Map model;
  for (const Edit& edit : edits) {
    if (edit.value) {
      header[edit.key] = edit.value;
      model[edit.key] = edit.value;
    } else {
      EXPECT_EQ(header.erase(edit.key), model.erase(edit.key)) << edit.key;
    }
    ASSERT_EQ(header, model) << "after " << edit.key;
    const HeaderFields copy = header;
    EXPECT_EQ(copy, header);
  }
  for (const auto& [key, value] : model) {
    ASSERT_TRUE(header.contains(key));
    EXPECT_EQ(header.find(key)->second, value);
  }
}

TEST(HeaderFields, ReadsLikeAMap) {
  const HeaderFields header = {{"MessageType", "940"}, {"Own", "x"}, {"MessageType", "950"}};
  EXPECT_EQ(header, (Map{{"MessageType", "940"}, {"Own", "x"}}));  // the first of repeated keys
  EXPECT_EQ(header.at("Own"), "x");
  EXPECT_THROW((void)header.at("MIRDate"), std::out_of_range);
  EXPECT_EQ(header.find("Ow"), header.end());
  EXPECT_NE(header, (HeaderFields{{"MessageType", "940"}, {"Own", "y"}}));
  EXPECT_NE(header, (Map{{"MessageType", "940"}}));
}

}  // namespace
}  // namespace quorvane::standard
