// The thread kept beside a composer: both jobs of each call done, at once,
// before it returns, call after call, and a job's exception handed back.

#include "frame/beside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/wait_until.h"

namespace drs {
namespace {

constexpr int kCalls = 300;  // enough hand-overs to meet a lost wake-up

TEST(BesideThread, RunsBothJobsOnceEachCallAndReturnsAfterBoth) {
  BesideThread beside;
  std::thread::id besideId;
  int besideRuns = 0;  // plain: run's return must publish the job's writes
  int hereRuns = 0;
  for (int call = 0; call < kCalls; ++call) {
    beside.run(
        [&] {
          besideId = std::this_thread::get_id();
          ++besideRuns;
        },
        [&] { ++hereRuns; });
    ASSERT_EQ(besideRuns, call + 1);
    ASSERT_EQ(hereRuns, call + 1);
  }
  EXPECT_NE(besideId, std::this_thread::get_id());
}

TEST(BesideThread, RunsTheJobsAtOnce) {
  BesideThread beside;
  std::atomic<bool> besideStarted = false;
  std::atomic<bool> hereDone = false;
  bool sawBeside = false;
  beside.run(
      [&] {
        besideStarted = true;
        // Waits for the caller's job: run in turn, this would never end.
        EXPECT_TRUE(testing::waitUntil([&] { return hereDone.load(); }));
      },
      [&] {
        sawBeside = testing::waitUntil([&] { return besideStarted.load(); });
        hereDone = true;
      });
  EXPECT_TRUE(sawBeside);
}

TEST(BesideThread, HandsBackEitherJobsExceptionAndServesOn) {
  BesideThread beside;
  int done = 0;
  EXPECT_THROW(
      beside.run([] { throw std::runtime_error("beside"); }, [&] { ++done; }),
      std::runtime_error);
  EXPECT_EQ(done, 1);  // the caller's job ran all the same
  EXPECT_THROW(
      beside.run([&] { ++done; }, [] { throw std::logic_error("here"); }),
      std::logic_error);
  EXPECT_EQ(done, 2);
  beside.run([&] { ++done; }, [&] { ++done; });
  EXPECT_EQ(done, 4);
}

TEST(BesideThread, MovedKeepsServingAndUnusedEndsAtOnce) {
  BesideThread first;
  int done = 0;
  first.run([&] { ++done; }, [] {});
  BesideThread second(std::move(first));
  second.run([&] { ++done; }, [] {});
  BesideThread third;
  third = std::move(second);
  third.run([&] { ++done; }, [] {});
  EXPECT_EQ(done, 3);
  const BesideThread unused;  // its end must not wait for a thread
}

}  // namespace
}  // namespace drs
