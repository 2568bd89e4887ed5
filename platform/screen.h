#pragma once
// The seam between the player and the window system: the real window by
// default, a scripted one in tests, so the loop runs without a display.

#include <functional>
#include <opencv2/core.hpp>
#include <string>

#include "platform/clock.h"

namespace drs {

// What the window's wait gives besides key codes. A key code is never
// negative.
constexpr int kNoEvent = -1;  // the wait's time ran out
// The window's picture area changed size: the picture is composed anew.
constexpr int kWindowResized = -2;
constexpr int kFramesReady = -3;   // what the wait was also waiting for
constexpr int kWindowClosed = -4;  // by its close button
constexpr int kMouseEvent = -5;    // takeMouse tells which

struct MouseEvent {
  // A move with the left button held is a Move, one without it a Hover.
  enum class Kind { Wheel, Press, Move, Release, Hover };
  Kind kind = Kind::Move;
  cv::Point2f at;  // in the picture last shown, its own pixels
  int steps = 0;   // of the wheel: notches away from the viewer, positive
};

// Waits up to timeoutMs for the frames wanted next; true once they are
// there (or known not to exist).
using AwaitFrames = std::function<bool(double timeoutMs)>;

struct Screen {
  // Shows a picture in the named window.
  std::function<void(const std::string& title, const cv::Mat& picture)> show;
  // The one wait of the program: up to delayMs (0: without limit) for a
  // key, the window resized or closed, or, where awaitFrames is given,
  // the frames it waits for; kNoEvent when the time ran out.
  std::function<int(int delayMs, const AwaitFrames& awaitFrames)> waitEvent;
  // The mouse event that the wait told of, the oldest first; moves that
  // came one after another arrive as the last of them.
  std::function<MouseEvent()> takeMouse;
  // The size at which the named window would show a picture of the given
  // size, its shape kept, above `belowRows` rows kept for other things, so
  // that it can be composed at that size in the first place. Empty where
  // pictures are shown at their own size.
  std::function<cv::Size(const std::string& title, cv::Size picture,
                         int belowRows)>
      fitPicture;
  // Sizes the named window once to show a whole picture of this size and
  // `belowRows` rows under it (at the start, and when the view changes its
  // shape); the size the user gives it after that stands. Empty where
  // there is no window to size.
  std::function<void(const std::string& title, cv::Size whole, int belowRows)>
      fitWindow;
};

// The real window, opened resizable with this title. It never scales a
// picture itself: each is handed over at the size of the window's picture
// area, its own shape kept on black, also when the user resizes the
// window while nothing else happens. Its mouse events are told in the
// picture's own pixels.
Screen windowScreen(const std::string& title);

}  // namespace drs
