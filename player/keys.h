#pragma once
// What each key does to the state and, for the arrows, to both videos.

#include <cstdint>

#include "player/state.h"

namespace drs {

constexpr double kZoomStep = 1.100000023841858;  // 1.1 in single precision
constexpr double kMinZoom = 1.0;
constexpr double kMaxZoom = 10.0;
constexpr double kPanFraction = 0.05;  // of the visible part, per press
constexpr double kSeekMs = 3000.0;
// Slowing down doubles the delay up to one frame a minute: slower than that
// means nothing to a viewer, and the doubling can never overflow.
constexpr std::int32_t kSlowestFrameDelayMs = 60000;

// Applies one key code from the wait; true when it was Esc.
bool applyKey(PlayerState& state, int key);

// Both videos one frame back. At the first frame the first frame is shown
// again; where either has no such frame the pair on screen stays.
void stepBack(PlayerState& state);
// Both videos one frame ahead; where either has no such frame the pair on
// screen stays.
void stepAhead(PlayerState& state);
// Both videos by offsetMs of their own time from the frame each shows, to
// the frame that the video library's seek to that time lands on; the next
// frame read is that one.
void seekBy(PlayerState& state, double offsetMs);

}  // namespace drs
