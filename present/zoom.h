#pragma once
// Turns the zoom factor and the pan centre into the rectangle of the aligned
// pair that is shown, held inside the picture.

#include "player/state.h"

namespace drs {

constexpr double kZoomThreshold = 1.001;  // up to here the whole picture

// Sets viewRect; when the rectangle had to be held at an edge, also moves
// the stored centre to the centre of the held rectangle.
void computeViewRect(PlayerState& state);

}  // namespace drs
