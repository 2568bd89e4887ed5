#pragma once
// The window's life told from what the window system reports of it, apart
// from the real window, so that it is tried without a display.

namespace drs {

// Whether the window is closed, from readings of its visibility and its
// close button. Under a window manager a new window is mapped some time
// after it is made, and its visibility may read until then as a closed
// one's does; so it counts as closed only once it was seen open, or by its
// close button.
class WindowLife {
 public:
  bool closedNow(bool visible);
  void closeButtonPressed();

 private:
  bool seenOpen_ = false;
  bool closeButton_ = false;
};

}  // namespace drs
