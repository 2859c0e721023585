// The `spec` answer reuses the standard's own tables (message type rows and structures, tag and
// header field formats, currency list and minor units) and the render's list of built-in values, so the
// interface can never offer a choice the engine would not accept, nor keep its own list of
// which types are statements.
#include "api/reference.hpp"

#include "api/library.hpp"
#include "api/value_forms.hpp"
#include "drafting/builtins.hpp"
#include "standard/amount.hpp"
#include "standard/message_types.hpp"
#include "standard/spec.hpp"
#include "workspace/samples.hpp"
#include "workspace/standard_values.hpp"
#include "workspace/workspace_value.hpp"

namespace quorvane::api {

namespace {

using Json = nlohmann::json;

// Each structure entry becomes an object whose "presence" is "O" for an optional entry and "M" for
// a mandatory one, with its options written as tag values.
Json structure_entry_value(const standard::StructureEntry& entry) {
  Json object = Json::object();
  object["options"] = standard::tags_to_value(entry.options);
  object["presence"] = entry.optional ? "O" : "M";
  object["max"] = entry.max;
  object["name"] = entry.name;
  return object;
}

// Only Debit and Credit get a text; None leaves the switch and answers JSON null, which is what a
// statement type reports.
Json direction_value(standard::Direction direction) {
  switch (direction) {
    case standard::Direction::Debit:
      return "debit";
    case standard::Direction::Credit:
      return "credit";
    case standard::Direction::None:
      break;
  }
  return nullptr;
}

// The structure array is built first and moved in; "defaultTags" comes from default_tags below, so
// it always agrees with this same structure's mandatory entries.
Json message_type_value(standard::MessageType type) {
  Json structure = Json::array();
  for (const standard::StructureEntry& entry : standard::message_structure(type)) {
    structure.push_back(structure_entry_value(entry));
  }
  Json object = Json::object();
  object["mt"] = standard::message_type_name(type);
  object["number"] = standard::message_type_number(type);
  object["title"] = standard::message_type_title(type);
  object["label"] = standard::message_type_row(type).label;
  object["structure"] = std::move(structure);
  object["defaultTags"] = standard::tags_to_value(default_tags(type));
  object["statement"] = standard::is_statement(type);
  object["booksBalances"] = standard::books_balances(type);
  object["direction"] = direction_value(standard::direction(type));
  object["unboundedTags"] = standard::tags_to_value(standard::unbounded_tags(type));
  return object;
}

// The header fields as components, each with the block it sits in (1 or 2), so that the
// interface groups them as the FIN text does.
Json header_value() {
  // Each field's "key" is looked up in the header rows: only a found row in Block1 gives 1, while
  // a key with no row, or a row in any other block, is given 2.
  Json out = standard::component_specs_to_value(standard::header_field_specs());
  for (Json& field : out) {
    const standard::HeaderRow* row = standard::header_row(field["key"].get<std::string>());
    field["block"] = row != nullptr && row->block == standard::HeaderBlock::Block1 ? 1 : 2;
  }
  return out;
}

}  // namespace

// Optional entries and entries with no options add nothing; a structure of mandatory [A], optional
// [B] and mandatory [C, D] gives [A, C].
std::vector<standard::Tag> default_tags(standard::MessageType type) {
  std::vector<standard::Tag> tags;
  for (const standard::StructureEntry& entry : standard::message_structure(type)) {
    if (!entry.optional && !entry.options.empty()) tags.push_back(entry.options.front());
  }
  return tags;
}

// Each list keeps the order of the table it is read from; "minorUnits" holds only the exceptions,
// keyed by currency code, so a code missing from it has 2 decimals.
Json spec_value() {
  Json context = Json::array();
  for (const drafting::BuiltinValueSpec& value : drafting::builtin_value_specs()) {
    context.push_back(Json{{"name", value.name}, {"description", value.description}});
  }

  Json currencies = Json::array();
  for (const std::string_view code : standard::currency_codes()) currencies.push_back(code);
  Json minor_units = Json::object();
  for (const standard::MinorUnitsException& exception : standard::minor_units_exceptions()) {
    minor_units[std::string(exception.code)] = exception.minor_units;
  }

  Json types = Json::array();
  for (const standard::MessageType type : standard::kMessageTypes) {
    types.push_back(message_type_value(type));
  }

  Json tags = Json::array();
  // Every index from 0 up to kTagCount - 1 is cast to a Tag, so the list covers the whole tag
  // range in index order.
  for (std::size_t i = 0; i < standard::kTagCount; ++i) {
    tags.push_back(standard::tag_spec_to_value(standard::tag_spec(static_cast<standard::Tag>(i))));
  }

  Json out = Json::object();
  out["context"] = std::move(context);
  out["currencies"] = std::move(currencies);
  out["header"] = header_value();
  out["messageTypes"] = std::move(types);
  out["minorUnits"] = std::move(minor_units);
  out["tags"] = std::move(tags);
  return out;
}

// For "0004_900_basic+52A_ShortBIC" the text after the first "_" is cut at the next "_", leaving
// "900" for message_type_code; a name with one "_" reads everything after it, and a name with none
// has no type.
std::optional<standard::MessageType> library_entry_type(std::string_view name) {
  const std::size_t first = name.find('_');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view piece = name.substr(first + 1);
  if (const std::size_t second = piece.find('_'); second != std::string_view::npos) {
    piece = piece.substr(0, second);
  }
  return standard::message_type_code(piece);
}

// For "0004_900_basic+52A_ShortBIC" the rest is "basic+52A_ShortBIC", giving "basic + 52A
// ShortBIC"; the reserve adds room for the blanks the "+" signs gain.
std::string library_entry_title(std::string_view name) {
  std::string_view rest = name;
  const std::size_t first = name.find('_');
  if (first != std::string_view::npos) {
    const std::size_t second = name.find('_', first + 1);
    if (second != std::string_view::npos) rest = name.substr(second + 1);
  }
  std::string title;
  title.reserve(rest.size() + 8);
  for (const char c : rest) {
    if (c == '_') {
      title += ' ';
    } else if (c == '+') {
      title += " + ";
    } else {
      title += c;
    }
  }
  return title;
}

Json library_value() {
  Json out = Json::array();
  for (const SampleMessage& sample : sample_messages()) {
    Json object = Json::object();
    object["name"] = sample.name;
    const std::optional<standard::MessageType> type = library_entry_type(sample.name);
    // A name whose code is not a message type gets null for "mt" rather than being dropped from
    // the list.
    object["mt"] = type ? Json(standard::message_type_name(*type)) : Json();
    object["title"] = library_entry_title(sample.name);
    object["text"] = sample.text;
    out.push_back(std::move(object));
  }
  return out;
}

// The sample workspace is built and converted afresh on each call.
Json sample_workspace_value() {
  return workspace::workspace_to_value(workspace::sample_workspace());
}

}  // namespace quorvane::api
