// Evaluating field expressions. One EvalContext serves all the fields of one message: it holds
// the message's built-in values, borrows the command call's parameter set, and owns the seeded
// random generator, the compiled patterns and the values that regex ids share between fields,
// so that a seed reproduces the whole message.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "drafting/params.hpp"
#include "pattern/pattern.hpp"
#include "support/budget.hpp"
#include "support/chacha.hpp"

namespace quorvane::drafting {

// Name -> text of the values an expression reaches before any parameter (the built-in values of
// a render, or the values given to an evaluation), in ascending byte order of the names.
using CurrentValues = std::map<std::string, std::string>;

struct EvalContext {
  // Key: regex id, NUL, pattern. At most one value per id.
  std::unordered_map<std::string, std::string, TransparentStringHash, std::equal_to<>> id_values;
  // Compiled once per pattern text; a pattern that failed to compile is not kept.
  std::unordered_map<std::string, pattern::RegexGenerator, TransparentStringHash, std::equal_to<>>
      generators;
  // Borrowed for the command call; null: no parameter is ever found.
  ParameterSet* parameter_set = nullptr;
  CurrentValues current_values;
  support::ChaCha12Rng rng;
  // Borrowed for the command call, shared by all its contexts; null: nothing is counted. Every
  // text a field takes is charged to it, and once it is spent nothing more is produced.
  support::OutputBudget* budget = nullptr;
};

// Charges `bytes` of produced text to the context's budget; false once the command has produced
// more than its bound.
inline bool charge_output(EvalContext& context, std::size_t bytes) {
  return context.budget == nullptr || context.budget->charge(bytes);
}

// Whether the context's budget is spent: work that would produce more text stops.
inline bool budget_spent(const EvalContext& context) {
  return context.budget != nullptr && context.budget->exceeded();
}

enum class EvalErrorKind {
  Message,          // `message` as it stands (a pattern error's display text)
  NoSuchParameter,  // `name` is neither a current value nor a parameter
  NoMoreData,       // a "stop" parameter ran out (from ParamError)
  Param,            // a parameter's value cannot be formed: `name`, `message` (from ParamError)
  // The command's budget is spent (`message`: its error text). Never a field's error: it ends
  // the work of the whole command.
  BudgetSpent,
};

struct EvalError {
  EvalErrorKind kind = EvalErrorKind::Message;
  std::string name;
  std::string message;

  bool operator==(const EvalError&) const = default;
};

// The text a field's error, a note or the `evaluate` answer shows.
std::string eval_error_display(const EvalError& error);

// Keyed from the operating system's random source, for an evaluation without a seed. Fails with
// "from_os_rng failed: {}" when the source does.
std::expected<EvalContext, std::string> eval_context_new(ParameterSet* parameter_set);

// Keyed from `seed`: the same seed, values, parameters and expressions give the same texts.
EvalContext eval_context_with_seed(ParameterSet* parameter_set, std::uint64_t seed);

// Replaces the current values (the caller's built-in values of the message).
void eval_context_set_values(EvalContext& context, CurrentValues values);

// The expression's text. The first failure ends it; what the context recorded or compiled
// before the failure stays. Fails with BudgetSpent, without evaluating, when the budget is
// already spent, and as soon as the text takes it past its bound.
std::expected<std::string, EvalError> evaluate_expression(EvalContext& context,
                                                          std::string_view expression);

// One fresh random string for `pattern`, compiling it on first use.
std::expected<std::string, EvalError> regex_value(EvalContext& context, std::string_view pattern);

}  // namespace quorvane::drafting
