#include "drafting/output_bound.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "drafting/batch.hpp"
#include "drafting/render.hpp"
#include "support/budget.hpp"

namespace quorvane::drafting {
namespace {

using standard::DataField;
using standard::MessageType;
using standard::Tag;

const EditorContext kEditor{.date = std::chrono::year{2025} / std::chrono::March / 14,
                            .account_number = "12345678",
                            .bic = "KAVRGB20XXX",
                            .receiver_bic = "",
                            .currency = "GBP"};

TEST(OutputBound, ShortestSampleOfAPattern) {
  struct Case {
    const char* pattern;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {"[A-Z]{3}", 3}, {"abc|d", 1},  {"(ab){2,5}", 4},   {"x*", 0},         {"x?y+", 1},
      {"\u00e9{2}", 4}, {"[\u00e9-\u00fc]", 2}, {"[a\u00e9]", 1}, {"(a|bc){3}", 3}, {"", 0},
  };
  for (const Case& c : cases) {
    auto generator = pattern::compile_regex_generator(c.pattern);
    ASSERT_TRUE(generator.has_value()) << c.pattern;
    EXPECT_EQ(regex_min_bytes(*generator), c.bytes) << c.pattern;
  }
}

// Typed texts count whole, expressions up to their first placeholder whose value is unknown, a
// later statement line falls back to the first line's field, and every line writes its 61.
TEST(OutputBound, LeastTextOfADraft) {
  Draft draft;
  draft.mt = MessageType::MT940;
  draft.tags = {Tag::T20, Tag::T61};
  struct Case {
    DataField field;
    std::uint64_t per_line;
  };
  const Case cases[] = {
      {DataField{.text = "NMSC"}, 4},
      {DataField{.expr = "MF<!RegEx>[A-Za-z0-9]{12}"}, 14},
      {DataField{.expr = "ab<!Param:Date>cd<!RegEx>[0-9]{5}"}, 2},
      {DataField{.expr = "ab<!RegEx:id>[0-9]{5}cd"}, 2},
      {DataField{.expr = "ab<!RegEx>[0-9]{5"}, 2},
      {DataField{}, 0},
  };
  for (const Case& c : cases) {
    draft.fields = {{"20_Raw", DataField{.text = "REF"}}, {"61_TransactionType", c.field}};
    for (std::size_t lines : {0u, 1u, 3u}) {
      draft.lines = lines;
      EXPECT_EQ(draft_min_output_bytes(draft), 3 + lines * (c.per_line + 7))
          << c.field.text << c.field.expr << " lines " << lines;
    }
  }
}

// The budget counts what a render produces while it produces it, across every message of a
// batch, and ends the work once it is spent; within it the answer is the same as without one.
TEST(OutputBound, BudgetStopsRendersAndBatches) {
  Draft draft = new_draft(MessageType::MT940, std::vector<Tag>{Tag::T20, Tag::T25, Tag::T28C,
                                                              Tag::T60F, Tag::T61, Tag::T62F},
                          "");
  const RenderedMessage free = render_draft_command(draft, kEditor, {}, 0, 1, false).value();
  support::OutputBudget enough;
  EXPECT_EQ(render_draft_command(draft, kEditor, {}, 0, 1, false, &enough), free);
  EXPECT_FALSE(enough.exceeded());
  support::OutputBudget small(free.fin.size());
  EXPECT_EQ(render_draft_command(draft, kEditor, {}, 0, 1, false, &small),
            std::unexpected(std::string("the answer would be larger than ") +
                            std::to_string(free.fin.size()) + " bytes"));
  EXPECT_TRUE(small.exceeded());

  const BatchResult batch = batch_draft(draft, kEditor, {}, 3, "", 1, false).value();
  support::OutputBudget for_batch;
  EXPECT_EQ(batch_draft(draft, kEditor, {}, 3, "", 1, false, &for_batch), batch);
  // Room for exactly two messages: the third is stopped.
  support::OutputBudget measure;
  (void)batch_draft(draft, kEditor, {}, 2, "", 1, false, &measure);
  support::OutputBudget two(measure.used());
  EXPECT_TRUE(batch_draft(draft, kEditor, {}, 2, "", 1, false, &two).has_value());
  support::OutputBudget not_three(measure.used());
  EXPECT_FALSE(batch_draft(draft, kEditor, {}, 3, "", 1, false, &not_three).has_value());
  EXPECT_TRUE(not_three.exceeded());
}

}  // namespace
}  // namespace quorvane::drafting
