#pragma once
// The mouse over the window: what the wheel, a press, a drag and a move
// change of what the viewer wants, and what is to be drawn again for it.

#include "platform/screen.h"
#include "player/state.h"

namespace drs {

struct MouseRedraw {
  enum class Kind {
    None,
    Labels,   // the pointer moved over a picture that stays
    Picture,  // the zoom, the pan or the split's divider moved
  };
  Kind kind = Kind::None;
  // The pointer is or was over the strip, which reads out the pair under it.
  bool overStrip = false;
};

// The wheel zooms about the point under the pointer; a drag with the left
// button pans; a click on the strip goes to its pair; in the split view
// the divider follows the pointer.
MouseRedraw applyMouseToState(PlayerState& state, const MouseEvent& mouse);

}  // namespace drs
