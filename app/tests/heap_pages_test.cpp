// The allocator's huge pages are asked for once, added to whatever tunables are set, and never
// against a choice already made there (0 refuses them); the driver asks for them only when it
// can run host commands.
#include "heap_pages.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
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

#if defined(QUORVANE_ENGINE_PATH) && defined(__linux__) && defined(__GLIBC__)
// The environment the driver's program image was started with, once it has answered a first
// request (so it has started again, if it does, by then): a restart for huge pages leaves its
// mark there, whatever the program puts back afterwards.
std::string driver_start_environment(const char* data_dir) {
  int to_driver[2];
  int from_driver[2];
  if (pipe(to_driver) != 0 || pipe(from_driver) != 0) return "no pipes";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(to_driver[0], STDIN_FILENO);
    dup2(from_driver[1], STDOUT_FILENO);
    close(to_driver[1]);
    close(from_driver[0]);
    unsetenv("GLIBC_TUNABLES");
    if (data_dir == nullptr) {
      unsetenv("QUORVANE_DATA_DIR");
    } else {
      setenv("QUORVANE_DATA_DIR", data_dir, 1);
    }
    execl(QUORVANE_ENGINE_PATH, QUORVANE_ENGINE_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(to_driver[0]);
  close(from_driver[1]);
  const std::string request = "{\"app_info\": null}\n";
  std::string environment;
  if (write(to_driver[1], request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
    char c = 0;
    while (read(from_driver[0], &c, 1) == 1 && c != '\n') {
    }
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    environment.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  close(to_driver[1]);
  close(from_driver[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return environment;
}

TEST(HeapPages, DriverTakesTheWholeHeapInHugePagesOnlyForHostCommands) {
  const std::string restarted = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
  const std::string data_dir = ::testing::TempDir();
  EXPECT_NE(driver_start_environment(data_dir.c_str()).find(restarted), std::string::npos);
  const std::string engine_only = driver_start_environment(nullptr);
  ASSERT_FALSE(engine_only.empty()) << "the driver did not answer";
  EXPECT_EQ(engine_only.find(restarted), std::string::npos);
}
#endif

}  // namespace
}  // namespace quorvane::app
