/*
 * Turns PSNR figures into a small bar chart and maps between frame pairs and its columns. The
 * figures set a scale running from just below the worst to a little above the median, and drawing
 * turns each column's figure into a bar height on it. Nothing is kept between calls, so scale and
 * column figures must be passed in together.
 */
#include "present/strip.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace drs {
namespace {

constexpr double kBelowWorstDb = 1.0;
constexpr double kAboveMiddleShare = 0.25;
constexpr double kNarrowestDb = 1.0;  // a scale of identical figures
const cv::Scalar kBar(170, 170, 170);
const cv::Scalar kBackground(24, 24, 24);
const cv::Scalar kUnmeasured(70, 50, 50);
const cv::Scalar kCurrent(0, 220, 255);  // yellow: BGR
constexpr int kHatchEvery = 4;

}  // namespace

StripScale stripScale(const std::vector<float>& measured) {
  std::vector<float> finite;
  for (const float figure : measured)
    if (std::isfinite(figure)) finite.push_back(figure);
  if (finite.empty()) return {};
  // With an even count this is the upper of the two middle figures.
  const auto middle =
      finite.begin() + static_cast<std::ptrdiff_t>(finite.size() / 2);
  std::nth_element(finite.begin(), middle, finite.end());
  const double median = *middle;
  const double worst = *std::min_element(finite.begin(), finite.end());
  StripScale scale;
  scale.low = std::floor(worst - kBelowWorstDb);
  // Figures 30, 40 and 44 give a scale from 29 to 43, so 44 is cut off at full height.
  scale.high = std::ceil(median + (median - worst) * kAboveMiddleShare);
  scale.high = std::max(scale.high, scale.low + kNarrowestDb);
  return scale;
}

int stripColumn(FrameIndex pair, FrameIndex pairs, int width) {
  if (pairs <= 0 || width <= 0) return 0;
  const FrameIndex column = pair * width / pairs;
  return static_cast<int>(std::clamp<FrameIndex>(column, 0, width - 1));
}

// Rounding up undoes stripColumn's rounding down: with 10 pairs on 4 columns, column 1 gives pair
// 3, while pair 2 still falls in column 0.
FrameIndex stripPair(int column, FrameIndex pairs, int width) {
  if (pairs <= 0 || width <= 0) return 0;
  // The first pair whose column it is.
  const FrameIndex pair =
      (static_cast<FrameIndex>(column) * pairs + width - 1) / width;
  return std::clamp<FrameIndex>(pair, 0, pairs - 1);
}

void drawStrip(const std::vector<std::optional<float>>& worstByColumn,
               const StripScale& scale, std::optional<int> current,
               cv::Mat& strip) {
  strip.setTo(kBackground);
  const int rows = strip.rows;
  const double span = scale.high - scale.low;
  for (int column = 0; column < strip.cols; ++column) {
    if (static_cast<std::size_t>(column) >= worstByColumn.size()) break;
    const std::optional<float>& figure =
        worstByColumn[static_cast<std::size_t>(column)];
    if (!figure) {
      // Starting one row lower in each next column makes the dots run diagonally.
      for (int row = column % kHatchEvery; row < rows; row += kHatchEvery)
        strip.at<cv::Vec3b>(row, column) = {
            static_cast<unsigned char>(kUnmeasured[0]),
            static_cast<unsigned char>(kUnmeasured[1]),
            static_cast<unsigned char>(kUnmeasured[2])};
      continue;
    }
    // Infinite PSNR, as identical pictures give, fills the column.
    const double share =
        std::isfinite(*figure) ? (*figure - scale.low) / span : 1.0;
    const int height =
        std::clamp(static_cast<int>(std::lround(share * rows)), 1, rows);
    cv::line(strip, {column, rows - 1}, {column, rows - height}, kBar);
  }
  // Drawn last, so that no bar covers the mark.
  if (current && *current >= 0 && *current < strip.cols)
    cv::line(strip, {*current, 0}, {*current, rows - 1}, kCurrent);
}

}  // namespace drs
