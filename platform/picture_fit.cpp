/*
 * Sizes a window for a picture, then lays the picture into the area the window has. Each scale is
 * bounded by the tighter of the width's and the height's ratios, which keeps the shape to within
 * rounding, and no scaled side falls below one pixel. The placing relies on shownSize staying
 * inside a non-empty area.
 */
#include "platform/picture_fit.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace drs {
namespace {

// Room left on the screen for the window's frame, its toolbar and the
// desktop's own bars.
constexpr double kScreenShare = 0.85;

}  // namespace

cv::Size fittedWindowSize(cv::Size picture, cv::Size screen) {
  if (picture.empty()) return picture;
  const int longer = std::max(picture.width, picture.height);
  if (longer < kSmallestPictureSide) {
    // Rounded up: a longer side of 100 gives 419 / 100 = 4, so 400.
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
  // For a 1920x1080 picture in 1918x1080, the height rounds to 1079 and the whole area is
  // returned.
  if (std::abs(fitted.width - area.width) <= 1 &&
      std::abs(fitted.height - area.height) <= 1) {
    return area;
  }
  return {std::min(fitted.width, area.width),
          std::min(fitted.height, area.height)};
}

cv::Rect placeOnBlack(const cv::Mat& picture, cv::Size area, cv::Mat& scaled,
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
  // The canvas may still hold an earlier picture, as create keeps memory of the same size and
  // type, so the four borders are blackened each time. An odd remainder goes right or below: 98
  // columns in 101 leave 1 and 2.
  canvas.rowRange(0, place.y).setTo(black);
  canvas.rowRange(place.y + place.height, area.height).setTo(black);
  canvas(cv::Rect(0, place.y, place.x, place.height)).setTo(black);
  canvas(cv::Rect(place.x + place.width, place.y,
                  area.width - place.x - place.width, place.height))
      .setTo(black);
  source->copyTo(canvas(place));
  return place;
}

}  // namespace drs
