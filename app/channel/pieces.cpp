/*
 * Assembles a request sent in pieces: pieces must come in index order from 0, and the text stays
 * within kMaxRequestBytes. The first failure becomes a refusal, which is reported when the last
 * piece arrives.
 */
#include "pieces.hpp"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "bounded_json.hpp"

namespace quorvane::app {
namespace {

// Numbers and indexes arrive as script numbers: whole, not negative, and exact in a double.
std::optional<std::uint64_t> whole_number(double value) {
  // Above 2^53 a double skips whole numbers; NaN, negatives and fractions such as 1.5 are refused
  // too.
  constexpr double kExact = 9007199254740992.0;  // 2^53
  if (!std::isfinite(value) || value < 0 || value > kExact || std::trunc(value) != value) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(value);
}

}  // namespace

std::expected<std::optional<std::string>, std::string> RequestPieces::add(double number,
                                                                         double index,
                                                                         std::string_view text,
                                                                         bool last) {
  const auto key = whole_number(number);
  const auto place = whole_number(index);
  if (!key || !place) return std::unexpected("a piece of a request is not numbered");
  if (*place == 0) requests_.erase(*key);
  const auto found = requests_.try_emplace(*key).first;
  Request& request = found->second;
  if (request.refusal.empty()) {
    if (*place != request.next) {
      request.refusal = "a piece of the request is missing";
    } else if (text.size() > kMaxRequestBytes - request.text.size()) {
      request.refusal = fmt::format("the request is larger than {} bytes", kMaxRequestBytes);
    } else {
      request.text.append(text);
      ++request.next;
    }
    // The refused entry stays, holding no text, so later pieces are ignored until the last one
    // reports the reason.
    if (!request.refusal.empty()) std::string().swap(request.text);
  }
  if (!last) return std::optional<std::string>{};
  Request done = std::move(request);
  requests_.erase(found);
  if (!done.refusal.empty()) return std::unexpected(std::move(done.refusal));
  return std::optional<std::string>{std::move(done.text)};
}

}  // namespace quorvane::app
