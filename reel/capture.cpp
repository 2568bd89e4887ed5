#include "reel/capture.h"

#include <cmath>
#include <mutex>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/videoio/registry.hpp>

namespace drs {
namespace {

constexpr int kQuarterTurn = 90;
constexpr int kHalfTurn = 180;
constexpr int kThreeQuarterTurn = 270;
constexpr int kFullTurn = 360;

}  // namespace

// The library's own turn goes the other way for the quarter turns, so the
// turn is made by us.
int turnForAngle(double rotationDegrees) {
  // A matrix read back gives its angle within a rounding of the quarter.
  int degrees = static_cast<int>(std::lround(rotationDegrees) % kFullTurn);
  if (degrees < 0) degrees += kFullTurn;
  switch (degrees) {
    case kQuarterTurn:
      return cv::ROTATE_90_COUNTERCLOCKWISE;
    case kHalfTurn:
      return cv::ROTATE_180;
    case kThreeQuarterTurn:
      return cv::ROTATE_90_CLOCKWISE;
    default:
      return kNoTurn;
  }
}

namespace {

int takeOverRotation(cv::VideoCapture& capture) {
  capture.set(cv::CAP_PROP_ORIENTATION_AUTO, 0.0);
  // A back end that keeps turning the frames itself is left to it.
  if (capture.get(cv::CAP_PROP_ORIENTATION_AUTO) != 0.0) return kNoTurn;
  return turnForAngle(capture.get(cv::CAP_PROP_ORIENTATION_META));
}

}  // namespace

bool openCapture(cv::VideoCapture& capture, const std::string& path,
                 int& turn) {
  turn = kNoTurn;
  // The library's own warnings (a back end missing, a property it does
  // not know) are no business of the person comparing videos. Once, as
  // both videos open at once.
  static const bool quiet = [] {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    return true;
  }();
  (void)quiet;
  // The back ends load their plugins on a first open through a loader
  // that is not safe from two threads at once: one capture opens at a
  // time, whichever reel or test opens it.
  static std::mutex opening;
  const std::lock_guard<std::mutex> one(opening);
  for (const cv::VideoCaptureAPIs api :
       cv::videoio_registry::getStreamBackends()) {
    if (api == cv::CAP_GSTREAMER) continue;
    if (!capture.open(path, api)) continue;
    turn = takeOverRotation(capture);
    return true;
  }
  return false;
}

bool readUpright(cv::VideoCapture& capture, int turn, cv::Mat& scratch,
                 cv::Mat& picture) {
  if (turn == kNoTurn) return capture.read(picture) && !picture.empty();
  if (!capture.read(scratch) || scratch.empty()) return false;
  cv::rotate(scratch, picture, turn);
  return true;
}

}  // namespace drs
