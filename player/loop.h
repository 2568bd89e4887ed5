#pragma once
// The playback loop: it waits in one place for whatever comes first (a
// key, the window resized or closed, the wanted frames, the deadline of
// the picture on screen) and carries it out, until Esc, the close button
// or a missing first pair ends it.

#include "player/state.h"

namespace drs {

// Opens both videos, each with its share of the budget for frames (in
// proportion to its frames' size); false unless both open. Both are opened
// before either is tested.
bool openReels(PlayerState& state, std::size_t budgetBytes);

// What is known of both videos now, for the keys.
Facts factsOf(const PlayerState& state);

// Runs until Esc is pressed, the window is closed, or no first pair can
// be read (reported on standard error).
void runPlayer(PlayerState& state);

}  // namespace drs
