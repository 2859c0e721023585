// Both requests to the system are hints: where they are missing or refused, the pages are
// faulted in as they are written, as they would be anyway.
#include "support/memory.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorvane::support {

void prepare_memory(char* begin, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
  constexpr std::uintptr_t kPage = 4096;
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  // Below this a few faults cost less than the calls.
  if (size < (std::size_t{1} << 16)) return;
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t end = start + size;
  // Only whole pages inside the range: the pages at its ends may hold someone else's bytes.
  const std::uintptr_t first_huge = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last_huge = end & ~(kHuge - 1);
  if (last_huge > first_huge) {
    (void)madvise(reinterpret_cast<void*>(first_huge), last_huge - first_huge, MADV_HUGEPAGE);
  }
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = end & ~(kPage - 1);
  if (last > first)
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)size;
#endif
}

void reserve_text(std::string& text, std::size_t size) {
  text.reserve(text.size() + size);
  // The capacity may exceed what was asked for; only what will be written is faulted in.
  prepare_memory(text.data() + text.size(), size);
}

}  // namespace quorvane::support
