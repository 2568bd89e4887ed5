#include "bench/first_picture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <set>
#include <vector>

#include "bench/common.h"

// Last: its macros (None, Status) would rename words in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace drs::bench {
namespace {

// A start slower than this has failed: a first picture takes well under
// a second here.
constexpr double kDeadlineMs = 20000.0;
// Between two looks at the display: fine against a start's hundreds of
// ms, and the display's server is spared a flood of requests.
constexpr useconds_t kLookGapUs = 250;
// A picture spans more levels than this along a row; the blank window it
// is drawn into spans none.
constexpr unsigned long kPictureSpread = 32;
constexpr int kGreenShift = 8;
constexpr unsigned long kLevelMask = 0xFF;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;
struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImageHandle = std::unique_ptr<XImage, ImageDestroyer>;

// A window that goes away between two requests is no fault of the run.
int ignoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

std::vector<Window> topWindows(Display* display) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> windows;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children,
                 &count) == 0)
    return windows;
  windows.assign(children, children + count);
  if (children != nullptr) XFree(children);
  return windows;
}

// A window not there before, shown, and larger than the 1x1 windows that
// toolkits keep for themselves.
std::optional<Window> newWindow(Display* display,
                                const std::set<Window>& before) {
  for (const Window window : topWindows(display)) {
    if (before.count(window) != 0) continue;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) continue;
    if (attributes.map_state == IsViewable && attributes.width > 1 &&
        attributes.height > 1)
      return window;
  }
  return std::nullopt;
}

bool spansLevels(XImage* row, int from, int to) {
  unsigned long lowest = kLevelMask;
  unsigned long highest = 0;
  for (int x = from; x < to; ++x) {
    const unsigned long green =
        (XGetPixel(row, x, 0) >> kGreenShift) & kLevelMask;
    lowest = std::min(lowest, green);
    highest = std::max(highest, green);
  }
  return highest >= lowest + kPictureSpread;
}

// Both halves of the window's middle row, as far as the screen shows it,
// hold a picture; its size where they do.
std::optional<cv::Size> pictureIn(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0)
    return std::nullopt;
  const int width =
      std::min(attributes.width,
               DisplayWidth(display, DefaultScreen(display)) - attributes.x);
  if (width < 2 || attributes.height < 1) return std::nullopt;
  const ImageHandle row(XGetImage(display, window, 0, attributes.height / 2,
                                  width, 1, AllPlanes, ZPixmap));
  if (!row) return std::nullopt;
  if (!spansLevels(row.get(), 0, width / 2) ||
      !spansLevels(row.get(), width / 2, width))
    return std::nullopt;
  return cv::Size(attributes.width, attributes.height);
}

bool gone(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// Ended, and its windows gone from the display, so that the next run
// finds only its own.
void endProgram(Display* display, pid_t pid, bool ended,
                const std::set<Window>& before) {
  if (!ended) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  const double until = steadyMs() + kDeadlineMs;
  while (newWindow(display, before) && steadyMs() < until) usleep(kLookGapUs);
}

std::optional<pid_t> start(const std::string& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  // exec: the shell becomes the program, whose id is then the one ended.
  const std::string line = "exec " + command;
  const char* words[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, "/bin/sh", &actions, nullptr,
                                 const_cast<char* const*>(words), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return std::nullopt;
  return pid;
}

}  // namespace

std::optional<FirstPicture> timeFirstPicture(const std::string& command) {
  const DisplayHandle display(XOpenDisplay(nullptr));
  if (!display) return std::nullopt;
  XSetErrorHandler(ignoreError);
  std::set<Window> before;
  for (const Window window : topWindows(display.get())) before.insert(window);
  const double started = steadyMs();
  const std::optional<pid_t> pid = start(command);
  if (!pid) return std::nullopt;
  std::optional<FirstPicture> shown;
  std::optional<Window> window;
  bool ended = false;
  while (!shown && steadyMs() - started < kDeadlineMs && !ended) {
    ended = gone(*pid);
    if (!window) window = newWindow(display.get(), before);
    if (window) {
      if (const std::optional<cv::Size> size =
              pictureIn(display.get(), *window))
        shown = FirstPicture{steadyMs() - started, *size};
    }
    if (!shown) usleep(kLookGapUs);
  }
  endProgram(display.get(), *pid, ended, before);
  return shown;
}

}  // namespace drs::bench
