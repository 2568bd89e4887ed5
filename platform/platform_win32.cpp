// Windows desktops.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace drs {

void quietVideoDecoder() {
  _putenv_s("OPENCV_FFMPEG_LOGLEVEL", "-8");
}  // AV_LOG_QUIET

void keepConsoleBytes() { _setmode(_fileno(stdout), _O_BINARY); }

bool windowSystemAvailable() { return true; }

cv::Size screenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

std::uint64_t physicalMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (GlobalMemoryStatusEx(&status) == 0) return 0;
  return status.ullTotalPhys;
}

}  // namespace drs
