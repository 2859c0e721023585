// The bound on the text one engine command may produce. Limits that hold one by one (statement
// lines, characters per pattern sample, messages per batch) multiply, so a request of a few
// kilobytes could otherwise ask for gigabytes and minutes of work. The bound is that of a
// request: an answer the page could not send back is not worth producing.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvane::support {

inline constexpr std::uint64_t kMaxAnswerBytes = std::uint64_t{256} << 20;

// Thrown where the text produced passes the bound. Rendering has no failure of its own, so this
// unwinds it from deep inside to the command's door, which turns it into the command's error.
class AnswerTooLarge : public std::exception {
 public:
  explicit AnswerTooLarge(std::uint64_t limit);
  // "the answer would be larger than 268435456 bytes"
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// Counts the text a command produces while producing it.
class OutputBudget {
 public:
  explicit OutputBudget(std::uint64_t limit = kMaxAnswerBytes) : limit_(limit) {}
  // Throws AnswerTooLarge once more than the limit has been charged in all.
  void charge(std::uint64_t bytes) {
    used_ += bytes;
    if (used_ > limit_) throw AnswerTooLarge(limit_);
  }
  std::uint64_t limit() const { return limit_; }
  std::uint64_t used() const { return used_; }

 private:
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
};

// The length of the value's compact JSON text (as nlohmann's dump writes it, UTF-8 kept as it
// stands), counted without writing it; the count stops early once it passes `limit`, so the
// answer is then only known to be above the limit.
std::uint64_t json_text_size(const nlohmann::json& value, std::uint64_t limit);

}  // namespace quorvane::support
