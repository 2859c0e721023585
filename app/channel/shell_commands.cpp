// Argument reading follows the channel's own texts ("command {} missing required key {}",
// "invalid args `{}` for command `{}`: {}"), so the page sees the same messages whatever the
// command. Work runs on the pool; a worker that meets an exception answers with its text.
#include "shell_commands.hpp"

#include <fmt/format.h>

#include <exception>
#include <expected>
#include <utility>

#include "api/commands.hpp"
#include "api/host_commands.hpp"
#include "api/shell.hpp"
#include "api/workspace_saves.hpp"
#include "bounded_json.hpp"
#include "request_scan.hpp"

namespace quorvane::app {
namespace {

struct WorkArguments {
  std::string cmd;
  nlohmann::json args;
};

std::expected<WorkArguments, std::string> read_work_arguments(std::string_view command,
                                                              const nlohmann::json& payload) {
  const bool is_object = payload.is_object();
  auto cmd = is_object ? payload.find("cmd") : payload.end();
  if (!is_object || cmd == payload.end()) {
    return std::unexpected(fmt::format("command {} missing required key cmd", command));
  }
  if (!cmd->is_string()) {
    return std::unexpected(fmt::format("invalid args `cmd` for command `{}`: invalid type: {}, "
                                       "expected a string",
                                       command, api::describe_value(*cmd)));
  }
  auto args = payload.find("args");
  if (args == payload.end()) {
    return std::unexpected(fmt::format("command {} missing required key args", command));
  }
  return WorkArguments{cmd->get<std::string>(), *args};
}

ShellAnswer answer_of(std::expected<nlohmann::json, std::string> result) {
  if (!result) return {false, std::move(result.error())};
  auto text = write_json_text(*result);
  if (!text) return {false, std::move(text.error())};
  return {true, std::move(*text)};
}

template <class Work>
ShellAnswer guarded(Work&& work) {
  try {
    return work();
  } catch (const std::exception& error) {
    return {false, fmt::format("the worker stopped: {}", error.what())};
  } catch (...) {
    return {false, std::string("the worker stopped: unknown failure")};
  }
}

}  // namespace

ShellAnswer engine_command(const std::string& cmd, const nlohmann::json& args) {
  return guarded([&] { return answer_of(api::call_command(cmd, args)); });
}

std::optional<ShellAnswer> engine_command_text(std::string_view cmd, std::string_view args_text,
                                               std::string& out) {
  const std::size_t start = out.size();
  try {
    auto outcome = api::try_call_command_text(cmd, args_text, out);
    if (!outcome) return std::nullopt;
    if (!*outcome) return ShellAnswer{false, std::move(outcome->error())};
    return ShellAnswer{true, {}};
  } catch (...) {
    // Only running out of memory can escape; the value path then answers as it always has.
    out.resize(start);
    return std::nullopt;
  }
}

namespace {

// The page's engine request, {"command":"engine","payload":{"cmd":NAME,"args":ARGS}}: NAME and
// the text of ARGS.
std::optional<CommandText> engine_request(std::string_view request) {
  if (request.size() > kMaxRequestBytes) return std::nullopt;
  const auto outer = scan_command_text(request, "command", "payload");
  if (!outer || outer->name != "engine") return std::nullopt;
  return scan_command_text(outer->args, "cmd", "args");
}

// A request that names its command, parsed, as the calling thread would have read it.
struct ParsedRequest {
  std::string command;
  nlohmann::json payload;
};

std::expected<ParsedRequest, std::string> read_request(std::string_view text) {
  auto parsed = parse_bounded_json(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  const auto command = parsed->is_object() ? parsed->find("command") : parsed->end();
  if (!parsed->is_object() || command == parsed->end() || !command->is_string()) {
    return std::unexpected(std::string("a request names its command"));
  }
  const auto payload = parsed->find("payload");
  return ParsedRequest{command->get<std::string>(),
                       payload == parsed->end() ? nlohmann::json::object() : std::move(*payload)};
}

// What the calling thread would have answered for the parsed request, here on the worker: a
// request for `command` is answered here by `run`; any other (only a request whose keys repeat
// can get past the framing as something else) goes back to the caller.
template <class Run>
void answer_parsed(std::string_view text, std::string_view command, const Run& run,
                   const Respond& respond, const Redispatch& redispatch) {
  try {
    auto request = read_request(text);
    if (!request) {
      respond({false, std::move(request.error())});
      return;
    }
    if (request->command != command) {
      redispatch(std::move(request->command), std::move(request->payload));
      return;
    }
    auto arguments = read_work_arguments(command, request->payload);
    if (!arguments) {
      respond({false, std::move(arguments.error())});
      return;
    }
    respond(run(arguments->cmd, arguments->args));
  } catch (const std::exception& error) {
    respond({false, error.what()});
  }
}

// The work a host command's answer leaves to its worker once it has gone: the parts of a
// workspace loaded under a label.
void finish_after_answer(const AppState& state) {
  if (auto work = api::loaded_parts_work(state.saves)) work();
}

}  // namespace

bool handle_engine_request_text(std::string& message, WorkerPool& pool, const Respond& respond,
                                Redispatch redispatch) {
  if (!engine_request(message)) return false;
  pool.submit([message = std::move(message), respond, redispatch = std::move(redispatch)] {
    const std::string_view text(message);
    const auto request = engine_request(text);
    std::string out;
    if (auto answer = engine_command_text(request->name, request->args, out)) {
      respond(answer->ok ? ShellAnswer{true, std::move(out)} : std::move(*answer));
      return;
    }
    answer_parsed(text, "engine", engine_command, respond, redispatch);
  });
  return true;
}

bool handle_host_request_text(const AppState& state, std::string& message, WorkerPool& pool,
                              const Respond& respond, Redispatch redispatch) {
  if (message.size() > kMaxRequestBytes) return false;
  const auto outer = scan_command_text(message, "command", "payload");
  if (!outer || outer->name != "host") return false;
  pool.submit([state, message = std::move(message), respond, redispatch = std::move(redispatch)] {
    answer_parsed(
        message, "host",
        [&state](const std::string& cmd, const nlohmann::json& args) {
          return host_command(state, cmd, args);
        },
        respond, redispatch);
    finish_after_answer(state);
  });
  return true;
}

namespace {

ShellAnswer run_host_command(const AppState& state, api::WorkspaceSaves& saves,
                             const std::string& cmd, const nlohmann::json& args) {
  return guarded([&] {
    std::string out;
    if (auto answered =
            api::call_host_command_text(state.data_dir, state.output_dir, saves, cmd, args, out)) {
      if (!*answered) return ShellAnswer{false, std::move(answered->error())};
      return ShellAnswer{true, std::move(out)};
    }
    return answer_of(api::call_host_command(state.data_dir, state.output_dir, saves, cmd, args));
  });
}

// The label under which the read ahead holds what it read, until a load takes it.
constexpr char kPreloadLabel[] = "preload";

// The warning of a load's answer text. The writer puts "warning" between "path" and
// "workspace", and a quote within the path stands escaped, so a null warning is found as text
// without parsing what may be a large workspace; an answer with a warning holds the sample.
std::optional<std::string> load_warning(const std::string& answer) {
  if (answer.find(R"(,"warning":null,"workspace":)") != std::string::npos) return std::nullopt;
  auto parsed = parse_bounded_json(answer);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto warning = parsed->find("warning");
  if (warning == parsed->end() || !warning->is_string()) return std::nullopt;
  return warning->get<std::string>();
}

// A load's answer with an earlier warning put before its own.
ShellAnswer with_earlier_warning(ShellAnswer answer, const std::string& earlier) {
  if (!answer.ok) return answer;
  auto parsed = parse_bounded_json(answer.text);
  if (!parsed || !parsed->is_object()) return answer;
  nlohmann::json& warning = (*parsed)["warning"];
  warning = warning.is_string() ? earlier + " " + warning.get<std::string>() : earlier;
  return answer_of(std::move(*parsed));
}

// The page's first loadWorkspace, answered with the read ahead. While workspace.json is still
// the file the read left, the read's answer stands and its load is held for the window's saves
// as the page's own load would hold it; otherwise the page's own load answers, with the read's
// warning (of a damaged file it moved aside) before its own. None when there is no read ahead
// to take, and for a label the command refuses: the read ahead then waits for a later load.
std::optional<ShellAnswer> load_from_preload(const AppState& state, const nlohmann::json& args) {
  const auto label = api::load_workspace_label(args);
  if (!label) return std::nullopt;
  auto taken = state.preload->take();
  if (!taken) return std::nullopt;
  Preloaded& read = taken->read;
  if (!taken->current) {
    ShellAnswer answer = run_host_command(state, *state.saves, "loadWorkspace", args);
    return read.warning ? with_earlier_warning(std::move(answer), *read.warning) : answer;
  }
  state.saves->hold_handed_load(*label, std::move(read.load));
  return ShellAnswer{true, std::move(read.text)};
}

}  // namespace

ShellAnswer host_command(const AppState& state, const std::string& cmd,
                         const nlohmann::json& args) {
  if (cmd == "loadWorkspace") {
    if (auto answer = load_from_preload(state, args)) return std::move(*answer);
  }
  return run_host_command(state, *state.saves, cmd, args);
}

void start_workspace_preload(const AppState& state, WorkerPool& pool) {
  state.preload->begin(state.data_dir / api::kWorkspaceFileName);
  pool.submit([state] {
    state.preload->run([&state]() -> std::optional<Preloaded> {
      // Held apart from the saves: the window's own saves know nothing of it until it is taken.
      api::WorkspaceSaves held;
      ShellAnswer answer =
          run_host_command(state, held, "loadWorkspace", {{"label", kPreloadLabel}});
      if (!answer.ok) return std::nullopt;
      std::optional<std::string> warning = load_warning(answer.text);
      return Preloaded{std::move(answer.text), std::move(warning), held.hand_over_load()};
    });
  });
}

nlohmann::json app_info_value(const AppState& state) {
  nlohmann::json answer = nlohmann::json::object();
  // Paths that are not valid UTF-8 must not stop app_info: their bytes are shown replaced.
  auto as_text = [](const std::filesystem::path& path) {
    return nlohmann::json(path.native())
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  answer["dataDir"] = nlohmann::json::parse(as_text(state.data_dir));
  answer["outputDir"] = nlohmann::json::parse(as_text(state.output_dir));
  answer["version"] = std::string(kVersion);
  return answer;
}

std::string envelope_text(const ShellAnswer& answer) {
  if (answer.ok) return "{\"ok\":" + answer.text + "}";
  // An error text that is not UTF-8 still makes a valid envelope, its bad bytes replaced.
  return "{\"error\":" +
         nlohmann::json(answer.text)
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "}";
}

std::string envelope_text(ShellAnswer&& answer) {
  if (!answer.ok) return envelope_text(answer);
  answer.text.insert(0, "{\"ok\":");
  answer.text += '}';
  return std::move(answer.text);
}

std::string declined_command_text(std::string_view command) {
  return fmt::format("Command {} not found", command);
}

bool handle_invoke(const AppState& state, std::string_view command, const nlohmann::json& payload,
                   WorkerPool& pool, const Respond& respond) {
  if (command == "host") {
    auto arguments = read_work_arguments(command, payload);
    if (!arguments) {
      respond({false, std::move(arguments.error())});
      return true;
    }
    pool.submit([state, arguments = std::move(*arguments), respond] {
      respond(host_command(state, arguments.cmd, arguments.args));
      finish_after_answer(state);
    });
    return true;
  }
  if (command == "app_info") {
    respond(answer_of(app_info_value(state)));
    return true;
  }
  if (command == "engine") {
    auto arguments = read_work_arguments(command, payload);
    if (!arguments) {
      respond({false, std::move(arguments.error())});
      return true;
    }
    pool.submit([arguments = std::move(*arguments), respond] {
      respond(engine_command(arguments.cmd, arguments.args));
    });
    return true;
  }
  return false;
}

}  // namespace quorvane::app
