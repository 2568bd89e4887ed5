#pragma once
// What differs between the two frames: as a picture, and as one figure.

#include <opencv2/core.hpp>

namespace drs {

// Mid grey where the two agree.
constexpr double kDifferenceGrey = 128.0;

// The second less the first, times `gain`, on mid grey: brighter where the
// second is brighter, darker where it is darker, each channel alike. A
// grey frame beside a colour one is taken as colour.
void differencePicture(const cv::Mat& first, const cv::Mat& second, int gain,
                       cv::Mat& difference);

// The peak signal-to-noise ratio of the second against the first, in dB,
// over every channel of every pixel of two frames of one size, as 8-bit
// values; infinite for identical frames.
double peakSignalToNoise(const cv::Mat& first, const cv::Mat& second);

}  // namespace drs
