/*
 * Checks a worker that runs one job at a time on a thread of its own: start hands over a job, and
 * wait blocks until it ends and returns its result or rethrows what it threw.
 */
#include "player/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

namespace drs {
namespace {

TEST(Worker, RunsEveryJobOnTheSameThreadAndGivesItsResult) {
  Worker worker;
  EXPECT_FALSE(worker.wait()) << "nothing was started";
  std::set<std::thread::id> threads;
  for (int job = 0; job < 4; ++job) {
    // The set needs no lock, as this thread reads it only after the last wait.
    worker.start([&threads, job] {
      threads.insert(std::this_thread::get_id());
      return job % 2 == 1;
    });
    // However quickly the job ends, the worker counts as busy until wait has collected the result.
    EXPECT_TRUE(worker.busy());
    EXPECT_EQ(worker.wait(), job % 2 == 1);
    EXPECT_FALSE(worker.busy());
  }
  EXPECT_EQ(threads.size(), 1U);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0U);
}

TEST(Worker, HandsBackWhatAJobThrewAndGoesOn) {
  Worker worker;
  worker.start([]() -> bool { throw std::runtime_error("read failed"); });
  EXPECT_THROW(worker.wait(), std::runtime_error);
  worker.start([] { return true; });
  EXPECT_TRUE(worker.wait());
}

TEST(Worker, FinishesTheJobUnderWayWhenStartedAgainMovedOrDestroyed) {
  std::atomic<int> finished{0};
  const auto slowJob = [&finished] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ++finished;
    return true;
  };
  {
    Worker worker;
    worker.start(slowJob);
    worker.start(slowJob);
    // Exactly 1, since the second job sleeps before it counts.
    EXPECT_EQ(finished, 1) << "a new job waits for the one before";
    Worker moved(std::move(worker));
    EXPECT_FALSE(worker.busy());  // NOLINT: a moved-from worker has no job
    EXPECT_TRUE(moved.busy());
  }
  // The counter is declared outside the block because the jobs refer to it until the worker is
  // destroyed.
  EXPECT_EQ(finished, 2) << "destroying the worker let its job end";
}

}  // namespace
}  // namespace drs
