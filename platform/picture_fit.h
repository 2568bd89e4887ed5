#pragma once
// The picture's fitting to the window and its placing on black: pure
// functions of sizes and pictures, apart from the real window that uses
// them, so that they are tried without a display.

#include <opencv2/core.hpp>

namespace drs {

// The window size that shows a picture whole: its own size where it fits
// on the screen, else scaled down to fit with its aspect ratio kept. A
// small picture is enlarged by a whole multiple to at least
// kSmallestPictureSide along its longer side, so that each of its pixels
// shows as a sharp block. An unknown (empty) screen takes any size.
cv::Size fittedWindowSize(cv::Size picture, cv::Size screen);
// Long enough for the eye to compare in, short of any screen.
constexpr int kSmallestPictureSide = 320;

// The largest size of the picture's shape inside the area; the area
// itself where that is within a pixel of it, since a stretch of less than
// a pixel shows nothing and spares a copy into a frame of black.
cv::Size shownSize(cv::Size picture, cv::Size area);

// The picture as the window's area of this size shows it: scaled to
// shownSize, where it is not that size already, and centred on black.
// Returns where in the area it stands.
cv::Rect placeOnBlack(const cv::Mat& picture, cv::Size area, cv::Mat& scaled,
                      cv::Mat& canvas);

}  // namespace drs
