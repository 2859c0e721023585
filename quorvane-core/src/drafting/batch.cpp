// A batch renders every message with its own evaluation context over one shared parameter set.
// The compiled patterns move from one message's context to the next: a compiled pattern depends
// only on its text, so sharing it saves the compilation without changing any value.
#include "drafting/batch.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "drafting/eval.hpp"
#include "drafting/generate.hpp"
#include "drafting/params.hpp"
#include "drafting/render.hpp"
#include "drafting/unique_names.hpp"
#include "standard/issues.hpp"
#include "support/text.hpp"

namespace quorvane::drafting {

namespace {

constexpr std::string_view kDefaultName = "message";
// Memory reserved up front is bounded whatever count the caller passes.
constexpr std::uint64_t kMaxReserved = 100'000;

// The name a message's evaluated prefix gives: blank gives "message"; otherwise the one rule of
// generated files makes it one whole file name.
std::string name_from_value(const std::string& value) {
  if (support::trim(value).empty()) return std::string(kDefaultName);
  return safe_file_name(value);
}

std::uint64_t error_count(const RenderedMessage& rendered) {
  return static_cast<std::uint64_t>(
      std::ranges::count(rendered.issues, standard::Severity::Error, &standard::Issue::severity));
}

}  // namespace

std::expected<BatchResult, std::string> batch_draft(
    const Draft& draft, const EditorContext& context,
    std::span<const workspace::Parameter> parameters, std::uint64_t count, std::string_view prefix,
    std::uint64_t seed, bool trailer, support::OutputBudget* budget) {
  BatchResult result;
  ParameterSet set =
      parameter_set_new(std::vector<workspace::Parameter>(parameters.begin(), parameters.end()));
  const std::string_view name_expression = prefix.empty() ? kDefaultName : prefix;
  const CurrentValues variables = draft_variables(context, draft.mt);
  decltype(EvalContext::generators) generators;
  UniqueNames names(
      [&result](std::size_t index) -> std::string_view { return result.messages[index].name; });
  result.messages.reserve(static_cast<std::size_t>(std::min(count, kMaxReserved)));

  for (std::uint64_t i = 1; i <= count; ++i) {
    // Unsigned arithmetic: the seed wraps around past 2^64 - 1.
    EvalContext message_context = eval_context_with_seed(&set, seed + (i - 1));
    message_context.budget = budget;
    eval_context_set_values(message_context, variables);
    message_context.generators = std::move(generators);
    auto render = render_draft(draft, message_context, trailer);
    if (!render) return std::unexpected(std::move(render.error()));
    RenderedMessage& rendered = *render;
    // Evaluated after the render, so the name sees the message's parameter row and regex ids.
    auto value = evaluate_expression(message_context, name_expression);
    generators = std::move(message_context.generators);

    std::string name;
    if (!value && value.error().kind == EvalErrorKind::BudgetSpent) {
      return std::unexpected(std::move(value.error().message));
    }
    if (value) {
      name = name_from_value(*value);
    } else {
      result.notes.push_back(fmt::format("file name: {}", eval_error_display(value.error())));
      name = std::string(kDefaultName);
    }
    for (const auto& [key, error] : rendered.errors) {
      result.notes.push_back(fmt::format("message {}: {}: {}", i, key, error));
    }
    result.messages.push_back(BatchMessage{names.free_name(std::move(name)),
                                           std::move(rendered.fin), error_count(rendered)});
    names.add(result.messages.size() - 1);

    auto advanced = advance_parameter_row(set);
    if (!advanced && i < count) {
      result.notes.push_back(
          fmt::format("stopped after {} messages: {}", i, param_error_display(advanced.error())));
      break;
    }
  }
  return result;
}

}  // namespace quorvane::drafting
