#include "platform/screen.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <opencv2/core/utility.hpp>
#include <opencv2/highgui.hpp>
#include <thread>
#include <utility>

#include "platform/clock.h"
#include "platform/picture_fit.h"
#include "platform/platform.h"
#include "platform/window_life.h"

namespace drs {
namespace {

constexpr int kWaitWithoutLimit = 0;
// How often a wait without limit looks whether the window was resized or
// closed: within a frame's time, quicker than the eye follows a drag, and
// no load.
constexpr int kWindowCheckMs = 20;
// How long the window's wait for a key lasts between two looks at the
// frames awaited: its shortest, so that a frame shows as soon as it is
// there while the window keeps taking keys.
constexpr int kFramesCheckMs = 1;
// How long a wait that delivers the window's events itself rests between
// two deliveries: keys and paints wait no longer than this.
constexpr double kDeliverEveryMs = 2.0;
// What the library tells of one notch of a mouse wheel.
constexpr int kWheelNotch = 120;
// A pixel's middle, where its coordinates are scaled from.
constexpr float kHalfPixel = 0.5F;

// The window's size includes its toolbar and status bar; where the picture
// area then comes out shorter than asked for, the window grows by the
// difference.
void sizeWindowFor(const std::string& title, cv::Size picture, int belowRows) {
  const cv::Size screen = screenSize();
  const cv::Size room(screen.width, std::max(0, screen.height - belowRows));
  cv::Size wanted = fittedWindowSize(picture, screen.empty() ? screen : room);
  wanted.height += belowRows;
  cv::resizeWindow(title, wanted);
  const cv::Rect shown = cv::getWindowImageRect(title);
  if (shown.height <= 0 || shown.height >= wanted.height) return;
  cv::resizeWindow(title, wanted.width, 2 * wanted.height - shown.height);
}

cv::Size pictureArea(const std::string& title) {
  return cv::getWindowImageRect(title).size();
}

// What the real window's functions share: the window's name, the size
// of its picture area when it last showed a picture, where in that area
// the picture stood and at what size it was composed, and the mouse
// events not yet taken.
struct WindowShared {
  std::string title;
  cv::Size area;
  cv::Rect placed;
  cv::Size picture;
  std::deque<MouseEvent> mice;
  bool listening = false;  // to the window's mouse
  // Whether the window's events can be delivered at once without losing
  // a key: the window tells of each key press as it comes, or the
  // delivery reads keys itself. And whether the library holds a key that
  // no wait has read yet.
  bool delivers = false;
  bool keyUnread = false;
  WindowLife life;
};

// The library's wait for a key: it reads the one key the library holds, if
// any, so none is unread after it.
int readKey(WindowShared& shared, int delayMs) {
  const int key = cv::waitKeyEx(delayMs);
  shared.keyUnread = false;
  return key;
}

// Where a point of the window's image lies in the picture last shown.
cv::Point2f inPicture(const WindowShared& shared, int x, int y) {
  if (shared.placed.empty() || shared.picture.empty())
    return {static_cast<float>(x), static_cast<float>(y)};
  const float scaleX = static_cast<float>(shared.picture.width) /
                       static_cast<float>(shared.placed.width);
  const float scaleY = static_cast<float>(shared.picture.height) /
                       static_cast<float>(shared.placed.height);
  return {(static_cast<float>(x - shared.placed.x) + kHalfPixel) * scaleX -
              kHalfPixel,
          (static_cast<float>(y - shared.placed.y) + kHalfPixel) * scaleY -
              kHalfPixel};
}

// Moves one after another are told as the last of them: the picture
// follows the cursor, not its whole path.
void keepMouse(WindowShared& shared, const MouseEvent& event) {
  const bool moves = event.kind == MouseEvent::Kind::Move ||
                     event.kind == MouseEvent::Kind::Hover;
  if (moves && !shared.mice.empty() && shared.mice.back().kind == event.kind) {
    shared.mice.back() = event;
    return;
  }
  shared.mice.push_back(event);
}

void onMouse(int event, int x, int y, int flags, void* data) {
  auto& shared = *static_cast<WindowShared*>(data);
  MouseEvent mouse;
  mouse.at = inPicture(shared, x, y);
  switch (event) {
    case cv::EVENT_MOUSEWHEEL:
      mouse.kind = MouseEvent::Kind::Wheel;
      mouse.steps = cv::getMouseWheelDelta(flags) / kWheelNotch;
      if (mouse.steps == 0) return;
      break;
    case cv::EVENT_LBUTTONDOWN:
      mouse.kind = MouseEvent::Kind::Press;
      break;
    case cv::EVENT_LBUTTONUP:
      mouse.kind = MouseEvent::Kind::Release;
      break;
    case cv::EVENT_MOUSEMOVE:
      mouse.kind = (flags & cv::EVENT_FLAG_LBUTTON) == 0
                       ? MouseEvent::Kind::Hover
                       : MouseEvent::Kind::Move;
      break;
    default:
      return;
  }
  keepMouse(shared, mouse);
}

// Gone by the user's hand: the library would make it anew at the next
// picture.
bool windowClosed(WindowShared& shared) {
  return shared.life.closedNow(
      cv::getWindowProperty(shared.title, cv::WND_PROP_VISIBLE) > 0.0);
}

// What the window tells besides keys, after a wait that brought none.
int windowEvent(WindowShared& shared) {
  if (windowClosed(shared)) return kWindowClosed;
  // A window folded away has nothing to be composed for.
  const cv::Size area = pictureArea(shared.title);
  if (!area.empty() && area != shared.area) return kWindowResized;
  return kNoEvent;
}

// Events delivered at once, a key read only where one came: no pass
// sleeps out the library's shortest wait, which costs three times what
// drawing a picture does. A timed wait sleeps between looks; a wait for
// frames is woken by them.
int deliveredWait(WindowShared& shared, int delayMs,
                  const AwaitFrames& awaitFrames) {
  const double endMs = clockMs() + delayMs;
  for (;;) {
    if (awaitFrames && awaitFrames(0.0)) return kFramesReady;
    const int delivered = deliverWindowEvents();
    if (delivered != kNoEvent) return delivered;
    if (shared.keyUnread) {
      const int key = readKey(shared, kFramesCheckMs);
      if (key != kNoEvent) return key;
    }
    if (!shared.mice.empty()) return kMouseEvent;
    // As the library's own wait would have: frames first, then the
    // window; a timed wait tells only of a close.
    if (awaitFrames && awaitFrames(kDeliverEveryMs)) return kFramesReady;
    const int event = windowEvent(shared);
    if (awaitFrames) {
      if (event != kNoEvent) return event;
      continue;
    }
    if (event == kWindowClosed) return event;
    const double leftMs = endMs - clockMs();
    if (leftMs <= 0.0) return kNoEvent;
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(
        std::min(leftMs, kDeliverEveryMs)));
  }
}

// A timed wait is one wait of the window's, so that playback keeps its
// pace; the others look at the window and the frames between short ones.
int waitInWindow(WindowShared& shared, int delayMs,
                 const AwaitFrames& awaitFrames) {
  if (!shared.mice.empty()) return kMouseEvent;
  if (shared.delivers && (delayMs != kWaitWithoutLimit || awaitFrames))
    return deliveredWait(shared, delayMs, awaitFrames);
  if (delayMs != kWaitWithoutLimit && !awaitFrames) {
    const int key = readKey(shared, delayMs);
    if (key != kNoEvent) return key;
    if (!shared.mice.empty()) return kMouseEvent;
    const int event = windowEvent(shared);
    return event == kWindowClosed ? event : kNoEvent;
  }
  const double endMs = clockMs() + delayMs;
  for (;;) {
    if (!shared.mice.empty()) return kMouseEvent;
    if (awaitFrames && awaitFrames(0.0)) return kFramesReady;
    const int key =
        readKey(shared, awaitFrames ? kFramesCheckMs : kWindowCheckMs);
    if (key != kNoEvent) return key;
    const int event = windowEvent(shared);
    if (event != kNoEvent) return event;
    if (delayMs != kWaitWithoutLimit && clockMs() >= endMs) return kNoEvent;
  }
}

// Once the window shows a picture: under Qt, the library finds a window
// whose title holds letters outside ASCII by the name it gave it then,
// not by the one it was made with. A window the mouse cannot reach still
// plays.
void listenToMouse(WindowShared& shared) {
  if (shared.listening) return;
  shared.listening = true;
  try {
    cv::setMouseCallback(shared.title, onMouse, &shared);
  } catch (const cv::Exception&) {
  }
}

// The window's own keeping of the shape stretches a picture of a new
// shape over the area it kept for the last one; the shape is kept here
// instead, and the window only ever shows a picture at its own size.
// Without its toolbar and status bar, nothing of the window zooms,
// pans or reads out only one of the videos.
void openWindow(const std::string& title) {
  cv::namedWindow(
      title, cv::WINDOW_NORMAL | cv::WINDOW_FREERATIO | cv::WINDOW_GUI_NORMAL);
  showWindowTitle(title);
}

// The window's own view would zoom on the wheel and keep keys for its
// scrolling: where the platform can, they go to the program instead, with
// the close button, and the wait then delivers the window's events itself.
void takeWindowView(const std::shared_ptr<WindowShared>& shared) {
  WindowSinks sinks;
  sinks.wheel = [shared](cv::Point2f at, int steps) {
    MouseEvent wheel;
    wheel.kind = MouseEvent::Kind::Wheel;
    wheel.at =
        inPicture(*shared, static_cast<int>(at.x), static_cast<int>(at.y));
    wheel.steps = steps;
    keepMouse(*shared, wheel);
  };
  sinks.keyPressed = [shared] {
    if (shared->keyUnread) return false;
    shared->keyUnread = true;
    return true;
  };
  sinks.closed = [shared] { shared->life.closeButtonPressed(); };
  shared->delivers =
      keepWindowViewOurs(std::move(sinks)) || deliveryReadsKeys();
}

cv::Size fitPictureInArea(const std::string& title, cv::Size picture,
                          int belowRows) {
  const cv::Size area = pictureArea(title);
  return shownSize(picture, {area.width, std::max(1, area.height - belowRows)});
}

// The window would scale every picture to its own size itself, on one
// thread and slowly, and with no regard to its shape; a picture handed
// over at that size it only copies.
std::function<void(const std::string&, const cv::Mat&)> showAtAreaSize(
    const std::shared_ptr<WindowShared>& shared) {
  return [shared, scaled = cv::Mat(), canvas = cv::Mat()](
             const std::string& title, const cv::Mat& picture) mutable {
    const cv::Size area = pictureArea(title);
    shared->area = area;
    shared->picture = picture.size();
    if (area.empty() || area == picture.size()) {
      shared->placed = cv::Rect({0, 0}, picture.size());
      cv::imshow(title, picture);
    } else {
      shared->placed = placeOnBlack(picture, area, scaled, canvas);
      cv::imshow(title, canvas);
    }
    listenToMouse(*shared);
  };
}

MouseEvent takeOldestMouse(WindowShared& shared) {
  if (shared.mice.empty()) return MouseEvent{};
  const MouseEvent mouse = shared.mice.front();
  shared.mice.pop_front();
  return mouse;
}

}  // namespace

Screen windowScreen(const std::string& title) {
  openWindow(title);
  auto shared = std::make_shared<WindowShared>();
  shared->title = title;
  takeWindowView(shared);
  Screen screen;
  screen.fitPicture = fitPictureInArea;
  screen.fitWindow = sizeWindowFor;
  screen.show = showAtAreaSize(shared);
  screen.waitEvent = [shared](int delayMs, const AwaitFrames& awaitFrames) {
    return waitInWindow(*shared, delayMs, awaitFrames);
  };
  screen.takeMouse = [shared] { return takeOldestMouse(*shared); };
  return screen;
}

}  // namespace drs
