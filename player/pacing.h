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

// The deadline one period after the last. It restarts from now when
// playback is more than a period behind (after a pause or a slow pass), so
// it never races to catch up.
double nextDeadline(double nowMs, double previousDeadlineMs, double periodMs);
// The window's wait that ends at the deadline: never shorter than
// kMinWaitMs.
int waitMsUntil(double deadlineMs, double nowMs);

double ticksToMs(const Clock& clock, double ticks);

// A new picture while playing: it stays up until the next deadline.
void planDeadline(PlayerState& state);
// How long the window waits for the deadline of the picture on screen.
int timedWaitMs(const PlayerState& state);

}  // namespace drs
