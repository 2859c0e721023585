// The member scan delimits values by brackets and quotes only and leaves the grammar of each
// value to its reader; plain_json_text checks, in one pass over the whole text, what those
// readers do not (UTF-8 everywhere, numbers the tree's parser converts the same way).
#include "api/request_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "api/wire.hpp"

namespace quorvane::api {

namespace {

constexpr std::size_t kMaxNumberText = 300;

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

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
    for (;;) {
      const char* found =
          static_cast<const char*>(std::memchr(text_.data() + pos_, '"', text_.size() - pos_));
      if (found == nullptr) return false;
      const std::size_t quote = static_cast<std::size_t>(found - text_.data());
      // The quote closes the string unless an odd run of backslashes stands before it.
      std::size_t backslashes = 0;
      while (quote - backslashes > start && text_[quote - backslashes - 1] == '\\') ++backslashes;
      pos_ = quote + 1;
      if (backslashes % 2 == 0) break;
    }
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

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// The high bit of each byte of `word` that lies in [first, first + count), count at most 0x80.
std::uint64_t byte_range_mask(std::uint64_t word, unsigned char first, unsigned count) {
  const std::uint64_t low = kOnes * 0x7F;
  const std::uint64_t base = kOnes * first;
  // word - base byte by byte, with no borrow between bytes.
  const std::uint64_t diff = ((word | kHighs) - base) ^ ((word ^ ~base) & kHighs);
  return ~(((diff & low) + kOnes * (0x80 - count)) | diff) & kHighs;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether the "e" or "E" at `at` stands between a digit (or point) and a digit or sign, and not
// among the four hex digits of a \u escape.
bool looks_like_exponent(std::string_view text, std::size_t at) {
  const char c = text[at];
  if ((c != 'e' && c != 'E') || at == 0 || at + 1 >= text.size()) return false;
  const char before = text[at - 1];
  const char after = text[at + 1];
  if (!(is_digit(before) || before == '.') || !(is_digit(after) || after == '+' || after == '-')) {
    return false;
  }
  for (std::size_t back = 1; back <= 4 && back <= at; ++back) {
    const char d = text[at - back];
    if (d == 'u' && at - back > 0 && text[at - back - 1] == '\\') return false;
    if (!is_hex(d)) break;
  }
  return true;
}

}  // namespace

bool plain_json_text(std::string_view text) {
  if (!is_utf8(text)) return false;
  // Without following strings: an exponent looks like a digit or point, "e" or "E", then a digit
  // or sign, and a number too large for a double has more than 300 digits in a row; the same
  // bytes inside a string only send that request the value way, which answers it as well.
  constexpr std::size_t kDigitWords = kMaxNumberText / 8 - 2;
  std::size_t digit_words = 0;
  std::uint64_t carried = 0;  // the last byte of the previous word was a digit or point
  const char* data = text.data();
  for (std::size_t i = 0; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    const std::uint64_t digits = byte_range_mask(word, '0', 10);
    if (digits == kHighs) {
      if (++digit_words >= kDigitWords) return false;
      carried = kHighs;
      continue;
    }
    digit_words = 0;
    const std::uint64_t before = digits | byte_range_mask(word, '.', 1);
    const std::uint64_t letters = byte_range_mask(word, 'e', 1) | byte_range_mask(word, 'E', 1);
    // Little-endian: the byte before another sits eight bits below it.
    const std::uint64_t candidates = letters & ((before << 8) | (carried >> 56));
    carried = before;
    if (candidates == 0) continue;
    for (std::size_t k = i; k < i + 8; ++k) {
      if (looks_like_exponent(text, k)) return false;
    }
  }
  for (std::size_t k = text.size() - text.size() % 8; k < text.size(); ++k) {
    if (looks_like_exponent(text, k)) return false;
  }
  return true;
}

bool read_string_text(std::string_view text, std::string& out) {
  // White space may surround the string; a value that is not a plain string is left to the
  // reader, as is any \u escape (surrogate pairs and their faults are its business).
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (text.size() < 2 || text.front() != '"' || text.back() != '"' ||
      text.find("\\u") != std::string_view::npos) {
    return read_value_text(text, out);
  }
  const std::string_view body = text.substr(1, text.size() - 2);
  out.clear();
  reserve_text(out, body.size());
  std::size_t run = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (c < 0x20 || c == '"') return false;
    if (c != '\\') continue;
    out.append(body.data() + run, i - run);
    if (++i == body.size()) return false;
    switch (body[i]) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:
        return false;
    }
    run = i + 1;
  }
  out.append(body.data() + run, body.size() - run);
  return true;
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

bool TextArguments::copy_into(std::string_view key, nlohmann::json& args) {
  const auto value = take(key);
  if (!value) return true;
  workspace::JsonTextReader in(*value);
  auto parsed = in.parse_value();
  if (!parsed || !in.end()) return false;
  args[std::string(key)] = std::move(*parsed);
  return true;
}

bool TextArguments::rest_well_formed() const {
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (!taken_[i] && !well_formed_value_text(members_[i].value)) return false;
  }
  return true;
}

}  // namespace quorvane::api
