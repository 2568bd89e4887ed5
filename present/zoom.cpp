#include "present/zoom.h"

#include <algorithm>
#include <cmath>

namespace drs {
namespace {

constexpr float kHalf = 0.5F;
constexpr int kMinExtent = 1;       // a rectangle is never empty
constexpr double kWholeZoom = 1.0;  // the whole picture, the least zoom

// Holds one axis of the rectangle inside [0, full); returns its start.
int holdInside(float& centre, int full, int extent) {
  const auto fullF = static_cast<float>(full);
  const float half = static_cast<float>(extent) * kHalf;
  // Any start below -1 or past the end is held at an edge below, so
  // bounding it first changes nothing but keeps the conversion defined.
  const float start = std::clamp(centre * fullF - half, -2.0F, fullF + 1.0F);
  int first = static_cast<int>(start);
  if (first < 0) {
    first = 0;
    centre = half / fullF;
  }
  if (first + extent > full) {
    first = full - extent;
    centre = (fullF - half) / fullF;
    // In single precision that centre can land a hair short, and the next
    // pass would then truncate to one pixel left of the edge: a picture that
    // jumps while paused. The nearest centre that keeps the edge is taken.
    while (static_cast<int>(centre * fullF - half) < first) {
      centre = std::nextafter(centre, 2.0F);
    }
  }
  return first;
}

int zoomedExtent(int full, double zoom) {
  return std::max(kMinExtent, static_cast<int>(full / zoom));
}

}  // namespace

cv::Rect computeViewRect(cv::Size common, double zoom, float& centerX,
                         float& centerY) {
  const int width = common.width;
  const int height = common.height;
  const cv::Rect whole(0, 0, width, height);
  if (!(zoom > kZoomThreshold) || width <= 0 || height <= 0) return whole;
  const int cw = zoomedExtent(width, zoom);
  const int ch = zoomedExtent(height, zoom);
  const int x = holdInside(centerX, width, cw);
  const int y = holdInside(centerY, height, ch);
  return {x, y, cw, ch};
}

double oneToOneZoom(const Composition& how, cv::Size first) {
  if (how.slot.empty() || how.common.empty() || first.empty())
    return kWholeZoom;
  // Scaled, a pixel of the first video is common / first of the common
  // size's; centred at its own size, one.
  const double commonToFirst =
      how.fitMode == Scale ? static_cast<double>(how.common.width) / first.width
                           : 1.0;
  const double extent = std::round(how.slot.width * commonToFirst);
  // Half a pixel over, so that the rectangle's truncated width is exactly
  // that extent: a pixel more or less would resample every pixel.
  return std::max(kWholeZoom, how.common.width / (extent + kHalf));
}

}  // namespace drs
