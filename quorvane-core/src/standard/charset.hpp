// The SWIFT x character set that block-4 field values are written in: upper- and lower-case
// ASCII letters, digits, CR, LF, space and ' ( ) + , - . / : ? — nothing outside ASCII.
// Validation reports the first character of a value that falls outside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::standard {

// True for the 75 characters of the SWIFT x set.
bool is_swift_x_char(char32_t code_point);

// The first character of `text` outside the set, as UTF-8 text; a byte sequence that is not
// valid UTF-8 is given as U+FFFD, so the result is always valid UTF-8. None when every
// character is in the set. Runs in time linear in the text.
std::optional<std::string> first_outside_swift_x(std::string_view text);

}  // namespace quorvane::standard
