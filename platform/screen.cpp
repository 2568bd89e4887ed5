#include "platform/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <opencv2/core/utility.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/platform.h"

namespace drs {
namespace {

// Room left on the screen for the window's frame, its toolbar and the
// desktop's own bars.
constexpr double kScreenShare = 0.85;
constexpr int kWaitWithoutLimit = 0;
// How often a wait without limit looks whether the window was resized or
// closed: within a frame's time, quicker than the eye follows a drag, and
// no load.
constexpr int kWindowCheckMs = 20;
// How long the window's wait for a key lasts between two looks at the
// frames awaited: its shortest, so that a frame shows as soon as it is
// there while the window keeps taking keys.
constexpr int kFramesCheckMs = 1;

// The window's size includes its toolbar and status bar; where the picture
// area then comes out shorter than asked for, the window grows by the
// difference.
void sizeWindowFor(const std::string& title, cv::Size picture) {
  const cv::Size wanted = fittedWindowSize(picture, screenSize());
  cv::resizeWindow(title, wanted);
  const cv::Rect shown = cv::getWindowImageRect(title);
  if (shown.height <= 0 || shown.height >= wanted.height) return;
  cv::resizeWindow(title, wanted.width, 2 * wanted.height - shown.height);
}

cv::Size pictureArea(const std::string& title) {
  return cv::getWindowImageRect(title).size();
}

// What the real window's functions share: the window's name and the
// size of its picture area when it last showed a picture.
struct WindowShared {
  std::string title;
  cv::Size area;
};

double clockMs() {
  constexpr double kMsPerSecond = 1000.0;
  return static_cast<double>(cv::getTickCount()) * kMsPerSecond /
         cv::getTickFrequency();
}

// Gone by the user's hand: the library would make it anew at the next
// picture.
bool windowClosed(const std::string& title) {
  return cv::getWindowProperty(title, cv::WND_PROP_VISIBLE) <= 0.0;
}

// What the window tells besides keys, after a wait that brought none.
int windowEvent(const WindowShared& shared) {
  if (windowClosed(shared.title)) return kWindowClosed;
  // A window folded away has nothing to be composed for.
  const cv::Size area = pictureArea(shared.title);
  if (!area.empty() && area != shared.area) return kWindowResized;
  return kNoEvent;
}

// A timed wait is one wait of the window's, so that playback keeps its
// pace; the others look at the window and the frames between short ones.
int waitInWindow(const WindowShared& shared, int delayMs,
                 const AwaitFrames& awaitFrames) {
  if (delayMs != kWaitWithoutLimit && !awaitFrames) {
    const int key = cv::waitKeyEx(delayMs);
    if (key != kNoEvent) return key;
    const int event = windowEvent(shared);
    return event == kWindowClosed ? event : kNoEvent;
  }
  const double endMs = clockMs() + delayMs;
  for (;;) {
    if (awaitFrames && awaitFrames(0.0)) return kFramesReady;
    const int key =
        cv::waitKeyEx(awaitFrames ? kFramesCheckMs : kWindowCheckMs);
    if (key != kNoEvent) return key;
    const int event = windowEvent(shared);
    if (event != kNoEvent) return event;
    if (delayMs != kWaitWithoutLimit && clockMs() >= endMs) return kNoEvent;
  }
}

}  // namespace

cv::Size fittedWindowSize(cv::Size picture, cv::Size screen) {
  if (picture.empty()) return picture;
  const int longer = std::max(picture.width, picture.height);
  if (longer < kSmallestPictureSide) {
    const int multiple = (kSmallestPictureSide + longer - 1) / longer;
    picture = {picture.width * multiple, picture.height * multiple};
  }
  if (screen.empty()) return picture;
  const double scale =
      std::min({1.0, kScreenShare * screen.width / picture.width,
                kScreenShare * screen.height / picture.height});
  return {std::max(1, static_cast<int>(picture.width * scale)),
          std::max(1, static_cast<int>(picture.height * scale))};
}

cv::Size shownSize(cv::Size picture, cv::Size area) {
  if (picture.empty() || area.empty()) return picture;
  const double scale =
      std::min(static_cast<double>(area.width) / picture.width,
               static_cast<double>(area.height) / picture.height);
  const cv::Size fitted(
      std::max(1, static_cast<int>(std::lround(picture.width * scale))),
      std::max(1, static_cast<int>(std::lround(picture.height * scale))));
  if (std::abs(fitted.width - area.width) <= 1 &&
      std::abs(fitted.height - area.height) <= 1) {
    return area;
  }
  return {std::min(fitted.width, area.width),
          std::min(fitted.height, area.height)};
}

void placeOnBlack(const cv::Mat& picture, cv::Size area, cv::Mat& scaled,
                  cv::Mat& canvas) {
  const cv::Size shown = shownSize(picture.size(), area);
  const cv::Mat* source = &picture;
  if (shown != picture.size()) {
    cv::resize(picture, scaled, shown, 0, 0, cv::INTER_LINEAR);
    source = &scaled;
  }
  canvas.create(area, picture.type());
  const cv::Rect place((area.width - shown.width) / 2,
                       (area.height - shown.height) / 2, shown.width,
                       shown.height);
  const cv::Scalar black = cv::Scalar::all(0);
  canvas.rowRange(0, place.y).setTo(black);
  canvas.rowRange(place.y + place.height, area.height).setTo(black);
  canvas(cv::Rect(0, place.y, place.x, place.height)).setTo(black);
  canvas(cv::Rect(place.x + place.width, place.y,
                  area.width - place.x - place.width, place.height))
      .setTo(black);
  source->copyTo(canvas(place));
}

void createWindow(const std::string& title) {
  // The window's own keeping of the shape stretches a picture of a new
  // shape over the area it kept for the last one; the shape is kept here
  // instead, and the window only ever shows a picture at its own size.
  cv::namedWindow(title, cv::WINDOW_NORMAL | cv::WINDOW_FREERATIO);
  showWindowTitle(title);
}

Screen windowScreen() {
  Screen screen;
  auto shared = std::make_shared<WindowShared>();
  screen.fitPicture = [](const std::string& title, cv::Size picture) {
    return shownSize(picture, pictureArea(title));
  };
  screen.fitWindow = [](const std::string& title, cv::Size whole) {
    sizeWindowFor(title, whole);
  };
  // The window would scale every picture to its own size itself, on one
  // thread and slowly, and with no regard to its shape; a picture handed
  // over at that size it only copies.
  screen.show = [shared, scaled = cv::Mat(), canvas = cv::Mat()](
                    const std::string& title, const cv::Mat& picture) mutable {
    const cv::Size area = pictureArea(title);
    shared->title = title;
    shared->area = area;
    if (area.empty() || area == picture.size()) {
      cv::imshow(title, picture);
      return;
    }
    placeOnBlack(picture, area, scaled, canvas);
    cv::imshow(title, canvas);
  };
  screen.waitEvent = [shared](int delayMs, const AwaitFrames& awaitFrames) {
    return waitInWindow(*shared, delayMs, awaitFrames);
  };
  return screen;
}

Clock systemClock() {
  Clock clock;
  clock.now = [] { return static_cast<double>(cv::getTickCount()); };
  clock.ticksPerSecond = cv::getTickFrequency();
  return clock;
}

}  // namespace drs
