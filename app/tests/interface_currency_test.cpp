// The interface shows amounts with the decimals of its own copy of the currency table
// (ui/src/lib/format.ts, minorUnitsTable), so that formatting needs no round trip to the engine.
// The copy must not drift: for every currency the engine accepts, both give the same decimals.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <re2/re2.h>

#include "standard/amount.hpp"

namespace {

// The decimals of each currency that the interface's table lists, read from its source text:
// one row per count, `N: ['AAA', 'BBB', ...],` between the table's opening and closing brace.
std::map<std::string, unsigned> interface_decimals() {
  std::ifstream file(QUORVANE_UI_FORMAT_TS);
  std::stringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  const std::size_t start = source.find("minorUnitsTable");
  const std::size_t end = source.find("};", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  re2::StringPiece table(source.data() + start, end - start);
  std::map<std::string, unsigned> decimals;
  static const re2::RE2 row(R"((\d+):\s*\[([^\]]*)\])");
  static const re2::RE2 code(R"('([A-Z]{3})')");
  unsigned places = 0;
  re2::StringPiece codes;
  while (re2::RE2::FindAndConsume(&table, row, &places, &codes)) {
    std::string one;
    while (re2::RE2::FindAndConsume(&codes, code, &one)) decimals[one] = places;
  }
  return decimals;
}

TEST(InterfaceCurrencies, DecimalsAgreeWithTheEngineForEveryCurrency) {
  const std::map<std::string, unsigned> listed = interface_decimals();
  ASSERT_FALSE(listed.empty()) << "no minorUnitsTable rows found in " << QUORVANE_UI_FORMAT_TS;
  for (std::string_view currency : quorvane::standard::currency_codes()) {
    auto it = listed.find(std::string(currency));
    // The interface falls back to 2 for a currency its table does not list, as the engine does.
    const unsigned shown = it == listed.end() ? 2 : it->second;
    EXPECT_EQ(shown, quorvane::standard::minor_units(currency)) << currency;
  }
  // A row for a code the engine does not accept would be dead weight or a misspelling.
  for (const auto& [currency, places] : listed) {
    EXPECT_TRUE(quorvane::standard::is_currency_code(currency)) << currency;
  }
}

}  // namespace
