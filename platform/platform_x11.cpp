// X11 desktops (Linux and the BSDs).

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

#include "platform/platform.h"

namespace drs {
namespace {

constexpr char kDecoderLogLevel[] = "OPENCV_FFMPEG_LOGLEVEL";
constexpr char kDecoderQuiet[] = "-8";  // FFmpeg's AV_LOG_QUIET
constexpr int kReplace = 1;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

}  // namespace

void quietVideoDecoder() { setenv(kDecoderLogLevel, kDecoderQuiet, kReplace); }

void keepConsoleBytes() {}

std::vector<std::string> commandLineWords(int argc, const char* const* argv) {
  return {argv, argv + argc};
}

void showWindowTitle(const std::string& /*title*/) {}

bool windowSystemAvailable() {
  return DisplayHandle(XOpenDisplay(nullptr)) != nullptr;
}

cv::Size screenSize() {
  const DisplayHandle display(XOpenDisplay(nullptr));
  if (!display) return {};
  const int screen = DefaultScreen(display.get());
  return {DisplayWidth(display.get(), screen),
          DisplayHeight(display.get(), screen)};
}

}  // namespace drs
