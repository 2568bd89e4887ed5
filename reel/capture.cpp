#include "reel/capture.h"

#include <cmath>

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

bool Capture::open(const std::string& path) {
  handle_.reset();
  turn_ = kNoTurn;
  const LibraryCodecs* codecs = libraryCodecs();
  if (codecs == nullptr) return false;
  double angle = 0.0;
  void* opened = codecs->openCapture(path.c_str(), &angle);
  if (opened == nullptr) return false;
  handle_ = std::unique_ptr<void, CaptureCloser>(opened, CaptureCloser{codecs});
  if (std::isfinite(angle)) turn_ = turnForAngle(angle);
  return true;
}

bool Capture::readUpright(cv::Mat& picture) {
  if (!handle_) return false;
  const LibraryCodecs& codecs = *handle_.get_deleter().codecs;
  if (turn_ == kNoTurn) return codecs.read(handle_.get(), &picture);
  if (!codecs.read(handle_.get(), &scratch_)) return false;
  cv::rotate(scratch_, picture, turn_);
  return true;
}

bool Capture::grab() {
  return handle_ && handle_.get_deleter().codecs->grab(handle_.get());
}

double Capture::get(int property) const {
  if (!handle_) return 0.0;
  return handle_.get_deleter().codecs->get(handle_.get(), property);
}

bool Capture::set(int property, double value) {
  return handle_ &&
         handle_.get_deleter().codecs->set(handle_.get(), property, value);
}

}  // namespace drs
