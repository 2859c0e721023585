// The bound on the text one engine command may produce. Limits that hold one by one (statement
// lines, characters per pattern sample, messages per batch) multiply, so a request of a few
// kilobytes could otherwise ask for gigabytes and minutes of work. The bound is that of a
// request: an answer the page could not send back is not worth producing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvane::support {

inline constexpr std::uint64_t kMaxAnswerBytes = std::uint64_t{256} << 20;

// "the answer would be larger than 268435456 bytes": the error of a command whose answer passed
// its bound, after the command's name.
std::string answer_too_large_text(std::uint64_t limit = kMaxAnswerBytes);

// Counts the text a command produces while producing it. Passing the limit is recorded, never
// thrown: whatever produces text in a loop asks the budget whether to go on, and the command
// that owns the budget reads it once its work has stopped.
class OutputBudget {
 public:
  explicit OutputBudget(std::uint64_t limit = kMaxAnswerBytes) : limit_(limit) {}
  // Adds `bytes` to the count; false once more than the limit has been charged in all, and from
  // then on whatever is charged.
  bool charge(std::uint64_t bytes) {
    used_ += bytes;
    if (used_ > limit_) exceeded_ = true;
    return !exceeded_;
  }
  // Records at once that `times` texts of at least `least_bytes` each cannot fit in what is left,
  // so that work the budget would stop anyway, only much later, is never started; false then.
  bool foresee(std::uint64_t least_bytes, std::uint64_t times) {
    if (times != 0 && least_bytes > (limit_ - std::min(used_, limit_)) / times) exceeded_ = true;
    return !exceeded_;
  }
  bool exceeded() const { return exceeded_; }
  std::uint64_t limit() const { return limit_; }
  std::uint64_t used() const { return used_; }
  // The text of the error of a command whose budget this is, once exceeded.
  std::string error_text() const { return answer_too_large_text(limit_); }

 private:
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
  bool exceeded_ = false;
};

// The length of the value's compact JSON text (as nlohmann's dump writes it, UTF-8 kept as it
// stands), counted without writing it; the count stops early once it passes `limit`, so the
// answer is then only known to be above the limit.
std::uint64_t json_text_size(const nlohmann::json& value, std::uint64_t limit);

}  // namespace quorvane::support
