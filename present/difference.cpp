#include "present/difference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <opencv2/core/hal/intrin.hpp>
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

// Any difference past this many levels from grey, once amplified, shows
// as black or white: held within it first, the amplified difference fits
// 16 bits whatever the gain.
constexpr int kGreyReach = 128;
constexpr int kGreyLevel = static_cast<int>(kDifferenceGrey);

// (b - a) * gain + grey, held within a byte, for `count` bytes of a row:
// one pass over the three rows, where a subtraction to 16 bits and a
// conversion back made two passes and a picture between them.
void differenceRow(const uchar* a, const uchar* b, int count, int gain,
                   uchar* out) {
  const int below = -(kGreyReach / gain + 1);
  const int above = kGreyReach / gain + 1;
  int at = 0;
#if CV_SIMD
  const cv::v_int16 low = cv::vx_setall_s16(static_cast<short>(below));
  const cv::v_int16 high = cv::vx_setall_s16(static_cast<short>(above));
  const cv::v_int16 times = cv::vx_setall_s16(static_cast<short>(gain));
  const cv::v_int16 grey = cv::vx_setall_s16(static_cast<short>(kGreyLevel));
  const auto amplified = [&](const cv::v_uint16& from, const cv::v_uint16& to) {
    const cv::v_int16 step =
        cv::v_reinterpret_as_s16(to) - cv::v_reinterpret_as_s16(from);
    return cv::v_mul_wrap(cv::v_min(cv::v_max(step, low), high), times) + grey;
  };
  for (; at + cv::v_uint8::nlanes <= count; at += cv::v_uint8::nlanes) {
    cv::v_uint16 a0;
    cv::v_uint16 a1;
    cv::v_uint16 b0;
    cv::v_uint16 b1;
    cv::v_expand(cv::vx_load(a + at), a0, a1);
    cv::v_expand(cv::vx_load(b + at), b0, b1);
    cv::v_store(out + at, cv::v_pack_u(amplified(a0, b0), amplified(a1, b1)));
  }
#endif
  for (; at < count; ++at) {
    const int step = std::clamp(b[at] - a[at], below, above);
    out[at] = cv::saturate_cast<uchar>(step * gain + kGreyLevel);
  }
}

}  // namespace

void differencePicture(const cv::Mat& first, const cv::Mat& second, int gain,
                       cv::Mat& difference) {
  cv::Mat a;
  cv::Mat b;
  alike(first, second, a, b);
  difference.create(a.size(), a.type());
  const int bytes = a.cols * a.channels();
  const int positiveGain = std::max(gain, 1);
  // In stripes side by side: a 1080p picture then costs the loop no more
  // than a view of both.
  cv::parallel_for_(cv::Range(0, kStripes), [&](const cv::Range& range) {
    for (int stripe = range.start; stripe < range.end; ++stripe) {
      const cv::Range rows = stripeRows(a.rows, stripe);
      for (int row = rows.start; row < rows.end; ++row) {
        differenceRow(a.ptr<uchar>(row), b.ptr<uchar>(row), bytes, positiveGain,
                      difference.ptr<uchar>(row));
      }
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
