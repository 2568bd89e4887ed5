#pragma once
// Opening a video and turning its frames upright: what every open of a
// video file does, the first and any later one.

#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>  // the properties' names, nothing it links
#include <string>

#include "frame/frame.h"
#include "platform/codecs.h"

namespace drs {

// The cv::RotateFlags that make upright a picture that a file says is
// turned by this angle counter-clockwise (as FFmpeg's display matrix and
// the library's reading of it give it), kNoTurn for none or an angle that
// is no quarter turn.
int turnForAngle(double counterClockwiseDegrees);

struct CaptureCloser {
  const LibraryCodecs* codecs = nullptr;
  void operator()(void* capture) const { codecs->closeCapture(capture); }
};

// A capture of the library's, by way of its module (platform/codecs.h):
// opened with the first of the library's file back ends that takes the
// file, in the library's own order, leaving out GStreamer (on files that
// it cannot play, an audio file say, it fills the console with its
// complaints, or waits forever), and read upright: the library's own
// rotation is off and the frames are turned as the file's rotation asks.
class Capture {
 public:
  // False where no back end opens it, or the module is missing.
  bool open(const std::string& path);
  void release() { handle_.reset(); }
  // The next frame into `picture` (reusing its memory), turned upright;
  // false where no frame came.
  bool readUpright(cv::Mat& picture);
  bool grab();
  [[nodiscard]] double get(int property) const;
  bool set(int property, double value);

 private:
  std::unique_ptr<void, CaptureCloser> handle_;
  int turn_ = kNoTurn;  // the cv::RotateFlags that make its frames upright
  cv::Mat scratch_;     // where a frame to be turned is decoded
};

}  // namespace drs
