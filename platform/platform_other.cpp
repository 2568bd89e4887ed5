// Desktops without a platform file of their own (macOS): the window system
// is taken to be there, and the screen's size is not known.

#include <unistd.h>

#include <cstdlib>

#include "platform/platform.h"

namespace drs {

void quietVideoDecoder() {
  setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 1);
}  // AV_LOG_QUIET

bool windowSystemAvailable() { return true; }

cv::Size screenSize() { return {}; }

std::uint64_t physicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) *
         static_cast<std::uint64_t>(pageSize);
}

}  // namespace drs
