#pragma once
// The keys whose step needs the picture on screen and the pointer over
// it, beside what the viewer wants: the table of keys names them.

#include "player/keycodes.h"
#include "player/state.h"

namespace drs {

// =: one to one about the point under the pointer, or about the middle
// of the picture where the pointer is not over a video; again: back.
void zoomOneToOne(PlayerState& state, KeyCommand command);
// p: the pair on screen saved, and what was written told on a line of its
// own, above the status line that goes on below it.
void saveShown(PlayerState& state, KeyCommand command);

}  // namespace drs
