// Unique file names within a run. Each stem keeps its own counter, so a long run of one name
// costs one lookup per name rather than a count from 1 every time.
#include "drafting/unique_names.hpp"

#include <fmt/format.h>

namespace quorvane::drafting {

std::string UniqueNames::take(std::string stem, std::string_view extension) {
  if (!taken_.contains(stem)) {
    taken_.insert(stem);
    return stem + std::string(extension);
  }
  // Counting on from the stem's own counter keeps a run of equal names linear; a candidate
  // that some other message already holds (x, x, then x_1) is passed over.
  std::uint64_t& next = next_suffix_.try_emplace(stem, 1).first->second;
  std::string candidate = fmt::format("{}_{}", stem, next);
  while (taken_.contains(candidate)) candidate = fmt::format("{}_{}", stem, ++next);
  ++next;
  taken_.insert(candidate);
  return candidate + std::string(extension);
}

}  // namespace quorvane::drafting
