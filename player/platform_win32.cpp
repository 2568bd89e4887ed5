// Windows desktops.

#include <windows.h>

#include <cstdlib>

#include "player/platform.h"

namespace drs {

// OpenCV's FFmpeg backend reads this from the environment, so it must be set before a video is
// opened.
void quietVideoDecoder() {
  _putenv_s("OPENCV_FFMPEG_LOGLEVEL", "-8");
}  // AV_LOG_QUIET

bool windowSystemAvailable() { return true; }

cv::Size screenSize() {
  // The primary monitor's size.
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}  // namespace drs
