// What every fuzz target shares: a check that stops the run with a readable reason (libFuzzer
// then keeps the input as a crash artifact), UTF-8 validation, and the checks that an answer is
// JSON the page can take and that an error is a sentence it can show.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quorvane::fuzz {

[[noreturn]] inline void fail(const char* file, int line, const char* condition,
                              std::string_view detail) {
  std::fprintf(stderr, "\n*** invariant broken at %s:%d: %s\n", file, line, condition);
  if (!detail.empty()) {
    std::fprintf(stderr, "*** %.*s\n", static_cast<int>(std::min<std::size_t>(detail.size(), 4000)),
                 detail.data());
  }
  std::abort();
}

#define QV_CHECK(condition, detail)                                                     \
  do {                                                                                  \
    if (!(condition)) ::quorvane::fuzz::fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (false)

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      code = b & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = (code << 6) | (c & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// An error the user reads: a non-empty sentence; valid UTF-8 whenever what it was made from was.
inline void check_error_text(std::string_view error, bool input_utf8) {
  QV_CHECK(!error.empty(), "empty error text");
  if (input_utf8) QV_CHECK(is_valid_utf8(error), std::string(error));
}

// An answer the page receives: it must serialise (nlohmann refuses invalid UTF-8 in strings)
// and read back as the same value.
inline std::string check_json_answer(const nlohmann::json& answer) {
  std::string text;
  try {
    text = answer.dump();
  } catch (const nlohmann::json::exception& error) {
    fail(__FILE__, __LINE__, "answer serialises", error.what());
  }
  const nlohmann::json back = nlohmann::json::parse(text, nullptr, false);
  QV_CHECK(!back.is_discarded(), text);
  QV_CHECK(back == answer, text);
  return text;
}

}  // namespace quorvane::fuzz
