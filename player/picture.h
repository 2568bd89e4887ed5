#pragma once
// The presentation's steps as one pass takes them: the pair on screen
// aligned, the shown rectangle found, the picture composed.

#include "player/state.h"

namespace drs {

// Replaces the pair with its version at the common size, and sets it.
void alignPair(PlayerState& state);
// Sets viewRect from the zoom and the centre, which it may hold inside.
void placeViewRect(PlayerState& state);
// Composes the display for the view, at the size the screen shows it.
void composeView(PlayerState& state);

}  // namespace drs
