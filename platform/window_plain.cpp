// Window systems whose window shows the program's picture as it is, with
// no view of its own to zoom or pan, and whose events only the library's
// timed wait delivers (any but Qt's and Windows' own).

#include <opencv2/highgui.hpp>

#include "platform/platform.h"

namespace drs {

bool keepWindowViewOurs(WindowSinks /*sinks*/) { return false; }

// The library's own window system reports its failures itself.
void endPlainlyWithoutWindowSystem() {}

// The library starts its window system with its first window.
void startWindowSystem() {}

int deliverWindowEvents() { return kNoKeyDelivered; }

bool deliveryReadsKeys() { return false; }

void hideWindowsNow() {
  cv::destroyAllWindows();
  cv::pollKey();
}

}  // namespace drs
