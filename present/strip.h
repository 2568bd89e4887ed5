#pragma once
// The strip below the pictures that plots PSNR-Y over the whole length: a
// column for each run of pairs at its worst, on a scale that makes the
// worst stand out, the pair on screen marked, what is not measured yet
// shown as such, a time axis below it, and words that tell what it shows.

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame_index.h"
#include "present/strip_text.h"

namespace drs {

// Rows of the plot: enough to tell a dip from the rest.
constexpr int kStripPlotRows = 48;
// Rows of the time axis below it: its ticks and their labels.
constexpr int kStripAxisRows = 18;
constexpr int kStripRows = kStripPlotRows + kStripAxisRows;

// The scale of `measured`: from a decibel below the worst to a quarter of
// the way from the middle of the rest up again.
StripScale stripScale(const std::vector<float>& measured);

// The column of the strip `width` wide that shows pair `pair` of `pairs`,
// and the pair that a column shows (its first).
int stripColumn(FrameIndex pair, FrameIndex pairs, int width);
FrameIndex stripPair(int column, FrameIndex pairs, int width);

// The readout of the pair under the pointer, and the pointer's column.
struct StripHover {
  int column = 0;
  std::string text;
};

// Everything the strip shows.
struct StripDrawing {
  // Each column's worst PSNR-Y; nothing where none is measured yet.
  std::vector<std::optional<float>> worstByColumn;
  std::optional<StripScale> scale;  // nothing before the first figure
  std::optional<int> current;       // the column of the pair on screen
  std::string legend;
  std::vector<AxisTick> ticks;
  std::vector<StripMark> marks;
  std::optional<StripHover> hover;
};

// Where the readout's box stands in a strip `width` wide: at the top, on
// the side away from the pointer, so that the bars under it stay in
// sight.
cv::Rect hoverBox(const StripHover& hover, int width);

// Draws the strip into `strip` (kStripRows high): each column's worst
// PSNR-Y as a bar, nothing measured as a dim hatch, the marks, `current`
// marked, the legend over the plot, the readout on the side away from the
// pointer, and the axis below.
void drawStrip(const StripDrawing& drawing, cv::Mat& strip);

}  // namespace drs
