// The shell's command table: the three commands the page may send, `engine`, `host` and
// `app_info`. It decides nothing about the work itself: it reads `cmd` and `args` (with the
// channel's own error texts), hands the work to a worker thread and wraps the engine's or host's
// JSON value or error text in the page's envelope. Its paths of their own are the page's engine
// and host requests recognised by their framing and handed to a worker as text, so that a request
// carrying a whole workspace is never parsed on the thread that received it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app_state.hpp"
#include "worker_pool.hpp"

namespace quorvane::app {

// One answer to the page: on success the JSON text of the value, on failure the error text
// itself (the page's call is rejected with that plain text).
struct ShellAnswer {
  bool ok = false;
  std::string text;
};

// The answer as the page and the driver receive it: {"ok": VALUE} or {"error": "TEXT"}. The
// value's JSON text goes in as it is, so large integers reach the page intact.
std::string envelope_text(const ShellAnswer& answer);
// The same, taking the value's text over: an answer of megabytes is not copied into its envelope.
std::string envelope_text(ShellAnswer&& answer);

// Receives the answer; called on a worker thread for `engine` and `host`, at once on the
// calling thread for `app_info` and for argument errors.
using Respond = std::function<void(ShellAnswer)>;

// Serves `host`, `app_info` and `engine` (checked in that order, whole name, case-sensitive)
// and answers true; any other name answers false without calling `respond`, and the caller
// declines it with declined_command_text.
bool handle_invoke(const AppState& state, std::string_view command, const nlohmann::json& payload,
                   WorkerPool& pool, const Respond& respond);

std::string declined_command_text(std::string_view command);

// The app_info answer: {dataDir, outputDir, version}.
nlohmann::json app_info_value(const AppState& state);

// The bodies of `engine` and `host` as they run on a worker; never throw.
ShellAnswer engine_command(const std::string& cmd, const nlohmann::json& args);
// `engine` from the arguments' JSON text: on success the answer's text is appended to `out` and
// the answer's `text` is left empty; on an error the answer carries it. None, with `out`
// unchanged, when the request must be parsed and answered by engine_command.
std::optional<ShellAnswer> engine_command_text(std::string_view cmd, std::string_view args_text,
                                               std::string& out);
// A loadWorkspace under a label leaves the loaded workspace's parts to be built once its answer
// has gone: the worker that sent it builds them (api::loaded_parts_work).
ShellAnswer host_command(const AppState& state, const std::string& cmd, const nlohmann::json& args);

// Reads the workspace on `pool` ahead of the page's first loadWorkspace, which then answers with
// what was read (see WorkspacePreload). Called once, when the state is set up, before any request
// is dispatched: the read is the first job queued, so a load that waits for it never waits for a
// job behind its own.
void start_workspace_preload(const AppState& state, WorkerPool& pool);

// A parsed request that turned out not to be the page's engine request after all; the caller
// dispatches it as it dispatches any parsed request, on its own thread.
using Redispatch = std::function<void(std::string command, nlohmann::json payload)>;

// The page's engine request, {"command":"engine","payload":{"cmd":"NAME","args":ARGS}} as its
// bridge writes it (or with members in either order and white space between tokens), handed to
// a worker without being parsed on the calling thread (a live preview sends the whole
// workspace, tens of megabytes):
// the worker answers it from its text, or, when the text way declines, parses it and answers as
// handle_invoke would, with the same texts. `message` moves into the job when it takes the
// request. False, with nothing called and `message` untouched, for a request of any other shape.
bool handle_engine_request_text(std::string& message, WorkerPool& pool, const Respond& respond,
                                Redispatch redispatch);

// The page's host request in the shape its bridge writes, {"command":"host","payload":{...}},
// handed to a worker unparsed and parsed there: the automatic save sends the whole workspace,
// and parsing it on the calling thread (the window's) would hold up every answer waiting to be
// delivered there. The worker answers as handle_invoke would, with the same texts; a request
// that parses as anything but `host` goes back through `redispatch`. False, with nothing called
// and `message` untouched, for a request of any other shape.
bool handle_host_request_text(const AppState& state, std::string& message, WorkerPool& pool,
                              const Respond& respond, Redispatch redispatch);

}  // namespace quorvane::app
