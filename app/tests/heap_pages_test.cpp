// The allocator's huge pages are asked for once, added to whatever tunables are set, and never
// against a choice already made there (0 refuses them).
#include "heap_pages.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane::app {
namespace {

TEST(HeapPages, AsksForHugePagesUnlessTheTunablesSayAlready) {
  struct Case {
    const char* current;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {nullptr, "glibc.malloc.hugetlb=1"},
      {"", "glibc.malloc.hugetlb=1"},
      {"glibc.malloc.top_pad=0", "glibc.malloc.top_pad=0:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.hugetlb=1", std::nullopt},
      {"glibc.malloc.hugetlb=0", std::nullopt},
      {"glibc.malloc.top_pad=0:glibc.malloc.hugetlb=2", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tunables_with_huge_pages(c.current), c.expected) << (c.current ? c.current : "(unset)");
  }
}

}  // namespace
}  // namespace quorvane::app
