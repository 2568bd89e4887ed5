#include "player/screen.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/highgui.hpp>

namespace drs {

void createWindow(const std::string& title) {
  cv::namedWindow(title, cv::WINDOW_NORMAL);
}

Screen windowScreen() {
  Screen screen;
  screen.show = [](const std::string& title, const cv::Mat& picture) {
    cv::imshow(title, picture);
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
