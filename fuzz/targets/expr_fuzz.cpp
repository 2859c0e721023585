// Expression text -> parse and evaluate with a fixed seed. Parsing never fails and its segments
// obey their rules; evaluation against a fixed set of values and parameters (one of each kind,
// the file one over a CSV file in the temporary folder) answers a text or an error that reads as
// a sentence, and the same seed gives the same answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/value_forms.hpp"
#include "drafting/eval.hpp"
#include "drafting/expr.hpp"
#include "drafting/params.hpp"
#include "fuzz_common.hpp"
#include "tmp_folder.hpp"
#include "workspace/model.hpp"

namespace {

using namespace quorvane;

std::vector<workspace::Parameter> parameters() {
  using namespace workspace;
  const std::string csv = (fuzz::tmp_folder() / "params.csv").string();
  return {
      {"Ref", FileParameter{csv, "Ref", OnEnd::Repeat}},
      {"Name", FileParameter{csv, "Name", OnEnd::Stop}},
      {"Missing", FileParameter{(fuzz::tmp_folder() / "missing.csv").string(), "x", OnEnd::Repeat}},
      {"Seq", NumberParameter{.start = 7, .increment = -3, .pad = 6}},
      {"Big", NumberParameter{.start = INT64_MAX - 1, .increment = INT64_MAX, .pad = 255}},
      {"Day", DateParameter{std::chrono::year{2024} / 2 / 28, 1, "dd.MM.yyyy"}},
      {"Raw", DateParameter{std::chrono::year{9999} / 12 / 31, 400, ""}},
      {"List", ListParameter{{"a", "b", "c"}, OnEnd::ContinueWithLast}},
      {"Stop", ListParameter{{"x"}, OnEnd::Stop}},
      {"Empty", ListParameter{{}, OnEnd::Repeat}},
  };
}

std::expected<std::string, drafting::EvalError> evaluate(std::string_view expression,
                                                         std::uint64_t row) {
  drafting::ParameterSet set = drafting::parameter_set_new(parameters());
  (void)drafting::advance_parameter_rows(set, row);
  drafting::EvalContext context = drafting::eval_context_with_seed(&set, 2012);
  drafting::eval_context_set_values(
      context, {{"MessageDate", "240229"}, {"Currency", "EUR"}, {"Empty", ""}});
  auto first = drafting::evaluate_expression(context, expression);
  // A second expression in the same context shares regex ids with the first.
  if (first) (void)drafting::evaluate_expression(context, expression);
  return first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint64_t row =
      data[0] < 0xF0 ? data[0] % 4 : (std::uint64_t{1} << (32 + 2 * (data[0] - 0xF0)));
  const std::string_view expression = fuzz::as_text(data + 1, size - 1);
  const bool utf8 = fuzz::is_valid_utf8(expression);

  const std::vector<drafting::Segment> segments = drafting::parse_expression(expression);
  std::size_t literal_bytes = 0;
  for (const drafting::Segment& segment : segments) {
    if (const auto* text = std::get_if<drafting::TextSegment>(&segment)) {
      QV_CHECK(!text->text.empty(), std::string(expression));
      literal_bytes += text->text.size();
    } else if (const auto* regex = std::get_if<drafting::RegexSegment>(&segment)) {
      QV_CHECK(!regex->id || !regex->id->empty(), std::string(expression));
    }
  }
  QV_CHECK(literal_bytes <= expression.size(), std::string(expression));
  if (utf8) fuzz::check_json_answer(drafting::segments_to_value(segments));

  const auto value = evaluate(expression, row);
  const auto again = evaluate(expression, row);
  QV_CHECK(value == again, std::string(expression));
  if (value) {
    if (utf8) QV_CHECK(fuzz::is_valid_utf8(*value), *value);
  } else {
    fuzz::check_error_text(drafting::eval_error_display(value.error()), utf8);
  }
  return 0;
}
