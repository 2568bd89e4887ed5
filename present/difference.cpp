#include "present/difference.h"

#include <cmath>
#include <limits>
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

}  // namespace

void differencePicture(const cv::Mat& first, const cv::Mat& second, int gain,
                       cv::Mat& difference) {
  cv::Mat a;
  cv::Mat b;
  alike(first, second, a, b);
  cv::addWeighted(b, gain, a, -gain, kDifferenceGrey, difference, CV_8U);
}

double peakSignalToNoise(const cv::Mat& first, const cv::Mat& second) {
  cv::Mat a;
  cv::Mat b;
  alike(first, second, a, b);
  const double values = static_cast<double>(a.total()) * a.channels();
  if (values <= 0.0) return 0.0;
  const double meanSquare = cv::norm(a, b, cv::NORM_L2SQR) / values;
  if (meanSquare <= 0.0) return std::numeric_limits<double>::infinity();
  return kDecibels * std::log10(kPeak * kPeak / meanSquare);
}

}  // namespace drs
