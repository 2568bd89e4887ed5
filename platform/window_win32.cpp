// The vision library's own window on Windows: it shows the program's
// picture as it is, with no view of its own to zoom or pan, and the
// library polls its messages without waiting, keys included.

#include <opencv2/highgui.hpp>

#include "platform/platform.h"

namespace drs {

bool keepWindowViewOurs(WindowSinks /*sinks*/) { return false; }

// Windows' own window needs no connection that could fail.
void endPlainlyWithoutWindowSystem() {}

// The library starts its window system with its first window.
void startWindowSystem() {}

// The library's shortest wait sleeps a whole tick of the system's timer
// when no message is there, which costs more than drawing a picture.
int deliverWindowEvents() { return cv::pollKey(); }

bool deliveryReadsKeys() { return true; }

// The library's window closes at once, its message pumped by the poll.
void hideWindowsNow() {
  cv::destroyAllWindows();
  cv::pollKey();
}

}  // namespace drs
