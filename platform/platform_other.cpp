// Desktops without a platform file of their own (macOS): the window system
// is taken to be there, and the screen's size is not known.

#include <cstdlib>

#include "platform/platform.h"

namespace drs {

void quietVideoDecoder() {
  setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 1);
}  // AV_LOG_QUIET

void keepConsoleBytes() {}

std::vector<std::string> commandLineWords(int argc, const char* const* argv) {
  return {argv, argv + argc};
}

void showWindowTitle(const std::string& /*title*/) {}

bool windowSystemAvailable() { return true; }

cv::Size screenSize() { return {}; }

}  // namespace drs
