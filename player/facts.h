#pragma once
// What the keys know of both videos, read from their reels as they stand.

#include "player/intent.h"
#include "player/state.h"

namespace drs {

// Told on the console where what the keys need of a video's times waits
// for the pass over its packets.
constexpr char kWaitingForTimesNote[] = "Waiting for the frames' times...";

// What is known of both videos now, for the keys; where they wait for a
// video's times, the console tells so first.
Facts factsOf(const PlayerState& state);

}  // namespace drs
