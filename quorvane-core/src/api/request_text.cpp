// The member scan delimits values by brackets and quotes only and leaves the grammar of each
// value to its reader; plain_json_text checks, in one pass over the whole text that steps over
// strings, what those readers do not (UTF-8 everywhere, numbers the tree's parser converts the
// same way).
#include "api/request_text.hpp"

#include <cstring>

#include "support/memory.hpp"
#include "support/text.hpp"

namespace quorvane::api {

namespace {

constexpr std::size_t kMaxNumberText = 300;

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Past the closing quote of the string whose body starts at `at`; npos when it is not closed.
std::size_t string_end(std::string_view text, std::size_t at) {
  const std::size_t start = at;
  for (;;) {
    const void* found = std::memchr(text.data() + at, '"', text.size() - at);
    if (found == nullptr) return std::string_view::npos;
    const auto quote = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    // The quote closes the string unless an odd run of backslashes stands before it.
    std::size_t backslashes = 0;
    while (quote - backslashes > start && text[quote - backslashes - 1] == '\\') ++backslashes;
    at = quote + 1;
    if (backslashes % 2 == 0) return at;
  }
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  bool eat(char c) {
    if (at_end() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  std::size_t pos() const { return pos_; }

  // After the opening quote: past the closing quote. `plain` refuses escapes.
  bool string(bool plain) {
    const std::size_t start = pos_;
    const std::size_t end = string_end(text_, start);
    if (end == std::string_view::npos) return false;
    pos_ = end;
    const std::string_view body = text_.substr(start, pos_ - 1 - start);
    return !plain || body.find('\\') == std::string_view::npos;
  }

  // Past one value, delimited by brackets and strings; the scalars up to the next delimiter.
  bool value() {
    std::size_t depth = 0;
    for (;;) {
      if (at_end()) return false;
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        if (!string(false)) return false;
      } else if (c == '[' || c == '{') {
        ++depth;
        ++pos_;
      } else if (c == ']' || c == '}') {
        if (depth == 0) return false;
        --depth;
        ++pos_;
      } else if (c == ',' || is_space(c) || c == ':') {
        if (depth == 0) return false;
        ++pos_;
      } else {
        if (!scalar()) return false;
      }
      if (depth == 0) return true;
    }
  }

 private:
  // A literal or number, up to the next delimiter.
  bool scalar() {
    const std::size_t start = pos_;
    while (!at_end()) {
      const char c = text_[pos_];
      if (c == ',' || c == ']' || c == '}' || c == ':' || c == '"' || is_space(c)) break;
      if (c == '[' || c == '{') break;
      ++pos_;
    }
    return pos_ > start;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<TextMember>> scan_object_members(std::string_view text,
                                                           bool check_values) {
  if (check_values && !plain_json_text(text)) return std::nullopt;
  Scanner in(text);
  std::vector<TextMember> members;
  in.skip_space();
  if (!in.eat('{')) return std::nullopt;
  in.skip_space();
  if (!in.eat('}')) {
    for (;;) {
      in.skip_space();
      if (!in.eat('"')) return std::nullopt;
      const std::size_t key_start = in.pos();
      if (!in.string(true)) return std::nullopt;
      const std::string_view key = text.substr(key_start, in.pos() - 1 - key_start);
      in.skip_space();
      if (!in.eat(':')) return std::nullopt;
      in.skip_space();
      const std::size_t value_start = in.pos();
      if (!in.value()) return std::nullopt;
      members.push_back({key, text.substr(value_start, in.pos() - value_start)});
      in.skip_space();
      if (in.eat(',')) continue;
      if (in.eat('}')) break;
      return std::nullopt;
    }
  }
  in.skip_space();
  if (!in.at_end()) return std::nullopt;
  // A key given twice keeps its later value in the tree; this reader does not guess.
  for (std::size_t i = 0; i < members.size(); ++i) {
    for (std::size_t j = i + 1; j < members.size(); ++j) {
      if (members[i].key == members[j].key) return std::nullopt;
    }
  }
  return members;
}

namespace {

bool is_number_byte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

bool plain_json_text(std::string_view text) {
  if (!support::is_valid_utf8(text)) return false;
  // Strings are stepped over whole, so nothing they hold is taken for a number. Outside them, a
  // number that holds an exponent, or is long enough that its magnitude could pass a double's
  // range, sends the request the value way. In a text that is not JSON the strings may be found
  // wrongly; the readers refuse that text anyway.
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      i = string_end(text, i + 1);
      // An unclosed string is the readers' to refuse.
      if (i == std::string_view::npos) break;
    } else if ((c >= '0' && c <= '9') || c == '-') {
      const std::size_t start = i;
      bool exponent = false;
      for (; i < text.size() && is_number_byte(text[i]); ++i) {
        exponent = exponent || text[i] == 'e' || text[i] == 'E';
      }
      if (exponent || i - start >= kMaxNumberText) return false;
    } else {
      ++i;
    }
  }
  return true;
}

bool read_string_text(std::string_view text, std::string& out) {
  // White space may surround the string; a value that is not a plain string is left to the
  // reader, as is any \u escape (surrogate pairs and their faults are its business): the
  // decoding below starts over there when it meets one, which few texts hold.
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
    return read_value_text(text, out);
  }
  const std::string_view body = text.substr(1, text.size() - 2);
  out.clear();
  support::reserve_text(out, body.size());
  // Decoded in place, as no escape is shorter than what it stands for; a call per escape (a
  // message has one for each CR and LF) would cost more than the copying.
  enum class Outcome { Decoded, Refused, HexEscape } outcome = Outcome::Decoded;
  out.resize_and_overwrite(body.size(), [&](char* data, std::size_t) {
    char* at = data;
    std::size_t i = 0;
    for (;;) {
      const std::size_t stop = support::json_copy_plain(body, i, false, at);
      at += stop - i;
      i = stop;
      if (i == body.size()) break;
      const auto c = static_cast<unsigned char>(body[i]);
      if (c != '\\' || ++i == body.size()) {
        outcome = Outcome::Refused;
        return std::size_t{0};
      }
      char decoded = 0;
      switch (body[i]) {
        case '"': decoded = '"'; break;
        case '\\': decoded = '\\'; break;
        case '/': decoded = '/'; break;
        case 'b': decoded = '\b'; break;
        case 'f': decoded = '\f'; break;
        case 'n': decoded = '\n'; break;
        case 'r': decoded = '\r'; break;
        case 't': decoded = '\t'; break;
        case 'u':
          outcome = Outcome::HexEscape;
          return std::size_t{0};
        default:
          outcome = Outcome::Refused;
          return std::size_t{0};
      }
      *at++ = decoded;
      ++i;
    }
    return static_cast<std::size_t>(at - data);
  });
  if (outcome == Outcome::HexEscape) return read_value_text(text, out);
  return outcome == Outcome::Decoded;
}

bool well_formed_value_text(std::string_view text) {
  workspace::JsonTextReader in(text);
  return in.skip_value() && in.end();
}

std::optional<TextArguments> TextArguments::scan(std::string_view text) {
  auto members = scan_object_members(text, true);
  if (!members) return std::nullopt;
  return TextArguments(std::move(*members));
}

std::optional<std::string_view> TextArguments::take(std::string_view key) {
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (members_[i].key != key) continue;
    taken_[i] = true;
    if (members_[i].value == "null") return std::nullopt;
    return members_[i].value;
  }
  return std::nullopt;
}

bool TextArguments::rest_well_formed() const {
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (!taken_[i] && !well_formed_value_text(members_[i].value)) return false;
  }
  return true;
}

}  // namespace quorvane::api
