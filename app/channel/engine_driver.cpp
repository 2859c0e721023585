// Each line is answered on its own: a bad line gives an error answer and the next line is read.
// An engine request is first tried straight from its text: the line's two members are found at
// its ends (scan_command_text), the command reads its arguments from their text and writes its answer into the
// envelope. Anything that scan or the command cannot vouch for goes the value way: the line is
// parsed into a tree and answered from it, which gives every error text.
#include "engine_driver.hpp"

#include <exception>
#include <optional>
#include <utility>

#include "api/commands.hpp"
#include "bounded_json.hpp"
#include "request_scan.hpp"
#include "shell_commands.hpp"

namespace quorvane::app {
namespace {

std::string error_line(std::string_view text) {
  return envelope_text({false, std::string(text)});
}

std::string answer_request(const nlohmann::json& request,
                           const std::expected<AppFolders, std::string>& folders,
                           const std::shared_ptr<api::WorkspaceSaves>& saves) {
  if (!request.is_object()) {
    return error_line("a request is an object with \"engine\", \"host\" or \"app_info\"");
  }
  auto engine = request.find("engine");
  auto host = request.find("host");
  const bool wants_info = request.contains("app_info");
  if ((engine != request.end()) + (host != request.end()) + wants_info != 1) {
    return error_line("a request names exactly one of \"engine\", \"host\" and \"app_info\"");
  }
  const nlohmann::json args = request.contains("args") ? request["args"] : nlohmann::json();
  if (wants_info) {
    if (!folders) return error_line(folders.error());
    auto text = write_json_text(app_info_value({folders->data_dir, folders->output_dir}));
    return text ? envelope_text({true, std::move(*text)}) : error_line(text.error());
  }
  if (engine != request.end()) {
    if (!engine->is_string()) return error_line("\"engine\" names the command as a string");
    return envelope_text(engine_command(engine->get<std::string>(), args));
  }
  if (!host->is_string()) return error_line("\"host\" names the command as a string");
  if (!folders) return error_line(folders.error());
  return envelope_text(host_command({folders->data_dir, folders->output_dir, saves},
                                    host->get<std::string>(), args));
}

// {"engine": NAME, "args": {...}} answered from its text into `answer`, or false (`answer` then
// holds nothing of it).
bool answer_engine_text(std::string_view line, std::string& answer) {
  if (line.size() > kMaxRequestBytes) return false;
  const auto request = scan_command_text(line, "engine", "args");
  if (!request) return false;
  static constexpr std::string_view kOpen = "{\"ok\":";
  answer.assign(kOpen);
  auto outcome = engine_command_text(request->name, request->args, answer);
  if (!outcome) {
    answer.clear();
    return false;
  }
  if (!outcome->ok) {
    answer.assign(envelope_text(*outcome));
    return true;
  }
  answer += '}';
  return true;
}

}  // namespace

std::string answer_driver_line(std::string_view line,
                               const std::expected<AppFolders, std::string>& folders) {
  std::string answer;
  answer_driver_line(line, folders, answer);
  return answer;
}

void answer_driver_line(std::string_view line,
                        const std::expected<AppFolders, std::string>& folders,
                        std::string& answer) {
  answer_driver_line(line, folders, std::make_shared<api::WorkspaceSaves>(), answer);
}

void answer_driver_line(std::string_view line,
                        const std::expected<AppFolders, std::string>& folders,
                        const std::shared_ptr<api::WorkspaceSaves>& saves, std::string& answer) {
  if (answer_engine_text(line, answer)) return;
  answer.assign(answer_driver_line_from_value(line, folders, saves));
}

std::string answer_driver_line_from_value(std::string_view line,
                                          const std::expected<AppFolders, std::string>& folders) {
  return answer_driver_line_from_value(line, folders, std::make_shared<api::WorkspaceSaves>());
}

std::string answer_driver_line_from_value(std::string_view line,
                                          const std::expected<AppFolders, std::string>& folders,
                                          const std::shared_ptr<api::WorkspaceSaves>& saves) {
  auto request = parse_bounded_json(line);
  if (!request) return error_line(request.error());
  try {
    return answer_request(*request, folders, saves);
  } catch (const std::exception& error) {
    return error_line(error.what());
  }
}

}  // namespace quorvane::app
