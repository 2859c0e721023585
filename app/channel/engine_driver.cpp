// Each line is answered on its own: a bad line gives an error answer and the next line is read.
// An engine request is first tried straight from its text: the line's two members are found at
// its ends, the command reads its arguments from their text and writes its answer into the
// envelope. Anything that scan or the command cannot vouch for goes the value way: the line is
// parsed into a tree and answered from it, which gives every error text.
#include "engine_driver.hpp"

#include <cctype>
#include <exception>
#include <optional>
#include <utility>

#include "api/commands.hpp"
#include "bounded_json.hpp"
#include "shell_commands.hpp"

namespace quorvane::app {
namespace {

std::string error_line(std::string_view text) {
  return envelope_text({false, std::string(text)});
}

std::string answer_request(const nlohmann::json& request,
                           const std::expected<AppFolders, std::string>& folders) {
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
  return envelope_text(
      host_command({folders->data_dir, folders->output_dir}, host->get<std::string>(), args));
}

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Eats `token` after optional white space at the front of `text`.
bool eat_front(std::string_view& text, std::string_view token) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  if (!text.starts_with(token)) return false;
  text.remove_prefix(token.size());
  return true;
}

// Eats `token` before optional white space at the back of `text`.
bool eat_back(std::string_view& text, std::string_view token) {
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (!text.ends_with(token)) return false;
  text.remove_suffix(token.size());
  return true;
}

// A command name as a plain string: letters only, so its text is its value.
bool eat_name_back(std::string_view& text, std::string_view& name) {
  if (!eat_back(text, "\"")) return false;
  std::size_t start = text.size();
  while (start > 0 && std::isalpha(static_cast<unsigned char>(text[start - 1])) != 0) --start;
  if (start == text.size() || start == 0 || text[start - 1] != '"') return false;
  name = text.substr(start);
  text.remove_suffix(text.size() - start + 1);
  return true;
}

bool eat_name_front(std::string_view& text, std::string_view& name) {
  if (!eat_front(text, "\"")) return false;
  std::size_t end = 0;
  while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])) != 0) ++end;
  if (end == 0 || end == text.size() || text[end] != '"') return false;
  name = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

// The two members of {"engine": NAME, "args": ARGS}, in either order, found without walking
// ARGS: the line is taken apart from both ends, and what is left in the middle is ARGS, which
// its reader must then read as exactly one value. So the line is one well-formed object of
// these two members exactly when the command takes ARGS; any other shape answers none.
struct EngineLine {
  std::string_view name;
  std::string_view args;
};

std::optional<EngineLine> engine_line(std::string_view line) {
  EngineLine out;
  std::string_view rest = line;
  if (!eat_front(rest, "{") || !eat_back(rest, "}")) return std::nullopt;
  std::string_view front = rest;
  if (eat_front(front, "\"engine\"") && eat_front(front, ":") && eat_name_front(front, out.name) &&
      eat_front(front, ",") && eat_front(front, "\"args\"") && eat_front(front, ":")) {
    out.args = front;
    return out;
  }
  std::string_view back = rest;
  if (eat_front(back, "\"args\"") && eat_front(back, ":") && eat_name_back(back, out.name) &&
      eat_back(back, ":") && eat_back(back, "\"engine\"") && eat_back(back, ",")) {
    out.args = back;
    return out;
  }
  return std::nullopt;
}

// {"engine": NAME, "args": {...}} answered from its text into `answer`, or false (`answer` then
// holds nothing of it).
bool answer_engine_text(std::string_view line, std::string& answer) {
  if (line.size() > kMaxRequestBytes) return false;
  const auto request = engine_line(line);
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
  if (answer_engine_text(line, answer)) return;
  answer.assign(answer_driver_line_from_value(line, folders));
}

std::string answer_driver_line_from_value(std::string_view line,
                                          const std::expected<AppFolders, std::string>& folders) {
  auto request = parse_bounded_json(line);
  if (!request) return error_line(request.error());
  try {
    return answer_request(*request, folders);
  } catch (const std::exception& error) {
    return error_line(error.what());
  }
}

}  // namespace quorvane::app
