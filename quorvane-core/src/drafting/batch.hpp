// Batches of a draft: many variants of one editor message at once. Message i is the draft
// rendered with the seed plus i - 1 and the parameters at row i - 1, and takes a file name from
// an expression evaluated in that message's own context. The batch never fails: what goes wrong
// becomes a note, and only a stopping parameter that has run out ends it early (or a command's
// budget, which ends it without an answer).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drafting/builtins.hpp"
#include "drafting/draft.hpp"
#include "support/budget.hpp"
#include "workspace/model.hpp"

namespace quorvane::drafting {

struct BatchMessage {
  std::string name;  // file name without folder or extension, unique within the batch
  std::string fin;
  std::uint64_t errors = 0;  // issues of severity error

  bool operator==(const BatchMessage&) const = default;
};

struct BatchResult {
  std::vector<BatchMessage> messages;  // message 1 first
  std::vector<std::string> notes;      // in the order they arose

  bool operator==(const BatchResult&) const = default;
};

// `count` messages of `draft` (the caller caps it). An empty `prefix` names every message
// "message"; a name has "/", ":", "\" and NUL replaced by "_", and a name already handed out gets
// "_" and a number (the name's own counter, raised until the result is free), so no two
// messages of a batch share a file. The text produced is charged to `budget` when there is one
// (see EvalContext::budget); the batch fails, with the budget's error text, only once it is
// spent.
std::expected<BatchResult, std::string> batch_draft(
    const Draft& draft, const EditorContext& context,
    std::span<const workspace::Parameter> parameters, std::uint64_t count, std::string_view prefix,
    std::uint64_t seed, bool trailer, support::OutputBudget* budget = nullptr);

}  // namespace quorvane::drafting
