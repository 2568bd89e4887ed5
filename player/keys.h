#pragma once
// What each key does to what the viewer wants: a pure function of the
// record, the key and what is known of the videos. It touches no reel, no
// window and no clock; the loop carries the result out.

#include <cstdint>

#include "player/intent.h"

namespace drs {

constexpr double kPanFraction = 0.05;  // of the visible part, per press
constexpr double kSeekMs = 3000.0;
// Slowing down doubles the delay up to one frame a minute: slower than that
// means nothing to a viewer, and the doubling can never overflow.
constexpr std::int32_t kSlowestFrameDelayMs = 60000;

// Applies one key code from the wait; true when it was Esc.
bool applyKey(Intent& intent, const Facts& facts, int key);

}  // namespace drs
