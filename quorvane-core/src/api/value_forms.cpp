// Each writer lists its keys as the record's readers expect them; nlohmann's objects keep them in
// byte order whatever order they are set in.
#include "api/value_forms.hpp"

#include <functional>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "standard/message_types.hpp"
#include "workspace/generated.hpp"
#include "workspace/json_value.hpp"
#include "workspace/standard_values.hpp"

namespace quorvane::standard {

nlohmann::json fin_field_to_value(const FinField& field) {
  return nlohmann::json{{"tag", field.tag}, {"value", field.value}};
}

nlohmann::json fin_message_to_value(const FinMessage& message) {
  nlohmann::json fields = nlohmann::json::array();
  for (const FinField& field : message.fields) fields.push_back(fin_field_to_value(field));
  nlohmann::json value = nlohmann::json::object();
  nlohmann::json header = nlohmann::json::object();
  for (const auto& [key, text] : message.header) header[std::string(key)] = std::string(text);
  value["header"] = std::move(header);
  value["direction"] = message.direction;
  value["block3"] = message.block3 ? nlohmann::json(*message.block3) : nlohmann::json(nullptr);
  value["fields"] = std::move(fields);
  value["block5"] = message.block5 ? nlohmann::json(*message.block5) : nlohmann::json(nullptr);
  if (!message.problems.empty()) value["problems"] = message.problems;
  return value;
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
  nlohmann::json messages = nlohmann::json::array();
  for (const BatchMessage& message : result.messages) {
    messages.push_back(
        nlohmann::json{{"errors", message.errors}, {"fin", message.fin}, {"name", message.name}});
  }
  nlohmann::json notes = nlohmann::json::array();
  for (const std::string& note : result.notes) notes.push_back(note);
  return nlohmann::json{{"messages", std::move(messages)}, {"notes", std::move(notes)}};
}

nlohmann::json generate_result_to_value(const GenerateResult& result) {
  nlohmann::json notes = nlohmann::json::array();
  for (const std::string& note : result.notes) notes.push_back(note);
  return nlohmann::json{{"messages", workspace::generated_list_to_value(result.messages)},
                        {"notes", std::move(notes)}};
}

namespace {

// See write_rendered_fields in wire.cpp: the same members, as a value.
nlohmann::json rendered_fields_to_value(const RenderedMessage& message) {
  const std::string_view fin = message.fin;
  nlohmann::json out = nlohmann::json::array();
  for (const RenderedField& field : message.fields) {
    nlohmann::json object = nlohmann::json::object();
    if (field.place && field.place->tag == standard::Tag::T61_86) {
      object["line"] = field.place->occurrence;
    }
    object["occurrence"] =
        field.place ? nlohmann::json(field.place->occurrence) : nlohmann::json(nullptr);
    object["tag"] = fin.substr(field.span.tag_offset, field.span.tag_size);
    object["text"] = fin.substr(field.span.value_offset, field.span.value_size);
    out.push_back(std::move(object));
  }
  return out;
}

}  // namespace

nlohmann::json rendered_message_to_value(const RenderedMessage& message) {
  nlohmann::json out = nlohmann::json::object();
  out["fields"] = rendered_fields_to_value(message);
  out["fin"] = message.fin;
  out["values"] = nlohmann::json(message.values);
  out["errors"] = nlohmann::json(message.errors);
  out["issues"] = standard::issues_to_value(message.issues);
  if (!message.computed.empty()) out["computed"] = nlohmann::json(message.computed);
  return out;
}

nlohmann::json statement_row_to_value(const StatementRow& row) {
  using workspace::to_value;
  nlohmann::json out = nlohmann::json::object();
  out["id"] = row.id;
  out["date"] = to_value(row.date);
  out["mt"] = to_value(row.mt);
  out["template"] = row.template_name;
  out["initial"] = row.initial;
  out["amount"] = to_value(row.amount);
  out["openingLedger"] = to_value(row.opening_ledger);
  out["closingLedger"] = to_value(row.closing_ledger);
  out["closingAvailable"] = to_value(row.closing_available);
  out["latestLedger"] = to_value(row.latest_ledger);
  out["latestAvailable"] = to_value(row.latest_available);
  out["uncleared"] = to_value(row.uncleared);
  out["forward"] = to_value(row.forward);
  out["openingDate"] = to_value(row.opening_date);
  out["statementNumber"] = row.statement_number;
  out["sequenceNumber"] = row.sequence_number;
  out["items"] = row.items;
  out["unreported"] = row.unreported;
  if (!row.problems.empty()) out["problems"] = row.problems;
  return out;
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
