#include "present/difference.h"

#include <array>
#include <cmath>
#include <limits>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

namespace drs {
namespace {

constexpr int kGreyChannels = 1;
constexpr int kColourChannels = 3;
constexpr double kPeak = 255.0;
constexpr double kDecibels = 10.0;

// Both as 8-bit pictures with the same channels.
void alike(const cv::Mat& first, const cv::Mat& second, cv::Mat& a,
           cv::Mat& b) {
  a = first;
  b = second;
  if (a.channels() == b.channels()) return;
  if (a.channels() == kGreyChannels) cv::cvtColor(first, a, cv::COLOR_GRAY2BGR);
  if (b.channels() == kGreyChannels)
    cv::cvtColor(second, b, cv::COLOR_GRAY2BGR);
  if (a.channels() != kColourChannels) cv::cvtColor(a, a, cv::COLOR_BGRA2BGR);
  if (b.channels() != kColourChannels) cv::cvtColor(b, b, cv::COLOR_BGRA2BGR);
}

// Pictures are worked on in this many stripes of rows side by side.
constexpr int kStripes = 16;

cv::Range stripeRows(int rows, int stripe) {
  return {rows * stripe / kStripes, rows * (stripe + 1) / kStripes};
}

// The sum of squared differences, in stripes: on one thread it would cost
// a 1080p picture a third of the window's pace.
double squaredError(const cv::Mat& a, const cv::Mat& b) {
  std::array<double, kStripes> sums{};
  cv::parallel_for_(cv::Range(0, kStripes), [&](const cv::Range& range) {
    for (int stripe = range.start; stripe < range.end; ++stripe) {
      const cv::Range rows = stripeRows(a.rows, stripe);
      if (rows.empty()) continue;
      sums[static_cast<std::size_t>(stripe)] =
          cv::norm(a.rowRange(rows), b.rowRange(rows), cv::NORM_L2SQR);
    }
  });
  double sum = 0.0;
  for (const double part : sums) sum += part;
  return sum;
}

}  // namespace

void differencePicture(const cv::Mat& first, const cv::Mat& second, int gain,
                       cv::Mat& difference) {
  cv::Mat a;
  cv::Mat b;
  alike(first, second, a, b);
  difference.create(a.size(), a.type());
  // Whole numbers throughout, in stripes side by side: a 1080p picture
  // then costs the loop no more than a view of both.
  cv::parallel_for_(cv::Range(0, kStripes), [&](const cv::Range& range) {
    cv::Mat signedDifference;
    for (int stripe = range.start; stripe < range.end; ++stripe) {
      const cv::Range rows = stripeRows(a.rows, stripe);
      if (rows.empty()) continue;
      cv::subtract(b.rowRange(rows), a.rowRange(rows), signedDifference,
                   cv::noArray(), CV_16S);
      cv::Mat into = difference.rowRange(rows);
      signedDifference.convertTo(into, CV_8U, gain, kDifferenceGrey);
    }
  });
}

double peakSignalToNoise(const cv::Mat& first, const cv::Mat& second) {
  cv::Mat a;
  cv::Mat b;
  alike(first, second, a, b);
  const double values = static_cast<double>(a.total()) * a.channels();
  if (values <= 0.0) return 0.0;
  const double meanSquare = squaredError(a, b) / values;
  if (meanSquare <= 0.0) return std::numeric_limits<double>::infinity();
  return kDecibels * std::log10(kPeak * kPeak / meanSquare);
}

}  // namespace drs
