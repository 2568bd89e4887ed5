#pragma once
// Brings the displayed pair to one common size, so that one rectangle can be
// cut from both frames and the slots line up.

#include "player/state.h"

namespace drs {

// Sets commonWidth and commonHeight (the larger of each dimension) and
// replaces each frame with its version at that size: stretched in Scale,
// centred on a black canvas in Crop. A frame that already has the common
// size is left as it is.
void alignFrames(PlayerState& state);

}  // namespace drs
