// Finding a request's command name and the text of its arguments without reading the arguments.
// A request may carry a whole workspace, so the driver and the window both take its framing
// apart from its two ends and leave the arguments' text to the command's own reader.
#pragma once

#include <optional>
#include <string_view>

namespace quorvane::app {

struct CommandText {
  std::string_view name;  // letters only, so that its text is its value
  std::string_view args;  // the text left between the members
};

// The two members of {"NAME_KEY": "NAME", "ARGS_KEY": ARGS}, in either order and with white
// space around any token, found without walking ARGS: what is left in the middle is taken for
// ARGS, which its reader must then read as exactly one value. So the text is one well-formed
// object of these two members exactly when ARGS reads; any other shape answers none. The keys
// are plain (no escapes) and given without their quotes.
std::optional<CommandText> scan_command_text(std::string_view text, std::string_view name_key,
                                             std::string_view args_key);

}  // namespace quorvane::app
