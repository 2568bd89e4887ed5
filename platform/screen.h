#pragma once
// The seam between the player and the window system: the real window by
// default, a scripted one in tests, so the loop runs without a display.

#include <functional>
#include <opencv2/core.hpp>
#include <string>

namespace drs {

struct Screen {
  // Shows a picture in the named window.
  std::function<void(const std::string& title, const cv::Mat& picture)> show;
  // Waits up to delayMs for a key (0: without limit); -1 when none came.
  std::function<int(int delayMs)> waitKey;
  // The size at which the named window would show a picture of the given
  // size, so that it can be composed at that size in the first place.
  // Empty where pictures are shown at their own size.
  std::function<cv::Size(const std::string& title, cv::Size picture)>
      fitPicture;
  // Looks for a key without waiting, while the player waits for a frame:
  // the window system keeps only the last key that arrives outside a
  // wait, so keys pressed meanwhile would be lost. Empty where keys come
  // only from waitKey.
  std::function<int()> pollKey;
};

struct Clock {
  std::function<double()> now;  // a tick reading
  double ticksPerSecond = 1.0;
};

// The window size that shows a picture whole: its own size where it fits
// on the screen, else scaled down to fit with its aspect ratio kept. An
// unknown (empty) screen takes any size.
cv::Size fittedWindowSize(cv::Size picture, cv::Size screen);

// The size at which to hand a picture to the window so that it need not
// scale it: where the window showed the last picture, fitted to this
// picture's shape (which the window then takes up from the next picture).
cv::Size shownSize(cv::Size picture, cv::Size lastShown);

// Opens the resizable window that the real screen shows pictures in.
void createWindow(const std::string& title);
// The real window. After its first picture it is sized once to show that
// picture whole; what the user does to its size after that stands.
Screen windowScreen();
Clock systemClock();

}  // namespace drs
