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
  const double scale =
      std::min({1.0, kScreenShare * screen.width / picture.width,
                kScreenShare * screen.height / picture.height});
  return {std::max(1, static_cast<int>(picture.width * scale)),
          std::max(1, static_cast<int>(picture.height * scale))};
}

void createWindow(const std::string& title) {
  cv::namedWindow(title, cv::WINDOW_NORMAL);
}

cv::Size shownSize(cv::Size picture, cv::Size lastShown) {
  if (picture.empty() || lastShown.empty()) return picture;
  if (picture.width * static_cast<std::int64_t>(lastShown.height) ==
      picture.height * static_cast<std::int64_t>(lastShown.width)) {
    return lastShown;  // the same shape: exactly where the window shows it
  }
  const double scale =
      std::min(static_cast<double>(lastShown.width) / picture.width,
               static_cast<double>(lastShown.height) / picture.height);
  return {std::max(1, static_cast<int>(std::lround(picture.width * scale))),
          std::max(1, static_cast<int>(std::lround(picture.height * scale)))};
}

Screen windowScreen() {
  Screen screen;
  // The first picture is shown at its own size, to size the window by.
  auto sized = std::make_shared<bool>(false);
  screen.fitPicture = [sized](const std::string& title, cv::Size picture) {
    if (!*sized) return picture;
    return shownSize(picture, cv::getWindowImageRect(title).size());
  };
  // The window would scale every picture to its own size itself, on one
  // thread and slowly; a picture handed over at that size it only copies.
  screen.show = [sized, fit = screen.fitPicture, scaled = cv::Mat()](
                    const std::string& title, const cv::Mat& picture) mutable {
    if (!*sized) {
      cv::imshow(title, picture);
      *sized = true;
      sizeWindowFor(title, picture.size());
      return;
    }
    const cv::Size target = fit(title, picture.size());
    if (target == picture.size()) {
      cv::imshow(title, picture);
      return;
    }
    cv::resize(picture, scaled, target, 0, 0, cv::INTER_LINEAR);
    cv::imshow(title, scaled);
  };
  screen.waitKey = [](int delayMs) { return cv::waitKeyEx(delayMs); };
  screen.pollKey = [] { return cv::waitKeyEx(1); };
  return screen;
}

Clock systemClock() {
  Clock clock;
  clock.now = [] { return static_cast<double>(cv::getTickCount()); };
  clock.ticksPerSecond = cv::getTickFrequency();
  return clock;
}

}  // namespace drs
