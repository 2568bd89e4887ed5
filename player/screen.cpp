#include "player/screen.h"

#include <algorithm>

#include <opencv2/core/utility.hpp>
#include <opencv2/highgui.hpp>

#include "player/platform.h"

namespace drs {
namespace {

// Room left on the screen for the window's frame, its toolbar and the
// desktop's own bars.
constexpr double kScreenShare = 0.85;

// The window's size includes its toolbar and status bar; where the picture
// then shows shorter than asked for, the window grows by the difference.
void sizeWindowFor(const std::string& title, cv::Size picture) {
  const cv::Size wanted = fittedWindowSize(picture, screenSize());
  cv::resizeWindow(title, wanted);
  const cv::Rect shown = cv::getWindowImageRect(title);
  if (shown.height <= 0 || shown.height >= wanted.height) return;
  cv::resizeWindow(title, wanted.width, 2 * wanted.height - shown.height);
}

}  // namespace

cv::Size fittedWindowSize(cv::Size picture, cv::Size screen) {
  if (screen.empty() || picture.empty()) return picture;
  const double scale = std::min({1.0, kScreenShare * screen.width / picture.width,
                                 kScreenShare * screen.height / picture.height});
  return {std::max(1, static_cast<int>(picture.width * scale)),
          std::max(1, static_cast<int>(picture.height * scale))};
}

void createWindow(const std::string& title) {
  cv::namedWindow(title, cv::WINDOW_NORMAL);
}

Screen windowScreen() {
  Screen screen;
  screen.show = [sized = false](const std::string& title, const cv::Mat& picture) mutable {
    cv::imshow(title, picture);
    if (sized) return;
    sized = true;
    sizeWindowFor(title, picture.size());
  };
  screen.waitKey = [](int delayMs) { return cv::waitKeyEx(delayMs); };
  return screen;
}

Clock systemClock() {
  Clock clock;
  clock.now = [] { return static_cast<double>(cv::getTickCount()); };
  clock.ticksPerSecond = cv::getTickFrequency();
  return clock;
}

}  // namespace drs
