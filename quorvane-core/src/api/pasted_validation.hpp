// The validation of a pasted text that may hold several messages, in the FIN form or one in the
// XML form, for the `validate` command: finding the messages in the text and answering the
// findings of each.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvane::api {

// One {"issues", "message", "text"} element per text, in order.
nlohmann::json validate_text(std::span<const std::string_view> texts);

// The messages of a pasted text: one XML message when the text starts with "<" after white
// space (answered in its FIN form, kept in `storage`; an XML error fails), else the FIN messages
// it holds, else the whole text as one. The messages are views into `text` or `storage`.
std::expected<std::vector<std::string_view>, std::string> validation_texts(std::string_view text,
                                                                            std::string& storage);

}  // namespace quorvane::api
