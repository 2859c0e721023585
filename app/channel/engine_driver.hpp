// The command-line driver's protocol: one JSON request per input line, one JSON answer per
// output line. {"engine": NAME, "args": ARGS} runs an engine command, {"host": NAME, "args": ARGS}
// a host command with the driver's folders, and {"app_info": null} answers what the shell's
// app_info would for those folders. Answers are {"ok": VALUE} or {"error": "TEXT"}.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "api/workspace_saves.hpp"
#include "folders.hpp"

namespace quorvane::app {

// `folders` is the driver's folder rule applied once at start; its error is the answer of every
// request that needs the folders (host and app_info).
std::string answer_driver_line(std::string_view line,
                               const std::expected<AppFolders, std::string>& folders);

// The same answer written into `answer` (its old content replaced), whose room a caller keeps
// from one line to the next: a large answer then reuses memory that is already mapped. `saves`
// is what the session keeps between saves of the workspace; without it nothing is kept.
void answer_driver_line(std::string_view line,
                        const std::expected<AppFolders, std::string>& folders, std::string& answer);
void answer_driver_line(std::string_view line,
                        const std::expected<AppFolders, std::string>& folders,
                        const std::shared_ptr<api::WorkspaceSaves>& saves, std::string& answer);

// The same answer, always from the line parsed into a value: what answer_driver_line falls back
// to, and what its answers must equal byte for byte.
std::string answer_driver_line_from_value(std::string_view line,
                                          const std::expected<AppFolders, std::string>& folders);
std::string answer_driver_line_from_value(std::string_view line,
                                          const std::expected<AppFolders, std::string>& folders,
                                          const std::shared_ptr<api::WorkspaceSaves>& saves);

}  // namespace quorvane::app
