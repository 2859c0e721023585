/*
 * Global operator new and delete are replaced with malloc and free versions that, only while
 * peak_heap_bytes runs its work, add each block's usable size to a live-byte counter on allocation
 * and subtract it on release. A peak counter rises whenever the live count passes it. The array
 * and sized forms all route through the two plain operators.
 */
#include "heap_peak.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_tracking{false};
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

void note_allocation(void* p) {
  if (!g_tracking.load(std::memory_order_relaxed) || p == nullptr) return;
  // Usable size can exceed the requested size, so the counts reflect what malloc actually
  // reserved.
  const auto size = static_cast<std::int64_t>(malloc_usable_size(p));
  const auto live = g_live.fetch_add(size) + size;
  std::int64_t peak = g_peak.load();
  // Retries only while this live count still beats the peak another thread may have raised
  // meanwhile.
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}

void note_release(void* p) {
  if (!g_tracking.load(std::memory_order_relaxed) || p == nullptr) return;
  g_live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
}

}  // namespace

std::int64_t quorvane::bench::peak_heap_bytes(const std::function<void()>& work) {
  // Counters reset before tracking starts, so each measurement begins from zero.
  g_live = 0;
  g_peak = 0;
  g_tracking = true;
  work();
  g_tracking = false;
  return g_peak.load();
}

// The replacements below pair malloc with free themselves; GCC cannot see that through them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  // A zero-byte request still gets a distinct non-null block.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  note_allocation(p);
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  note_release(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
