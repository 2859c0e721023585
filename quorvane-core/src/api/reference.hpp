// The fixed reference answers the interface draws its editors and choices from: the tables of
// the message standard (`spec`), the built-in sample messages (`library`) and the sample
// workspace. Each answer is rebuilt on every call; nothing is cached.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "standard/types.hpp"

namespace quorvane::api {

// {"context", "currencies", "header", "messageTypes", "minorUnits", "tags"}. "minorUnits" holds
// the decimals of each currency that has other than 2, by its code. Each message type carries its
// "mt", "number", "title", the "label" the interface shows it by, "structure" and "defaultTags",
// whether it is a "statement", whether it "booksBalances", the "direction" a confirmation moves
// its account ("debit", "credit"; null for a statement), and the "unboundedTags" of which a
// message may carry any number.
nlohmann::json spec_value();

// The first option of every mandatory structure entry of `type`, in structure order.
std::vector<standard::Tag> default_tags(standard::MessageType type);

// The message type a library name names: its second "_"-separated piece read as a type code.
std::optional<standard::MessageType> library_entry_type(std::string_view name);
// The title a library name gives: what follows its second "_", with "_" as blanks and " + "
// around every "+"; the whole name when it has fewer than two "_".
std::string library_entry_title(std::string_view name);

// One {"mt", "name", "text", "title"} object per sample message, in library order.
nlohmann::json library_value();

// The sample workspace as a workspace value.
nlohmann::json sample_workspace_value();

}  // namespace quorvane::api
