#pragma once
// A decoded frame's colours as its stream's tags give them, and their
// conversion to the screen's 8-bit BGR by FFmpeg's scaler: the matrix, the
// range and the chroma siting as tagged, and as players take an untagged
// stream (BT.709 from HD sizes up, BT.601 below, limited range unless the
// pixel format is a full-range one).

#include <opencv2/core.hpp>
#include <string>

#include "reel/ffmpeg.h"

namespace drs {

struct ColourTags {
  int width = 0;
  int height = 0;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;  // the one converted by
  bool matrixTagged = false;
  bool fullRange = false;
  AVChromaLocation siting = AVCHROMA_LOC_UNSPECIFIED;
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
};

bool operator==(const ColourTags& a, const ColourTags& b);

ColourTags tagsOf(const AVFrame& frame);
// As the labels show it: "yuv420p10le BT.709 limited", say.
std::string describe(const ColourTags& tags);

// Converts whole frames, on `threads` threads, with a scaler kept while
// the frames' tags stay the same.
class ColourConverter {
 public:
  explicit ColourConverter(int threads = 1) : threads_(threads) {}
  // Whether the scaler is set up for frames with these tags.
  [[nodiscard]] bool matches(const ColourTags& tags) const;
  // The frame as 8-bit BGR into `picture`, which keeps its memory where
  // the size fits; black where the scaler cannot convert it.
  void convert(const AVFrame& frame, const ColourTags& tags, cv::Mat& picture);

 private:
  void setUp(const ColourTags& tags);

  int threads_;
  ffmpeg::Scaler scaler_;
  ColourTags tags_;
};

}  // namespace drs
