#include "player/pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace drs {
namespace {

TEST(Pacing, FrameDelayIsTheRateInWholeMilliseconds) {
  EXPECT_EQ(frameDelayFromRate(25.0), 40);
  EXPECT_EQ(frameDelayFromRate(30.0), 33);
  EXPECT_EQ(frameDelayFromRate(60.0), 17);
  EXPECT_EQ(frameDelayFromRate(30000.0 / 1001.0), 33);
}

TEST(Pacing, UnusableFirstRateFallsBackToTheSecondThenToTwentyFive) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double first;
    double second;
    double chosen;
  };
  for (const Case& c :
       {Case{30.0, 60.0, 30.0}, Case{0.0, 60.0, 60.0}, Case{-5.0, 24.0, 24.0},
        Case{nan, 50.0, 50.0}, Case{inf, 0.0, 25.0}, Case{0.0, nan, 25.0},
        Case{1e-12, 0.0, 25.0}, Case{1.2e6, 30.0, 30.0},
        Case{2000.0, 0.0, 2000.0}, Case{2001.0, 0.0, 25.0}}) {
    EXPECT_EQ(choosePlaybackRate(c.first, c.second), c.chosen)
        << c.first << " " << c.second;
  }
}

TEST(Pacing, PeriodIsExactAndFollowsTheSpeedKeys) {
  const double ntsc = 30000.0 / 1001.0;
  EXPECT_DOUBLE_EQ(framePeriodMs(ntsc, 33, 33), 1001.0 / 30.0);
  EXPECT_DOUBLE_EQ(framePeriodMs(ntsc, 66, 33), 2002.0 / 30.0);
  EXPECT_DOUBLE_EQ(framePeriodMs(ntsc, 16, 33), 1001.0 / 30.0 * 16 / 33);
  EXPECT_DOUBLE_EQ(framePeriodMs(60.0, 0, 17), 0.0);
}

// The deadline a new picture gets, and the window's wait that ends there.
struct TimedWait {
  int waitMs;
  double deadlineMs;
};
TimedWait planTimedWait(double now, double previousDeadline, double period) {
  const double deadline = nextDeadline(now, previousDeadline, period);
  return {waitMsUntil(deadline, now), deadline};
}

// Passes as the real loop makes them: some work, then a wait that the
// window system overruns. Returns passes per second over ten seconds.
double simulatedRate(double fps, double workMs, double overrunMs) {
  constexpr double kSpanMs = 10000.0;
  const double period =
      framePeriodMs(fps, frameDelayFromRate(fps), frameDelayFromRate(fps));
  double now = 0.0;
  double deadline = 0.0;
  int passes = 0;
  while (now < kSpanMs) {
    now += workMs;
    const TimedWait wait = planTimedWait(now, deadline, period);
    deadline = wait.deadlineMs;
    now += wait.waitMs + overrunMs;
    ++passes;
  }
  return passes * 1000.0 / now;
}

// A pass whose picture is ready takes well under a millisecond beside its
// wait, and a wait that ends as soon as asked then leaves the deadline more
// than a period ahead; the rate must hold all the same.
TEST(Pacing, HoldsTheReportedRateWhateverTheWorkAndTheWaitOverrun) {
  for (double fps :
       {24000.0 / 1001.0, 25.0, 30000.0 / 1001.0, 30.0, 50.0, 60.0}) {
    for (double work : {0.2, 3.0}) {
      for (double overrun : {0.0, 0.5, 2.5, 5.0}) {
        const double rate = simulatedRate(fps, work, overrun);
        EXPECT_NEAR(rate / fps, 1.0, 0.002)
            << fps << " fps, work " << work << ", overrun " << overrun;
      }
    }
  }
}

TEST(Pacing, RestartsAfterAPauseWithTheMinimumWait) {
  const TimedWait wait = planTimedWait(5000.0, 100.0, 40.0);
  EXPECT_EQ(wait.waitMs, kMinWaitMs);
  EXPECT_DOUBLE_EQ(wait.deadlineMs, 5000.0);
  // and carries on from there at the full period
  EXPECT_EQ(planTimedWait(5001.0, wait.deadlineMs, 40.0).waitMs, 37);
}

TEST(Pacing, ASlightlyLatePassCatchesUpOneFrameOnly) {
  const TimedWait late = planTimedWait(150.0, 100.0, 40.0);  // due at 140
  EXPECT_EQ(late.waitMs, kMinWaitMs);
  EXPECT_DOUBLE_EQ(late.deadlineMs, 140.0);
}

TEST(Pacing, ZeroDelayAlwaysWaitsTheMinimum) {
  EXPECT_EQ(planTimedWait(10.0, 10.0, 0.0).waitMs, kMinWaitMs);
  EXPECT_EQ(planTimedWait(20.0, 10.0, 0.0).waitMs, kMinWaitMs);
}

TEST(Pacing, NoDeadlineStaysFarAheadAfterTheSpeedIsReset) {
  // A wait for a one-minute frame cut short by x: normal speed at once.
  const TimedWait wait = planTimedWait(1000.0, 60000.0, 40.0);
  EXPECT_DOUBLE_EQ(wait.deadlineMs, 1040.0);
  EXPECT_EQ(wait.waitMs, 38);
}

}  // namespace
}  // namespace drs
