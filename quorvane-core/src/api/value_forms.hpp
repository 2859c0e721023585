// The value forms (nlohmann trees) of the standard and drafting records that the commands
// answer with or read: parsed messages, field specs, expression segments, drafts and their
// editor context, rendered messages, statement rows, batches and generation runs. They belong to
// the engine's wire form, so the layers that make these records never build JSON themselves.
// The records that an answer with a text path carries are written once, for both forms, by the
// record writers of api/wire.hpp; the functions here give their value form.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "drafting/batch.hpp"
#include "drafting/draft.hpp"
#include "drafting/expr.hpp"
#include "drafting/generate.hpp"
#include "drafting/render.hpp"
#include "drafting/statement.hpp"
#include "standard/fin.hpp"
#include "standard/spec.hpp"

namespace quorvane::standard {

// {"block3", "block5", "direction", "fields", "header", "problems"}: an absent block as null;
// "problems" is left out when there are none.
nlohmann::json fin_message_to_value(const FinMessage& message);

// JSON array with one object per component: "key", "label", "format", "pattern", "required",
// "width", "choices" (array of {"value", "label"}, possibly empty), "source", "breakBefore", "role"
// (role_name).
nlohmann::json component_specs_to_value(std::span<const ComponentSpec> specs);

// JSON object of one tag: "tag" (the tag name), "wire", "name", "format", "perRow" and
// "components" (as component_specs_to_value writes them).
nlohmann::json tag_spec_to_value(const TagSpec& spec);

}  // namespace quorvane::standard

namespace quorvane::drafting {

// [{"kind":"text","text"}, {"id": text or null,"kind":"regex","pattern"},
//  {"kind":"param","name","text"}], in segment order.
nlohmann::json segments_to_value(const std::vector<Segment>& segments);

// {"messages": [{"errors", "fin", "name"}], "notes": [texts]}.
nlohmann::json batch_result_to_value(const BatchResult& result);

// {"messages": [Generated objects], "notes": [texts]}.
nlohmann::json generate_result_to_value(const GenerateResult& result);

// {"computed" (left out when empty), "errors", "fields", "fin", "issues", "values"}; "fields"
// holds one {"line" (a statement line's 86 only), "occurrence", "tag", "text"} per block-4 field.
nlohmann::json rendered_message_to_value(const RenderedMessage& message);

// Reads a draft object (or an array of its six values in order): `mt`, `tags` and `fields`
// required; `lines` 0, `template` empty and `autoBalance` false when absent (null fails); unknown
// keys skipped. Errors are the JSON reader's texts, such as "missing field `fields`".
std::expected<Draft, std::string> draft_from_value(const nlohmann::json& value);

// Reads an editor context object (or array): `date` (YYYY-MM-DD), `accountNumber`, `bic`,
// `receiverBic` and `currency`, all required.
std::expected<EditorContext, std::string> editor_context_from_value(const nlohmann::json& value);

}  // namespace quorvane::drafting
