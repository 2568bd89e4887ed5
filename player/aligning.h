#pragma once
// The o key: the offset found from the pictures about the pair on screen,
// in the background, and set as [ and ] presses would once it is found.

#include "player/keycodes.h"
#include "player/state.h"

namespace drs {

// o: starts aligning from the pair on screen, within the window either
// way; a run under way is dropped.
void alignFromHere(PlayerState& state, KeyCommand command);

// After each of the loop's events: the run's progress into the state,
// and, once found, its outcome on the labels and the console, the offset
// set. A run is dropped where the offset changed meanwhile. True where
// the picture is to be drawn again.
bool keepAligning(PlayerState& state);

// Whether the loop is to look at the run again soon, while paused.
bool aligning(const PlayerState& state);

}  // namespace drs
