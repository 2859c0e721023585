// A guard for tests that hand a FIFO to code that must never block on it: should the code block
// after all, the guard opens the FIFO's other end after a generous while, so the test fails on a
// wrong answer instead of hanging.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

namespace quorvane::test_support {

class FifoHangGuard {
 public:
  explicit FifoHangGuard(std::filesystem::path fifo)
      : thread_([fifo = std::move(fifo)](std::stop_token stop) {
          std::mutex mutex;
          std::condition_variable_any wake;
          std::unique_lock lock(mutex);
          if (wake.wait_for(lock, stop, std::chrono::seconds(30), [] { return false; })) return;
          if (stop.stop_requested()) return;
          const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
        }) {}

 private:
  std::jthread thread_;
};

}  // namespace quorvane::test_support
