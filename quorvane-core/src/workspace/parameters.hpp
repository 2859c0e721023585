// Parameter records in both JSON forms. A parameter is one flat object: `name`, `type` with the
// kind's name ("file", "number", "date", "list") and the keys of that kind; every key is always
// written. Reading sets the kind's keys aside until the object is read, then reads the kind.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/json_text.hpp"
#include "workspace/json_value.hpp"
#include "workspace/model.hpp"

namespace quorvane::workspace {

// The expected part of a type error for a parameter ("struct Parameter").
inline constexpr std::string_view kExpectParameter = "struct Parameter";

// The value form: an array of parameter objects.
std::expected<std::vector<Parameter>, std::string> parameters_from_value(const Json& value);
// Puts the key "parameters" with the array of parameter objects into `object`.
void parameters_to_value(Json& object, std::span<const Parameter> parameters);

// Writes the `type` member of a parameter object in the pretty form.
void write_parameter_type_entry(PrettyWriter& out, const ParameterKind& kind);

// The kind with this exact name: 0 file, 1 number, 2 date, 3 list.
std::optional<std::size_t> parameter_kind_id(std::string_view name);

// One parameter in each form (what the list readers and writers use for an element).
Status read_json(const Json& value, Parameter& out);
Json to_value(const Parameter& parameter);
Read<void> read_text(JsonTextReader& in, Parameter& out);
void write_pretty(PrettyWriter& out, const Parameter& parameter);
std::size_t pretty_size_bound(const Parameter& parameter, std::size_t level);

}  // namespace quorvane::workspace
