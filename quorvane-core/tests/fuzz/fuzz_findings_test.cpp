// Faults that the fuzz targets found, each kept mended by the smallest input that showed it
// (the same inputs are in fuzz/findings/ and in the targets' corpora).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workspace/csvio.hpp"
#include "workspace/model.hpp"

namespace quorvane {
namespace {

TEST(FuzzFindings, FieldStartingWithByteOrderMarkSurvivesExportAndImport) {
  const auto imported = workspace::import_accounts_csv("\"\xEF\xBB\xBF\",1,EUR,H\r\n");
  ASSERT_TRUE(imported.has_value());
  ASSERT_EQ(imported->size(), 1u);
  ASSERT_EQ(imported->front().bic, "\xEF\xBB\xBF");
  const auto again = workspace::import_accounts_csv(workspace::export_accounts_csv(*imported));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *imported);
}

}  // namespace
}  // namespace quorvane
