// X11 desktops (Linux and the BSDs).

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/platform.h"

namespace drs {
namespace {

// Each question opens its own connection to the X server, and DisplayHandle closes it on every
// return path.
struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// A busy X server refuses a connection now and then, when more clients
// knock at once than it has taken in yet: a named display is tried a few
// times over half a second before it counts as absent.
constexpr int kConnectTries = 10;
constexpr std::chrono::milliseconds kBetweenTries{50};

}  // namespace

bool windowSystemAvailable() {
  const char* named = std::getenv("DISPLAY");
  const int tries = named != nullptr && *named != '\0' ? kConnectTries : 1;
  for (int tried = 1;; ++tried) {
    if (DisplayHandle(XOpenDisplay(nullptr)) != nullptr) return true;
    if (tried >= tries) return false;
    std::this_thread::sleep_for(kBetweenTries);
  }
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
