#pragma once
// A program's first picture as the X display shows it: the program is
// started, its new window found among the display's top-level windows, and
// the window's pixels read back until a picture stands in both its halves.
// The same watch times our program and mpv alike, from outside either, so
// that neither's own account of its start is taken on trust.

#include <opencv2/core.hpp>
#include <optional>
#include <string>

namespace drs::bench {

struct FirstPicture {
  double ms = 0.0;  // from the moment before the program was started
  cv::Size window;  // the window's size once the picture stood in it
};

// Runs `command` through the shell (with its output thrown away), times its
// first picture on the display of $DISPLAY, and ends the program; nothing
// where no picture came within the deadline or the display cannot be
// opened. The display must have no window manager: a window is looked for
// among the root's own children.
std::optional<FirstPicture> timeFirstPicture(const std::string& command);

}  // namespace drs::bench
