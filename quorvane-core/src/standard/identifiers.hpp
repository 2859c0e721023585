// Identifier checks of validation (the shape of a BIC and the ISO 3166 country code inside it)
// and the 12-character logical terminal address built from a BIC.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvane::standard {

// The 249 assigned ISO 3166-1 alpha-2 codes plus XK, in alphabetical order.
std::span<const std::string_view> country_codes();
bool is_country_code(std::string_view text);

// None for a well-formed BIC (8 or 11 bytes: 4 letters, 2 letters, then letters or digits,
// upper case only), else the message of the first rule it breaks.
std::optional<std::string> check_bic(std::string_view text);

// None when the text is shorter than 6 bytes or its characters 5-6 are an ISO 3166 code, else
// the message. Callers pass texts whose first six characters are ASCII letters or digits.
std::optional<std::string> check_country_code(std::string_view text);

// Trimmed and ASCII upper-cased; 8 bytes get "AXXX" appended, 11 bytes become the first 8, "A"
// and the last 3; any other text, and an 11-byte text whose 8th byte ends inside a multi-byte
// character, is returned as it is after trimming and upper-casing.
std::string logical_terminal_from_bic(std::string_view text);

}  // namespace quorvane::standard
