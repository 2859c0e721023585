// The worker pool: one queue under one lock; workers sleep on a condition variable. What the
// workers use lives in a block they share with the pool, so that one left running after the pool
// has gone touches nothing that went with it.
#include "worker_pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace quorvane::app {
namespace {

// A job that throws must end neither its worker (an exception leaving a thread ends the process)
// nor the queue behind it. The pool cannot answer the request the job served, since a job is
// all it knows of it: the shell's jobs answer their own failures, and one thrown past that
// leaves its request unanswered, with this line for whoever reads the program's output.
void run_caught(const std::function<void()>& job) noexcept {
  try {
    job();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quorvane: a worker's job failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "quorvane: a worker's job failed\n");
  }
}

}  // namespace

struct WorkerPool::Shared {
  std::mutex mutex;
  std::condition_variable wake;   // a job was queued, or the pool is finishing
  std::condition_variable ended;  // a worker has ended
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  std::size_t running = 0;  // workers that have not ended
};

WorkerPool::WorkerPool(std::size_t threads) : shared_(std::make_shared<Shared>()) {
  const std::size_t count = std::max<std::size_t>(threads, 1);
  threads_.reserve(count);
  shared_->running = count;
  for (std::size_t i = 0; i < count; ++i) {
    threads_.emplace_back([shared = shared_] { run_worker(shared); });
  }
}

WorkerPool::~WorkerPool() {
  if (!finished_) (void)finish(kFinishPatience);
}

void WorkerPool::submit(std::function<void()> job) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->jobs.push_back(std::move(job));
  }
  shared_->wake.notify_one();
}

bool WorkerPool::finish(std::chrono::milliseconds patience) {
  if (finished_) return true;
  finished_ = true;
  bool all_ended;
  {
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->wake.notify_all();
    all_ended = shared_->ended.wait_for(lock, patience, [&] { return shared_->running == 0; });
  }
  for (std::thread& thread : threads_) {
    // Every worker has left its loop once all have ended; otherwise none may be joined without
    // knowing it will return.
    if (all_ended) {
      thread.join();
    } else {
      thread.detach();
    }
  }
  return all_ended;
}

std::size_t WorkerPool::default_thread_count() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}

void WorkerPool::run_worker(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
      // Drain before stopping: a queued save must still reach the disk.
      if (shared->jobs.empty()) {
        --shared->running;
        shared->ended.notify_all();
        return;
      }
      job = std::move(shared->jobs.front());
      shared->jobs.pop_front();
    }
    run_caught(job);
  }
}

}  // namespace quorvane::app
