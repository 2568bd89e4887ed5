#pragma once
// A clip as one of the readers gives it read from its start, frame after
// frame: what every frame served in any other way must equal.

#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "reel/reader.h"

namespace drs::testing {

struct Decoded {
  std::vector<cv::Mat> frames;
  std::vector<double> timesMs;
  double fps = 0.0;
  double count = 0.0;  // as the file's header tells it
  bool timed = false;  // the reader places frames by their own times
};

Decoded decodeFromStart(const std::string& path, ReaderKind kind);

// The clip opened by FFmpeg's libraries, its first frame read into
// `frame`; null where it does not open or gives no frame.
std::unique_ptr<Reader> readFirstFrame(const std::string& path, Frame& frame);

// The whole frame as the screen shows it: upright 8-bit BGR.
cv::Mat pictureOf(const Frame& frame);

// Frame `frame` of a clip coded as limited-range BT.709, as FFmpeg's own
// tool converts it to full-range RGB (`rgb24`, or `rgb48le` for 16 bits),
// written to the PNG file `scratch` and read back as the vision library
// keeps pictures (BGR); empty where the tool fails.
cv::Mat toolsRgb(const std::string& clip, int frame, const std::string& format,
                 const std::string& scratch);

// The most that any sample of two pictures of one size and type differs
// by; infinite where their sizes or types differ.
double mostApart(const cv::Mat& a, const cv::Mat& b);

// The readers that the reel's tests run against, with their names.
struct ReaderCase {
  const char* name;
  ReaderKind kind;
};
constexpr ReaderCase kFfmpegReader{"ffmpeg", ReaderKind::Ffmpeg};
constexpr ReaderCase kCaptureReader{"capture", ReaderKind::Capture};

}  // namespace drs::testing
