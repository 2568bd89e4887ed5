/*
 * Gives tests reference pictures, taken from a reader run from its first frame or from FFmpeg's
 * command-line tool. It also measures how far two pictures lie apart. Both reader paths convert
 * through a FrameConverter and hand back clones, so the pictures outlast it.
 */
#include "tests/decoded.h"

#include <limits>
#include <opencv2/imgcodecs.hpp>

#include "frame/convert.h"
#include "tests/fixtures/files.h"

namespace drs::testing {

cv::Mat toolsRgb(const std::string& clip, int frame, const std::string& format,
                 const std::string& scratch) {
  if (!fixtures::runFfmpeg(
          "-i " + clip + " -vf trim=start_frame=" + std::to_string(frame) +
          ",scale=in_color_matrix=bt709:in_range=tv:out_range=pc:flags="
          "bicubic+accurate_rnd,format=" +
          format + " -frames:v 1 " + scratch))
    return {};
  // Unchanged keeps 16-bit samples at 16 bits; the default flag would cut them to 8.
  return cv::imread(scratch, cv::IMREAD_UNCHANGED);
}

double mostApart(const cv::Mat& a, const cv::Mat& b) {
  // cv::norm throws on unequal sizes or types, so a mismatch is answered first.
  if (a.size() != b.size() || a.type() != b.type())
    return std::numeric_limits<double>::infinity();
  return cv::norm(a, b, cv::NORM_INF);
}

Decoded decodeFromStart(const std::string& path, ReaderKind kind) {
  Decoded video;
  ReaderOptions options;
  options.kind = kind;
  const std::unique_ptr<Reader> reader = openReader(path, options);
  if (!reader) return video;
  video.fps = reader->framesPerSecond();
  video.count = reader->frameCount();
  video.timed = reader->exact();
  FrameConverter converter;
  Frame frame;
  FrameRead read;
  while (reader->read(&frame, read)) {
    // Cloned because the next turn reuses both the frame and the converter.
    video.frames.push_back(converter.whole(frame).clone());
    // A frame whose time does not move on (a raw stream's, or the last
    // few a decoder hands out) is one frame after the one before.
    double timeMs = read.timeMs;
    // Negated so that a NaN time is replaced too. At 25 fps, 120 ms followed by 120 ms becomes
    // 160.
    if (!video.timesMs.empty() && !(timeMs > video.timesMs.back()))
      timeMs = video.timesMs.back() + 1000.0 / video.fps;
    video.timesMs.push_back(timeMs);
  }
  return video;
}

std::unique_ptr<Reader> readFirstFrame(const std::string& path, Frame& frame) {
  ReaderOptions options;
  options.kind = ReaderKind::Ffmpeg;
  std::unique_ptr<Reader> reader = openReader(path, options);
  FrameRead read;
  if (!reader || !reader->read(&frame, read)) return nullptr;
  return reader;
}

cv::Mat pictureOf(const Frame& frame) {
  FrameConverter converter;
  return converter.whole(frame).clone();
}

}  // namespace drs::testing
