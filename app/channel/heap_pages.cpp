#include "heap_pages.hpp"

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

namespace {

// What GLIBC_TUNABLES was before the restart: "=VALUE", or "" when it was not set.
constexpr const char* kBefore = "QUORVANE_TUNABLES_BEFORE";

}  // namespace

void exec_with_huge_pages(const char* program, char** argv) {
#if defined(__linux__) && defined(__GLIBC__)
  const char* current = std::getenv("GLIBC_TUNABLES");
  const auto tunables = tunables_with_huge_pages(current);
  if (!tunables || program == nullptr || argv == nullptr || argv[0] == nullptr) return;
  const std::string before = current == nullptr ? std::string() : std::string("=") + current;
  if (setenv(kBefore, before.c_str(), 1) != 0) return;
  if (setenv("GLIBC_TUNABLES", tunables->c_str(), 1) == 0) execv(program, argv);
  // Not started: the environment is put back.
  if (current == nullptr) {
    unsetenv("GLIBC_TUNABLES");
  } else {
    setenv("GLIBC_TUNABLES", before.c_str() + 1, 1);
  }
  unsetenv(kBefore);
#else
  (void)program;
  (void)argv;
#endif
}

void restart_with_huge_pages(char** argv) {
#if defined(__linux__) && defined(__GLIBC__)
  if (const char* before = std::getenv(kBefore)) {
    // Started again: the allocator has read its tunables, and the programs this one starts (the
    // web view's processes, a file manager) get the environment as it was.
    if (before[0] == '=') {
      setenv("GLIBC_TUNABLES", before + 1, 1);
    } else {
      unsetenv("GLIBC_TUNABLES");
    }
    unsetenv(kBefore);
    return;
  }
  exec_with_huge_pages("/proc/self/exe", argv);
#else
  (void)argv;
#endif
}

void share_main_heap() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace quorvane::app
