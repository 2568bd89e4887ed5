#pragma once
// How far the second frame of a pair is from the first, as FFmpeg's psnr
// and ssim filters measure it: on the frames as decoded, at full size and
// the stream's depth.

#include <array>
#include <cstdint>
#include <optional>

#include "frame/ffmpeg.h"

namespace drs {

struct PairMetrics {
  // In dB; infinite where the planes are the same.
  double psnrY = 0.0;
  double psnrU = 0.0;
  double psnrV = 0.0;
  // Of the mean squared error over every sample of the three planes.
  double psnrAll = 0.0;
  double ssimY = 0.0;
  // What the means over many pairs are taken from: each plane's mean
  // squared error and all three's, in the frames' own levels squared, and
  // the largest level.
  std::array<double, 3> mse{};
  double mseAll = 0.0;
  double peak = 0.0;
};

// PSNR of a mean squared error, where `peak` is the largest level.
double psnrOf(double mse, double peak);

// The pixel format a pair is measured in: the first frame's own where
// its planes are read as they are, else 4:4:4 at its depth; nothing for
// a format FFmpeg does not describe.
std::optional<AVPixelFormat> measuredFormat(const AVFrame& first);

// The frame in `format` at `size`, by FFmpeg's scaler as its scale filter
// does by default (bicubic), into `into`; the frame itself where it is in
// that form already; null where the scaler fails.
const AVFrame* measuredForm(const AVFrame& frame, AVPixelFormat format,
                            cv::Size size, ffmpeg::Scaler& scaler,
                            ffmpeg::Frame& into);

// Measures pairs; keeps what it converts with from pair to pair.
class PairMeter {
 public:
  PairMeter();
  // The metrics of the pair; the second is brought to the first's size
  // and pixel format first where they differ, by FFmpeg's scaler as its
  // scale filter does by default (bicubic). Nothing for frames that no
  // metric can be taken of.
  std::optional<PairMetrics> measure(const AVFrame& first,
                                     const AVFrame& second);

 private:
  ffmpeg::Scaler firstScaler_;
  ffmpeg::Scaler secondScaler_;
  ffmpeg::Frame firstConverted_;
  ffmpeg::Frame secondConverted_;
};

}  // namespace drs
