// Each writer here lists its keys as the record's readers expect them; nlohmann's objects keep
// them in byte order whatever order they are set in. The answers that also have a text path take
// their value from the one writer of api/wire.hpp.
#include "api/value_forms.hpp"

#include <fmt/format.h>

#include <functional>
#include <limits>
#include <utility>

#include "api/wire.hpp"
#include "standard/message_types.hpp"
#include "workspace/json_value.hpp"
#include "workspace/standard_values.hpp"

namespace quorvane::standard {

nlohmann::json fin_message_to_value(const FinMessage& message) {
  api::ValueWriter out;
  api::write_fin_message(out, message);
  return out.take();
}

nlohmann::json component_specs_to_value(std::span<const ComponentSpec> specs) {
  nlohmann::json out = nlohmann::json::array();
  for (const ComponentSpec& spec : specs) {
    nlohmann::json choices = nlohmann::json::array();
    for (const Choice& choice : spec.choices) {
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
using workspace::Status;

// ---- JSON records ------------------------------------------------------------------------------

// How one key of a record is read; `read` stores the value in the record under construction.
struct KeyRule {
  std::string_view key;
  bool required;
  std::function<Status(const Json&)> read;
};

// The reading rules shared by the engine's records: an object (keys exact, visited in byte
// order, unknown keys skipped, then the first missing required key in declared order), or an
// array of the values in declared order.
Status read_record(const Json& value, std::string_view name, std::span<const KeyRule> rules) {
  if (value.is_object()) {
    std::vector<bool> seen(rules.size(), false);
    for (auto it = value.begin(); it != value.end(); ++it) {
      for (std::size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].key != it.key()) continue;
        seen[i] = true;
        if (auto status = rules[i].read(it.value()); !status) return status;
        break;
      }
    }
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (rules[i].required && !seen[i]) {
        return std::unexpected(workspace::missing_field(rules[i].key));
      }
    }
    return {};
  }
  if (value.is_array()) {
    const auto& elements = value.get_ref<const Json::array_t&>();
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (i < elements.size()) {
        if (auto status = rules[i].read(elements[i]); !status) return status;
      } else if (rules[i].required) {
        return std::unexpected(workspace::invalid_length(
            elements.size(), workspace::record_length_expected(name, rules.size())));
      }
    }
    if (elements.size() > rules.size()) {
      return std::unexpected(
          workspace::invalid_length(elements.size(), workspace::kExpectFewerElements));
    }
    return {};
  }
  return std::unexpected(
      workspace::invalid_type(workspace::describe_value(value), workspace::record_expected(name)));
}

template <class T>
std::function<Status(const Json&)> into(T& out) {
  return [&out](const Json& value) { return workspace::read_json(value, out); };
}

Status read_lines(const Json& value, std::size_t& out) {
  auto number = workspace::read_unsigned(value, std::numeric_limits<std::uint64_t>::max(),
                                         workspace::kExpectUsize);
  if (!number) return std::unexpected(std::move(number.error()));
  if (*number > kMaxDraftLines) {
    return std::unexpected(
        workspace::invalid_value(workspace::describe_unsigned(*number),
                                 fmt::format("at most {} statement lines", kMaxDraftLines)));
  }
  out = static_cast<std::size_t>(*number);
  return {};
}

}  // namespace

nlohmann::json segments_to_value(const std::vector<Segment>& segments) {
  nlohmann::json array = nlohmann::json::array();
  for (const Segment& segment : segments) {
    nlohmann::json object = nlohmann::json::object();
    if (const auto* text = std::get_if<TextSegment>(&segment)) {
      object["kind"] = "text";
      object["text"] = text->text;
    } else if (const auto* regex = std::get_if<RegexSegment>(&segment)) {
      object["kind"] = "regex";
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

nlohmann::json statement_row_to_value(const StatementRow& row) {
  api::ValueWriter out;
  api::write_statement_row(out, row);
  return out.take();
}

Json draft_to_value(const Draft& draft) {
  Json out = Json::object();
  out["mt"] = workspace::to_value(draft.mt);
  out["tags"] = workspace::to_value(draft.tags);
  out["lines"] = static_cast<std::uint64_t>(draft.lines);
  out["fields"] = workspace::to_value(draft.fields);
  out["template"] = draft.template_name;
  out["autoBalance"] = draft.auto_balance;
  return out;
}

std::expected<Draft, std::string> draft_from_value(const Json& value) {
  Draft draft;
  const KeyRule rules[] = {
      {"mt", true, into(draft.mt)},
      {"tags", true, into(draft.tags)},
      {"lines", false, [&draft](const Json& v) { return read_lines(v, draft.lines); }},
      {"fields", true, into(draft.fields)},
      {"template", false, into(draft.template_name)},
      {"autoBalance", false, into(draft.auto_balance)},
  };
  if (auto status = read_record(value, "Draft", rules); !status) {
    return std::unexpected(std::move(status.error()));
  }
  return draft;
}

std::expected<EditorContext, std::string> editor_context_from_value(const Json& value) {
  EditorContext context;
  const KeyRule rules[] = {
      {"date", true, into(context.date)},
      {"accountNumber", true, into(context.account_number)},
      {"bic", true, into(context.bic)},
      {"receiverBic", true, into(context.receiver_bic)},
      {"currency", true, into(context.currency)},
  };
  if (auto status = read_record(value, "EditorContext", rules); !status) {
    return std::unexpected(std::move(status.error()));
  }
  return context;
}

Json editor_context_to_value(const EditorContext& context) {
  Json out = Json::object();
  out["date"] = workspace::to_value(context.date);
  out["accountNumber"] = context.account_number;
  out["bic"] = context.bic;
  out["receiverBic"] = context.receiver_bic;
  out["currency"] = context.currency;
  return out;
}

}  // namespace quorvane::drafting
