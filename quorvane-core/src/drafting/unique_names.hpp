// File names handed out within one run (a batch, a generation run), so that no two messages of
// the run are written to the same file. A name already taken gets "_" and a number; a name not
// yet taken stays exactly as it is. The names themselves are kept once, by the run (in its
// answer): this set keeps only their indices there, a few bytes per message, and reads a name
// back through `stem_of`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace quorvane::drafting {

// `StemOf` answers the stem (the name without any extension) of the run's name at an index, as a
// std::string_view; it must go on answering for every index added.
template <class StemOf>
class UniqueNames {
 public:
  explicit UniqueNames(StemOf stem_of) : stem_of_(std::move(stem_of)) {}

  // `stem` when no name of the run is that; otherwise `stem`, "_" and the stem's own counter,
  // raised until the result is free. Each stem counts on from its own counter, so a long run of
  // one name stays linear; a candidate that some other name already is (x, x, then x_1) is
  // passed over. The answer is not taken until the run adds it.
  std::string free_name(std::string stem) {
    if (!contains(stem)) return stem;
    auto counter = next_suffix_.find(stem);
    if (counter == next_suffix_.end()) counter = next_suffix_.try_emplace(stem, 1).first;
    std::uint64_t& next = counter->second;
    std::string candidate = fmt::format("{}_{}", stem, next);
    while (contains(candidate)) candidate = fmt::format("{}_{}", stem, ++next);
    ++next;
    return candidate;
  }

  // Takes the run's name at `index`, which free_name gave.
  void add(std::size_t index) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    slots_[slot_of(stem_of_(index))] = static_cast<std::uint32_t>(index) + 1;
    ++size_;
  }

 private:
  static constexpr std::uint32_t kFree = 0;

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };

  bool contains(std::string_view stem) const {
    return !slots_.empty() && slots_[slot_of(stem)] != kFree;
  }

  // The slot that holds `stem`, or the free slot where it would go (open addressing with linear
  // probing, at most half the slots in use).
  std::size_t slot_of(std::string_view stem) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = std::hash<std::string_view>{}(stem) & mask;
    while (slots_[slot] != kFree && std::string_view(stem_of_(slots_[slot] - 1)) != stem) {
      slot = (slot + 1) & mask;
    }
    return slot;
  }

  void grow() {
    std::vector<std::uint32_t> old = std::exchange(slots_, {});
    slots_.assign(std::max<std::size_t>(16, old.size() * 2), kFree);
    for (const std::uint32_t taken : old) {
      if (taken != kFree) slots_[slot_of(stem_of_(taken - 1))] = taken;
    }
  }

  StemOf stem_of_;
  // Index + 1, or kFree; four bytes are enough, as no run holds 2^32 messages in memory.
  std::vector<std::uint32_t> slots_;
  std::size_t size_ = 0;
  std::unordered_map<std::string, std::uint64_t, Hash, std::equal_to<>> next_suffix_;
};

}  // namespace quorvane::drafting
