// A fixed pool of worker threads for the shell's blocking work (engine and host commands), so
// that the main thread, which runs the window and the web view, never waits for a command.
// Jobs run in the order they were queued, several at once. When the pool is finished it lets
// the workers drain its queue, so that a save that was started reaches the disk before the
// process ends, but it waits for them only so long: a worker held by the system (a file system
// that stopped answering) must not keep a closed window's process alive, holding its data folder
// from the next start.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace quorvane::app {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Finishes the pool (see finish) with kFinishPatience, unless that was done already.
  ~WorkerPool();

  // How long the destructor waits for queued and running jobs.
  static constexpr std::chrono::milliseconds kFinishPatience{10000};

  // Queues a job. A job answers its own failures (the shell's jobs catch at their top); what one
  // throws all the same is caught by its worker, which goes on with the next job. Jobs queued once
  // the pool is finishing are dropped.
  void submit(std::function<void()> job);

  // Takes no more jobs and waits up to `patience` until the workers have run every queued job
  // and ended. True when they have; false when some are still at a job: those are left to run
  // on their own, touching nothing of the pool's that goes with it, and the caller is to end the
  // process without waiting for them (std::_Exit: exit would destroy what they may still use).
  bool finish(std::chrono::milliseconds patience);

  // The thread count the shell uses: the machine's cores, at least 2 and at most 8.
  static std::size_t default_thread_count();

 private:
  struct Shared;
  static void run_worker(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> threads_;
  bool finished_ = false;
};

}  // namespace quorvane::app
