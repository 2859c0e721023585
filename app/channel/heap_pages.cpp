#include "heap_pages.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace quorvane::app {

std::optional<std::string> tunables_with_huge_pages(const char* current) {
  constexpr std::string_view kTunable = "glibc.malloc.hugetlb";
  const std::string_view given = current == nullptr ? std::string_view() : current;
  // Tunables are NAME=VALUE pairs joined by colons.
  for (std::size_t at = 0; at <= given.size();) {
    const std::size_t end = std::min(given.find(':', at), given.size());
    if (given.substr(at, end - at).starts_with(std::string(kTunable) + "=")) return std::nullopt;
    at = end + 1;
  }
  std::string tunables(given);
  if (!tunables.empty()) tunables += ':';
  tunables += kTunable;
  tunables += "=1";
  return tunables;
}

void restart_with_huge_pages(char** argv) {
#if defined(__linux__) && defined(__GLIBC__)
  const auto tunables = tunables_with_huge_pages(std::getenv("GLIBC_TUNABLES"));
  if (!tunables || argv == nullptr || argv[0] == nullptr) return;
  if (setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not started again: the allocator keeps its ordinary pages.
#else
  (void)argv;
#endif
}

}  // namespace quorvane::app
