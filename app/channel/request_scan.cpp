// Tokens are eaten from the front and from the back; white space is JSON's four bytes.
#include "request_scan.hpp"

namespace quorvane::app {
namespace {

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

bool is_name_byte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void trim_front(std::string_view& text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
}

void trim_back(std::string_view& text) {
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
}

// Eats `token` after optional white space at the front of `text`.
bool eat_front(std::string_view& text, std::string_view token) {
  trim_front(text);
  if (!text.starts_with(token)) return false;
  text.remove_prefix(token.size());
  return true;
}

// Eats `token` before optional white space at the back of `text`.
bool eat_back(std::string_view& text, std::string_view token) {
  trim_back(text);
  if (!text.ends_with(token)) return false;
  text.remove_suffix(token.size());
  return true;
}

// A quoted key, then its colon.
bool eat_key_front(std::string_view& text, std::string_view key) {
  // Matches the key byte for byte with no escape handling. White space is allowed before the
  // opening quote and before the colon, but not inside the quotes.
  return eat_front(text, "\"") && text.starts_with(key) &&
         text.substr(key.size()).starts_with('"') && (text.remove_prefix(key.size() + 1), true) &&
         eat_front(text, ":");
}

// A colon, then the quoted key before it.
bool eat_key_back(std::string_view& text, std::string_view key) {
  // The same tokens, taken from the back in reverse order: colon, closing quote, key, opening
  // quote.
  return eat_back(text, ":") && eat_back(text, "\"") && text.ends_with(key) &&
         text.substr(0, text.size() - key.size()).ends_with('"') &&
         (text.remove_suffix(key.size() + 1), true);
}

bool eat_name_front(std::string_view& text, std::string_view& name) {
  if (!eat_front(text, "\"")) return false;
  std::size_t end = 0;
  while (end < text.size() && is_name_byte(text[end])) ++end;
  // The name must be one or more ASCII letters closed by a quote; checking the end first keeps
  // text[end] within the view.
  if (end == 0 || end == text.size() || text[end] != '"') return false;
  name = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

bool eat_name_back(std::string_view& text, std::string_view& name) {
  if (!eat_back(text, "\"")) return false;
  std::size_t start = text.size();
  while (start > 0 && is_name_byte(text[start - 1])) --start;
  // start == 0 is tested before text[start - 1] is read; the suffix removed is the name and its
  // opening quote.
  if (start == text.size() || start == 0 || text[start - 1] != '"') return false;
  name = text.substr(start);
  text.remove_suffix(text.size() - start + 1);
  return true;
}

}  // namespace

std::optional<CommandText> scan_command_text(std::string_view text, std::string_view name_key,
                                             std::string_view args_key) {
  CommandText out;
  std::string_view rest = text;
  // The outer braces are stripped first, and what lies between them is tried in two layouts.
  if (!eat_front(rest, "{") || !eat_back(rest, "}")) return std::nullopt;
  std::string_view front = rest;
  // Name first: with the keys "name" and "args", {"name":"open","args":[1]} leaves args as "[1]",
  // the rest of the text, which is not checked here.
  if (eat_key_front(front, name_key) && eat_name_front(front, out.name) && eat_front(front, ",") &&
      eat_key_front(front, args_key)) {
    out.args = front;
    return out;
  }
  std::string_view back = rest;
  // Args first, name last: the args key is taken from the front, then the name, its key and the
  // comma from the back, and args is what remains between them.
  if (eat_key_front(back, args_key) && eat_name_back(back, out.name) &&
      eat_key_back(back, name_key) && eat_back(back, ",")) {
    out.args = back;
    return out;
  }
  return std::nullopt;
}

}  // namespace quorvane::app
