/*
 * Decides whether a window has closed, from two flags that never reset.
 */
#include "platform/window_life.h"

namespace drs {

bool WindowLife::closedNow(bool visible) {
  seenOpen_ = seenOpen_ || visible;
  return closeButton_ || (seenOpen_ && !visible);
}

void WindowLife::closeButtonPressed() { closeButton_ = true; }

}  // namespace drs
