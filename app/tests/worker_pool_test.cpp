#include "worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;

// Jobs queued before the pool finishes all run, on every worker, before finish answers.
TEST(WorkerPool, FinishingRunsEveryQueuedJob) {
  std::atomic<int> ran = 0;
  WorkerPool pool(3);
  for (int i = 0; i < 200; ++i) pool.submit([&ran] { ++ran; });
  EXPECT_TRUE(pool.finish(60s));
  EXPECT_EQ(ran.load(), 200);
  pool.submit([&ran] { ++ran; });  // too late: dropped, not run after the pool has gone
  EXPECT_EQ(ran.load(), 200);
}

// A job that throws, whatever it throws, ends neither its worker nor the queue: with one worker,
// every job after it still runs, in the order queued, and the pool's end (its destructor, which
// finishes it) still drains the queue.
TEST(WorkerPool, AThrowingJobLeavesItsWorkerAndTheQueue) {
  std::vector<int> ran;
  {
    WorkerPool pool(1);
    for (int i = 0; i < 12; ++i) {
      pool.submit([&ran, i] {
        ran.push_back(i);
        if (i % 4 == 1) throw std::runtime_error("job failed");
        if (i % 4 == 2) throw i;
      });
    }
  }
  std::vector<int> all(12);
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(ran, all);
}

// A job that never ends (a write the system holds) does not hold the pool: finish gives up after
// its patience and says so, the other jobs having run, and the job may end later on its own.
TEST(WorkerPool, AStuckJobDoesNotHoldTheFinish) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto ran = std::make_shared<std::atomic<int>>(0);
  auto finished = std::async(std::launch::async, [&] {
    WorkerPool pool(2);
    for (int i = 0; i < 10; ++i) pool.submit([ran] { ++*ran; });
    pool.submit([released] { released.wait(); });
    return pool.finish(200ms);
  });
  // A pool that waited for the stuck job would never answer: the test fails here instead.
  const bool answered = finished.wait_for(60s) == std::future_status::ready;
  release->set_value();
  ASSERT_TRUE(answered) << "finish waited for the stuck job";
  EXPECT_FALSE(finished.get());
  EXPECT_EQ(ran->load(), 10);
}

}  // namespace
}  // namespace quorvane::app
