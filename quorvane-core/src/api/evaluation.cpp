// An expression is answered with its pieces as well as its value, so that the page can show the
// chips of a link while the value is still wrong; a spent budget fails the call instead.
#include "api/evaluation.hpp"

#include <utility>

#include "api/value_forms.hpp"
#include "drafting/expr.hpp"
#include "drafting/params.hpp"

namespace quorvane::api {

std::expected<nlohmann::json, std::string> evaluate_answer(
    std::string_view expression, std::vector<workspace::Parameter> parameters,
    drafting::CurrentValues values, std::optional<std::uint64_t> row,
    std::optional<std::uint64_t> seed, support::OutputBudget* budget) {
  drafting::ParameterSet set = drafting::parameter_set_new(std::move(parameters));
  // A parameter that stops at its end only fails the expressions that use it.
  if (row && *row > 0) (void)drafting::advance_parameter_rows(set, *row);

  nlohmann::json out = nlohmann::json::object();
  out["segments"] = drafting::segments_to_value(drafting::parse_expression(expression));

  std::expected<drafting::EvalContext, std::string> context =
      seed ? std::expected<drafting::EvalContext, std::string>(
                 drafting::eval_context_with_seed(&set, *seed))
           : drafting::eval_context_new(&set);
  if (!context) {
    out["error"] = std::move(context.error());
    return out;
  }
  drafting::eval_context_set_values(*context, std::move(values));
  context->budget = budget;
  auto value = drafting::evaluate_expression(*context, expression);
  if (value) {
    out["value"] = std::move(*value);
  } else if (value.error().kind == drafting::EvalErrorKind::BudgetSpent) {
    return std::unexpected(std::move(value.error().message));
  } else {
    out["error"] = drafting::eval_error_display(value.error());
  }
  return out;
}

}  // namespace quorvane::api
