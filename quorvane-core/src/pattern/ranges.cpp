/*
 * Set algebra over sorted, disjoint code point ranges. canonical sorts, merges ranges that overlap
 * or touch, and cuts out the surrogates; the other operations expect canonical input. Union
 * re-canonicalises a concatenation, and negation walks the gaps up to an alphabet's last value.
 * Difference and symmetric difference are built from intersection and negation.
 */
#include "pattern/ranges.hpp"

#include <algorithm>
#include <utility>

namespace quorvane::pattern {

// Sorted, merged, and without surrogates (no Unicode scalar value lies in D800..DFFF).
Ranges canonical(Ranges r) {
  std::ranges::sort(r, [](const auto& a, const auto& b) { return a.first < b.first; });
  Ranges merged;
  for (const auto& x : r) {
    // Ranges that merely touch merge too: a-c and d-f become the one range a-f.
    if (!merged.empty() && x.first <= merged.back().last + 1) {
      merged.back().last = std::max(merged.back().last, x.last);
    } else {
      merged.push_back(x);
    }
  }
  Ranges out;
  for (const auto& x : merged) {
    if (x.last < 0xD800 || x.first > 0xDFFF) {
      out.push_back(x);
      continue;
    }
    if (x.first < 0xD800) out.push_back({x.first, 0xD7FF});
    if (x.last > 0xDFFF) out.push_back({0xE000, x.last});
  }
  return out;
}

Ranges union_of(Ranges a, const Ranges& b) {
  a.insert(a.end(), b.begin(), b.end());
  return canonical(std::move(a));
}

Ranges negate(const Ranges& a, char32_t max) {
  Ranges out;
  char32_t next = 0;
  for (const auto& x : a) {
    // Each gap before a range is emitted; e.g. {0x30-0x39} with max 0xFF gives 0-0x2F and, after
    // the loop, 0x3A-0xFF.
    if (x.first > next) out.push_back({next, x.first - 1});
    next = x.last + 1;
  }
  if (a.empty() || a.back().last < max) out.push_back({next, max});
  return canonical(std::move(out));
}

Ranges intersect(const Ranges& a, const Ranges& b) {
  Ranges out;
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t lo = std::max(a[i].first, b[j].first);
    const char32_t hi = std::min(a[i].last, b[j].last);
    if (lo <= hi) out.push_back({lo, hi});
    // Whichever range ends first cannot overlap anything later in the other list.
    if (a[i].last < b[j].last) ++i;
    else ++j;
  }
  return out;
}

Ranges difference(const Ranges& a, const Ranges& b, char32_t max) {
  return intersect(a, negate(b, max));
}

Ranges symmetric_difference(const Ranges& a, const Ranges& b, char32_t max) {
  return difference(union_of(a, b), intersect(a, b), max);
}

}  // namespace quorvane::pattern
