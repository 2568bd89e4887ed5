#pragma once
// How long each timed wait lasts. The arithmetic is pure, with the time
// passed in, so it is tested without sleeping; waitForKey applies it.

#include <cstdint>

#include "player/state.h"

namespace drs {

constexpr double kDefaultFramesPerSecond = 25.0;  // when neither video says
constexpr int kMinWaitMs = 1;  // a wait of 0 would wait without limit

// Whole milliseconds per frame, to the nearest millisecond.
std::int32_t frameDelayFromRate(double framesPerSecond);
// A rate is usable when it is finite and its frame delay, rounded to whole
// milliseconds, is at least one and fits.
bool isUsableFrameRate(double framesPerSecond);
// The first video's rate, else the second's, else the default.
double choosePlaybackRate(double firstRate, double secondRate);

// The exact time between passes at the current speed: the speed keys change
// frameDelayMs in whole milliseconds, the rate itself is not rounded.
double framePeriodMs(double framesPerSecond, std::int32_t frameDelayMs,
                     std::int32_t baseDelayMs);

struct TimedWait {
  int waitMs;
  double deadlineMs;
};
// Plans the wait that ends at the next deadline. The deadline restarts from
// now when playback is more than a period behind (after a pause or a slow
// pass), so it never races to catch up.
TimedWait planTimedWait(double nowMs, double previousDeadlineMs,
                        double periodMs);

double ticksToMs(const Clock& clock, double ticks);

// Waits for a key: without limit when paused, until the deadline when
// playing. Returns the key code, -1 when none came.
int waitForKey(PlayerState& state);

}  // namespace drs
