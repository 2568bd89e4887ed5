// The vision library's capture as a reader, for the files that FFmpeg's
// libraries do not open themselves. Its seeks are not to be trusted, and
// its frames carry no index: the reel checks what it reads.

#include <cmath>
#include <opencv2/videoio.hpp>
#include <optional>

#include "reel/capture.h"
#include "reel/reader.h"
#include "reel/stream_length.h"

namespace drs {
namespace {

// The container's count is the longest of its streams, times its offset
// included; where the video stream tells its own length, that counts.
double countFrames(const Capture& capture, const std::string& path) {
  const double told = capture.get(cv::CAP_PROP_FRAME_COUNT);
  const double fps = capture.get(cv::CAP_PROP_FPS);
  if (!(fps > 0.0) || !std::isfinite(fps)) return told;
  const std::optional<double> seconds = videoStreamSeconds(path);
  if (!seconds) return told;
  return std::round(*seconds * fps);
}

class CaptureReader final : public Reader {
 public:
  explicit CaptureReader(std::string path) : path_(std::move(path)) {}

  bool open() {
    if (!capture_.open(path_)) return false;
    framesPerSecond_ = capture_.get(cv::CAP_PROP_FPS);
    frameCount_ = countFrames(capture_, path_);
    return true;
  }

  bool read(Frame* frame, FrameRead& read) override {
    cv::Mat picture;
    const bool got =
        frame != nullptr ? capture_.readUpright(picture) : capture_.grab();
    if (!got) return false;
    if (frame != nullptr) *frame = Frame::fromPicture(std::move(picture));
    read.index = kIndexUnknown;
    read.timeMs = capture_.get(cv::CAP_PROP_POS_MSEC);
    return true;
  }

  // A capture that itself reports landing elsewhere is caught at once.
  bool seek(FrameIndex target) override {
    const auto frame = static_cast<double>(target);
    capture_.set(cv::CAP_PROP_POS_FRAMES, frame);
    return capture_.get(cv::CAP_PROP_POS_FRAMES) == frame;
  }

  void rewind() override { capture_.open(path_); }

  [[nodiscard]] double framesPerSecond() const override {
    return framesPerSecond_;
  }
  [[nodiscard]] double frameCount() const override { return frameCount_; }
  [[nodiscard]] bool exact() const override { return false; }
  [[nodiscard]] const std::string& format() const override { return format_; }
  // The frame its decoder holds and the picture converted from it.
  [[nodiscard]] int framesInFlight() const override { return 2; }
  [[nodiscard]] std::shared_ptr<const FrameTimes> times() const override {
    return nullptr;
  }

 private:
  std::string path_;
  Capture capture_;
  double framesPerSecond_ = 0.0;
  double frameCount_ = 0.0;
  std::string format_ = "BGR from the capture";
};

}  // namespace

std::unique_ptr<Reader> openCaptureReader(const std::string& path) {
  auto reader = std::make_unique<CaptureReader>(path);
  try {
    if (!reader->open()) return nullptr;
  } catch (...) {
    return nullptr;  // a file the library throws on does not open
  }
  return reader;
}

}  // namespace drs
