#pragma once
// A part of a Y'CbCr frame averaged down by a power of two before its
// colours are converted. Shrunk that far, converting 8-bit video at its
// own size and averaging the colours after would spend the conversion on
// pixels then averaged away, and hold a whole frame's colours for it
// (25 MiB a video at 2160p); the scaler's own scaling path, which deeper
// video would take, costs several times the averaging. The colour
// conversion is affine, so averaging first agrees but for rounding and
// the clipping of colours beyond the screen's.

#include <array>
#include <opencv2/core.hpp>

#include "frame/ffmpeg.h"

namespace drs {

// What averaging does with the chroma: averages it down with the luma,
// each plane by the same factor, so that the frame keeps its own format
// (for the scaler's fast converter of 8-bit video, whose last halving of
// the converted picture then gives each pixel shown a chroma sample of
// its own); or to one chroma sample for each luma sample (4:4:4), which
// keeps the detail the colours have on the screen at once.
enum class HalvedChroma { Kept, Full };

class PlaneHalver {
 public:
  // `cut` of the frame, which starts on multiples of `factor` times the
  // chroma grid, averaged `factor` times down each way. An odd last row or
  // column of a halving is left out, as in the halvings of a converted
  // picture. The frame given lives until the next call. Nothing for the
  // formats not averaged here: only planar Y'CbCr of 8, 10 or 12 bits
  // without alpha, whose chroma is subsampled by at most two each way, is.
  const AVFrame* halve(const AVFrame& frame, const cv::Rect& cut, int factor,
                       HalvedChroma chroma);

 private:
  static constexpr int kPlanes = 3;
  std::array<cv::Mat, kPlanes> planes_;
  std::array<cv::Mat, kPlanes> between_;  // a halving's picture before the next
  ffmpeg::Frame halved_;
};

}  // namespace drs
