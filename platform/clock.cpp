/*
 * Reads OpenCV's tick counter, either raw beside its frequency for a Clock or already turned into
 * milliseconds for clockMs.
 */
#include "platform/clock.h"

#include <opencv2/core/utility.hpp>

namespace drs {

Clock systemClock() {
  Clock clock;
  clock.now = [] { return static_cast<double>(cv::getTickCount()); };
  clock.ticksPerSecond = cv::getTickFrequency();
  return clock;
}

double clockMs() {
  return static_cast<double>(cv::getTickCount()) * kMsPerSecond /
         cv::getTickFrequency();
}

}  // namespace drs
