// Peak live heap of a piece of work, for the benchmarks that report memory. Linking
// common/heap_peak.cpp into a benchmark replaces operator new and delete for that program; they
// count live bytes only while a measurement runs, so timed loops pay one relaxed load per
// allocation.
#pragma once

#include <cstdint>
#include <functional>

namespace quorvane::bench {

// Runs `work` once and answers the most heap bytes that were live at one time during it
// (allocations made before the call and still live are not counted).
std::int64_t peak_heap_bytes(const std::function<void()>& work);

}  // namespace quorvane::bench
