// The evaluation of one field expression for the link dialog, the Parameters page's preview and
// the pattern test bed, for the `evaluate` command: the expression's pieces and its value, or
// why it has none.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "drafting/eval.hpp"
#include "support/budget.hpp"
#include "workspace/model.hpp"

namespace quorvane::api {

// {"segments", "value"} or {"error", "segments"}. Without a seed the random parts come from the
// operating system's source; `row` moves the parameters to that row first (what the move
// reports is ignored). The value is charged to `budget` when there is one; the answer fails,
// with the budget's error text, only once it is spent.
std::expected<nlohmann::json, std::string> evaluate_answer(
    std::string_view expression, std::vector<workspace::Parameter> parameters,
    drafting::CurrentValues values, std::optional<std::uint64_t> row,
    std::optional<std::uint64_t> seed, support::OutputBudget* budget = nullptr);

}  // namespace quorvane::api
