// X11 desktops (Linux and the BSDs).

#include <X11/Xlib.h>

#include <memory>

#include "platform/platform.h"

namespace drs {
namespace {

// Each question opens its own connection to the X server, and DisplayHandle closes it on every
// return path.
struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

}  // namespace

bool windowSystemAvailable() {
  return DisplayHandle(XOpenDisplay(nullptr)) != nullptr;
}

cv::Size screenSize() {
  const DisplayHandle display(XOpenDisplay(nullptr));
  // Without a display the size is empty, which fittedWindowSize takes as an unknown screen.
  if (!display) return {};
  const int screen = DefaultScreen(display.get());
  return {DisplayWidth(display.get(), screen),
          DisplayHeight(display.get(), screen)};
}

}  // namespace drs
