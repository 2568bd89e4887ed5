#include "present/split.h"

#include <algorithm>
#include <cmath>

namespace drs {
namespace {

int lengthOf(cv::Size shown, bool across) {
  return across ? shown.height : shown.width;
}

cv::Mat lineOf(const cv::Mat& picture, int at, bool across) {
  return across ? picture.row(at) : picture.col(at);
}

cv::Mat partOf(const cv::Mat& picture, int from, int to, bool across) {
  return across ? picture.rowRange(from, to) : picture.colRange(from, to);
}

// Half of each value, moved to the other half of the range: dark turns
// light and light dark, so the line shows on any picture, and what lies
// under it still shows at half its contrast. One line of pixels is too
// little for the library's threads.
void drawDivider(cv::Mat line) {
  constexpr int kHalfRange = 128;
  for (int y = 0; y < line.rows; ++y) {
    auto* pixel = line.ptr<cv::Vec3b>(y);
    for (int x = 0; x < line.cols; ++x, ++pixel) {
      for (int channel = 0; channel < 3; ++channel) {
        const int value = (*pixel)[channel];
        (*pixel)[channel] = static_cast<uchar>(
            value / 2 + (value < kHalfRange ? kHalfRange : 0));
      }
    }
  }
}

}  // namespace

int dividerAt(cv::Size shown, float at, bool across) {
  const int length = lengthOf(shown, across);
  const long place = std::lround(static_cast<double>(at) * length);
  return static_cast<int>(std::clamp<long>(place, 0, length));
}

float shareAt(cv::Size shown, cv::Point2f point, bool across) {
  const int length = lengthOf(shown, across);
  if (length <= 0) return 0.5F;
  const float along = across ? point.y : point.x;
  return std::clamp(along / static_cast<float>(length), 0.0F, 1.0F);
}

void splitPicture(const cv::Mat& first, const cv::Mat& second, int divider,
                  bool across, cv::Mat& display) {
  display.create(first.size(), first.type());
  const int length = lengthOf(first.size(), across);
  divider = std::clamp(divider, 0, length);
  partOf(first, 0, divider, across).copyTo(partOf(display, 0, divider, across));
  partOf(second, divider, length, across)
      .copyTo(partOf(display, divider, length, across));
  if (divider > 0 && divider < length)
    drawDivider(lineOf(display, divider, across));
}

}  // namespace drs
