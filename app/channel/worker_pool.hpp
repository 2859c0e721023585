// A fixed pool of worker threads for the shell's blocking work (engine and host commands), so
// that the main thread, which runs the window and the web view, never waits for a command.
// Jobs run in the order they were queued, several at once; the pool drains its queue and joins
// its threads when it is destroyed, so a save that was started is finished before the process
// ends.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane::app {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // Queues a job. A job must not throw; the shell's jobs catch everything at their top.
  void submit(std::function<void()> job);

  // The thread count the shell uses: the machine's cores, at least 2 and at most 8.
  static std::size_t default_thread_count();

 private:
  void run_worker();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quorvane::app
