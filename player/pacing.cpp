#include "player/pacing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/clock.h"

namespace drs {
namespace {

// cv::waitKeyEx(n) under Qt on X11 lasts about n + 2 ms; waking that much
// early keeps the picture on time, and the deadline absorbs the rest.
constexpr double kWaitOverrunMs = 2.0;
// Waits are whole milliseconds, rounded down: each may end up to that much
// earlier than planned.
constexpr double kWaitRoundingMs = 1.0;
constexpr double kLargestDelayMs = std::numeric_limits<std::int32_t>::max();
// A rate above 2000 frames per second rounds to no delay at all, which the
// speed keys cannot double: such a rate is a container's guess, not a video's.
constexpr double kShortestDelayMs = 1.0;

}  // namespace

std::int32_t frameDelayFromRate(double framesPerSecond) {
  // Half up, then the integer part: the rate is positive here, so this is
  // rounding to the nearest millisecond.
  // NOLINTNEXTLINE(bugprone-incorrect-roundings)
  return static_cast<std::int32_t>(kMsPerSecond / framesPerSecond + 0.5);
}

bool isUsableFrameRate(double framesPerSecond) {
  if (!std::isfinite(framesPerSecond) || !(framesPerSecond > 0.0)) return false;
  const double delayMs = kMsPerSecond / framesPerSecond + 0.5;
  return delayMs >= kShortestDelayMs && delayMs < kLargestDelayMs;
}

double choosePlaybackRate(double firstRate, double secondRate) {
  if (isUsableFrameRate(firstRate)) return firstRate;
  if (isUsableFrameRate(secondRate)) return secondRate;
  return kDefaultFramesPerSecond;
}

double framePeriodMs(double framesPerSecond, std::int32_t frameDelayMs,
                     std::int32_t baseDelayMs) {
  const double normalPeriodMs = kMsPerSecond / framesPerSecond;
  if (baseDelayMs <= 0) return normalPeriodMs;
  return normalPeriodMs * frameDelayMs / baseDelayMs;
}

double nextDeadline(double nowMs, double previousDeadlineMs, double periodMs) {
  double deadlineMs = previousDeadlineMs + periodMs;
  if (nowMs - deadlineMs > periodMs) deadlineMs = nowMs;
  // A deadline far ahead, as after a return to normal speed from a very
  // slow one, or a picture sought while one was on its way, starts anew.
  // One that merely woke early, as planned, stays a little more than a
  // period ahead: moving it closer then would play every such pass early,
  // and fast.
  if (deadlineMs - nowMs > periodMs + kWaitOverrunMs + kWaitRoundingMs)
    deadlineMs = nowMs + periodMs;
  return deadlineMs;
}

int waitMsUntil(double deadlineMs, double nowMs) {
  const double remainingMs =
      std::min(deadlineMs - nowMs - kWaitOverrunMs, kLargestDelayMs);
  return remainingMs < kMinWaitMs ? kMinWaitMs : static_cast<int>(remainingMs);
}

double ticksToMs(const Clock& clock, double ticks) {
  return ticks * kMsPerSecond / clock.ticksPerSecond;
}

namespace {

double nowMs(const PlayerState& state) {
  return ticksToMs(state.clock, state.clock.now());
}

}  // namespace

void planDeadline(PlayerState& state) {
  const double period =
      framePeriodMs(state.pacing.framesPerSecond, state.intent.frameDelayMs,
                    state.intent.baseDelayMs);
  state.pacing.deadlineMs =
      nextDeadline(nowMs(state), state.pacing.deadlineMs, period);
}

int timedWaitMs(const PlayerState& state) {
  return waitMsUntil(state.pacing.deadlineMs, nowMs(state));
}

}  // namespace drs
