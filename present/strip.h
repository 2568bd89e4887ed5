#pragma once
// The strip below the pictures that plots PSNR-Y over the whole length: a
// column for each run of pairs at its worst, on a scale that makes the
// worst stand out, the pair on screen marked, and what is not measured
// yet shown as such.

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "frame/frame_index.h"

namespace drs {

// Rows of the strip: enough to tell a dip from the rest.
constexpr int kStripRows = 48;

// The PSNR-Y at the bottom and the top of the strip: from a decibel below
// the worst to a quarter of the way from the middle of the rest up again.
struct StripScale {
  double low = 0.0;
  double high = 1.0;
};
StripScale stripScale(const std::vector<float>& measured);

// The column of the strip `width` wide that shows pair `pair` of `pairs`,
// and the pair that a column shows (its first).
int stripColumn(FrameIndex pair, FrameIndex pairs, int width);
FrameIndex stripPair(int column, FrameIndex pairs, int width);

// Draws the strip into `strip` (kStripRows high): each column's worst
// PSNR-Y as a bar, nothing measured as a dim hatch, and `current` marked.
void drawStrip(const std::vector<std::optional<float>>& worstByColumn,
               const StripScale& scale, std::optional<int> current,
               cv::Mat& strip);

}  // namespace drs
