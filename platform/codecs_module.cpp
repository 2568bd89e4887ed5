// The capture and the image writers themselves, in the module that only
// these files' libraries are linked to.

#include <cmath>
#include <limits>
#include <mutex>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>

#include "platform/codecs.h"

namespace drs {
namespace {

cv::VideoCapture& captureOf(void* capture) {
  return *static_cast<cv::VideoCapture*>(capture);
}

double takeOverRotation(cv::VideoCapture& capture) {
  capture.set(cv::CAP_PROP_ORIENTATION_AUTO, 0.0);
  // A back end that keeps turning the frames itself is left to it.
  if (capture.get(cv::CAP_PROP_ORIENTATION_AUTO) != 0.0)
    return std::numeric_limits<double>::quiet_NaN();
  return capture.get(cv::CAP_PROP_ORIENTATION_META);
}

void* openCapture(const char* path, double* angle) {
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
  auto capture = std::make_unique<cv::VideoCapture>();
  for (const cv::VideoCaptureAPIs api :
       cv::videoio_registry::getStreamBackends()) {
    if (api == cv::CAP_GSTREAMER) continue;
    if (!capture->open(path, api)) continue;
    *angle = takeOverRotation(*capture);
    return capture.release();
  }
  return nullptr;
}

void closeCapture(void* capture) {
  delete static_cast<cv::VideoCapture*>(capture);
}

bool read(void* capture, cv::Mat* picture) {
  return captureOf(capture).read(*picture) && !picture->empty();
}

bool grab(void* capture) { return captureOf(capture).grab(); }

double get(void* capture, int property) {
  return captureOf(capture).get(property);
}

bool set(void* capture, int property, double value) {
  return captureOf(capture).set(property, value);
}

bool encodePng(const cv::Mat* picture, std::vector<unsigned char>* bytes) {
  return cv::haveImageWriter(".png") && cv::imencode(".png", *picture, *bytes);
}

constexpr LibraryCodecs kCodecs{openCapture, closeCapture, read,     grab,
                                get,         set,          encodePng};

}  // namespace
}  // namespace drs

extern "C" const drs::LibraryCodecs* dualreelscopeLibraryCodecs() {
  return &drs::kCodecs;
}
