// Each writer here lists its keys as the record's readers expect them; nlohmann's objects keep
// them in byte order whatever order they are set in. The answers that also have a text path take
// their value from the one writer of api/wire.hpp.
#include "api/value_forms.hpp"

#include <fmt/format.h>

#include <limits>
#include <utility>

#include "api/records.hpp"
#include "api/wire.hpp"
#include "standard/message_types.hpp"
#include "workspace/json_value.hpp"
#include "workspace/standard_values.hpp"

namespace quorvane::standard {

// Written through ValueWriter by write_fin_message, the same template the text path runs with
// JsonWriter, so both forms give the same keys and both leave out "problems" when there are none.
nlohmann::json fin_message_to_value(const FinMessage& message) {
  api::ValueWriter out;
  api::write_fin_message(out, message);
  return out.take();
}

// One object per spec, in span order. A spec with no choices still gets an empty "choices" array
// rather than losing the key. Source and role go through their name functions, so the value holds
// names, not enum numbers.
nlohmann::json component_specs_to_value(std::span<const ComponentSpec> specs) {
  nlohmann::json out = nlohmann::json::array();
  for (const ComponentSpec& spec : specs) {
    nlohmann::json choices = nlohmann::json::array();
    for (const Choice& choice : spec.choices) {
      // A brace list of two string-keyed pairs makes nlohmann build an object, here {"label": …,
      // "value": …}, rather than a nested array.
      choices.push_back({{"value", choice.value}, {"label", choice.label}});
    }
    nlohmann::json object = nlohmann::json::object();
    object["key"] = spec.key;
    object["label"] = spec.label;
    object["format"] = spec.format;
    object["pattern"] = spec.pattern;
    object["required"] = spec.required;
    object["width"] = spec.width;
    object["choices"] = std::move(choices);
    object["source"] = source_name(spec.source);
    object["breakBefore"] = spec.break_before;
    object["role"] = role_name(spec.role);
    out.push_back(std::move(object));
  }
  return out;
}

// The components are written by component_specs_to_value, so a tag's components read exactly like
// a standalone component list.
nlohmann::json tag_spec_to_value(const TagSpec& spec) {
  nlohmann::json object = nlohmann::json::object();
  object["tag"] = tag_name(spec.tag);
  object["wire"] = spec.wire;
  object["name"] = spec.name;
  object["format"] = spec.format;
  object["perRow"] = spec.per_row;
  object["components"] = component_specs_to_value(spec.components);
  return object;
}

}  // namespace quorvane::standard

namespace quorvane::drafting {

namespace {

using workspace::Json;

// Both readers below use this one text, so the text path and the value path word the limit error
// alike. With a limit of 200 it reads "at most 200 statement lines".
std::string lines_limit_expected() {
  return fmt::format("at most {} statement lines", kMaxDraftLines);
}

}  // namespace

// The full uint64 range is passed to read_unsigned, so any non-negative integer gets past the
// first read and only then meets the draft limit. A failure of read_unsigned, such as a negative
// or fractional number, is passed on unchanged. The narrowing cast comes only after the limit
// check.
workspace::Status read_json(const Json& value, StatementLines& out) {
  auto number = workspace::read_unsigned(value, std::numeric_limits<std::uint64_t>::max(),
                                         workspace::kExpectUsize);
  if (!number) return std::unexpected(std::move(number.error()));
  if (*number > kMaxDraftLines) {
    return std::unexpected(
        workspace::invalid_value(workspace::describe_unsigned(*number), lines_limit_expected()));
  }
  out = static_cast<std::size_t>(*number);
  return {};
}

// When the number itself cannot be read, stopped() leaves the reader's own failure in place.
// fail_here attaches the limit error to the reader's current position.
workspace::Read<void> read_text(workspace::JsonTextReader& in, StatementLines& out) {
  std::uint64_t number = 0;
  if (!workspace::read_text(in, number)) return workspace::stopped();
  // The text form is read only where its failure hands over to the value form, which gives the
  // exact text; a count beyond the limit must fail here as it fails there.
  if (number > kMaxDraftLines) {
    return in.fail_here(
        workspace::invalid_value(workspace::describe_unsigned(number), lines_limit_expected()));
  }
  out = static_cast<std::size_t>(number);
  return {};
}

// Widened to uint64, so the value holds an unsigned integer whatever size_t is.
Json to_value(StatementLines lines) { return static_cast<std::uint64_t>(lines.count); }

// One object per segment, in order. The final branch takes the remaining variant alternative,
// ParamSegment.
nlohmann::json segments_to_value(const std::vector<Segment>& segments) {
  nlohmann::json array = nlohmann::json::array();
  for (const Segment& segment : segments) {
    nlohmann::json object = nlohmann::json::object();
    if (const auto* text = std::get_if<TextSegment>(&segment)) {
      object["kind"] = "text";
      object["text"] = text->text;
    } else if (const auto* regex = std::get_if<RegexSegment>(&segment)) {
      object["kind"] = "regex";
      // A regex without an id still gets the "id" key, set to null.
      object["id"] = regex->id ? nlohmann::json(*regex->id) : nlohmann::json(nullptr);
      object["pattern"] = regex->pattern;
    } else {
      const auto& param = std::get<ParamSegment>(segment);
      object["kind"] = "param";
      object["name"] = param.name;
      object["text"] = param.text;
    }
    array.push_back(std::move(object));
  }
  return array;
}

// The shared writer template fills a ValueWriter, so the value form matches the text writer key
// for key.
nlohmann::json batch_result_to_value(const BatchResult& result) {
  api::ValueWriter out;
  api::write_batch_result(out, result);
  return out.take();
}

nlohmann::json generate_result_to_value(const GenerateResult& result) {
  api::ValueWriter out;
  api::write_generate_result(out, result);
  return out.take();
}

nlohmann::json rendered_message_to_value(const RenderedMessage& message) {
  api::ValueWriter out;
  api::write_rendered_message(out, message);
  return out.take();
}

// The error string is the reader's own text, for example a missing required member.
std::expected<Draft, std::string> draft_from_value(const Json& value) {
  return workspace::from_value<Draft>(value);
}

std::expected<EditorContext, std::string> editor_context_from_value(const Json& value) {
  return workspace::from_value<EditorContext>(value);
}

}  // namespace quorvane::drafting
