// Desktops without a platform file of their own (macOS): the window system
// is taken to be there, and the screen's size is not known.

#include "platform/platform.h"

namespace drs {

bool windowSystemAvailable() { return true; }

cv::Size screenSize() { return {}; }

}  // namespace drs
