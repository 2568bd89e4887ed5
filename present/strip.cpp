/*
 * Paints per-column figures as a bar plot with marks, words and a time axis, and maps pairs to
 * columns and back. drawStrip works in layers, each over the last: background, bars, marks, the
 * current column, then the words; the axis goes in the rows below the plot. The plot is a view on
 * the strip's own pixels, so drawing on it changes the strip. Bars follow the scale handed in with
 * the drawing, which stripScale can derive from the figures.
 */
#include "present/strip.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace drs {
namespace {

constexpr double kBelowWorstDb = 1.0;
constexpr double kAboveMiddleShare = 0.25;
constexpr double kNarrowestDb = 1.0;  // a scale of identical figures
const cv::Scalar kBar(170, 170, 170);
const cv::Scalar kBackground(24, 24, 24);
const cv::Scalar kUnmeasured(70, 50, 50);
const cv::Scalar kCurrent(0, 220, 255);    // yellow: BGR
const cv::Scalar kDropped(40, 40, 255);    // red
const cv::Scalar kRepeated(255, 160, 40);  // blue
const cv::Scalar kDamaged(255, 60, 255);   // magenta
const cv::Scalar kText(230, 230, 230);
const cv::Scalar kTextBox(0, 0, 0);
const cv::Scalar kAxis(120, 120, 120);
constexpr int kHatchEvery = 4;
constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double kFontScale = 0.4;  // about 9 pixels high: beside a 48-row plot
constexpr int kTextMargin = 3;      // around the words on their box
constexpr int kMarkRows = 7;        // a drop's or a repeat's mark
constexpr int kTickRows = 4;
// Row 63 of the strip's 66: the two rows left below the baseline take the tails of letters.
constexpr int kAxisBaseline = kStripPlotRows + kTickRows + 11;

// Starting at column % 4 shifts the dots a row per column, so neighbouring columns form diagonals:
// column 5 gets rows 1, 5, 9 and so on. Pixels are written as Vec3b, so the plot must have three
// 8-bit channels.
void hatch(cv::Mat& plot, int column) {
  for (int row = column % kHatchEvery; row < plot.rows; row += kHatchEvery)
    plot.at<cv::Vec3b>(row, column) = {
        static_cast<unsigned char>(kUnmeasured[0]),
        static_cast<unsigned char>(kUnmeasured[1]),
        static_cast<unsigned char>(kUnmeasured[2])};
}

void drawBars(const StripDrawing& drawing, cv::Mat& plot) {
  const int rows = plot.rows;
  const StripScale scale = drawing.scale.value_or(StripScale{});
  const double span = scale.high - scale.low;
  // The figures may be fewer or more than the plot's columns; columns beyond the figures keep the
  // background.
  const int columns =
      std::min(plot.cols, static_cast<int>(drawing.worstByColumn.size()));
  for (int column = 0; column < columns; ++column) {
    const std::optional<float>& figure =
        drawing.worstByColumn[static_cast<std::size_t>(column)];
    if (!figure) {
      hatch(plot, column);
      continue;
    }
    // An infinite figure, as identical pictures give, has no place on the scale and fills the
    // whole height. On a scale of 30 to 45, a figure of 40 gives 10 / 15, so 32 of 48 rows.
    const double share =
        std::isfinite(*figure) ? (*figure - scale.low) / span : 1.0;
    // At least one row, so that a figure at or below the scale's low end still differs from an
    // unmeasured column; at most all rows for one above its high end.
    const int height =
        std::clamp(static_cast<int>(std::lround(share * rows)), 1, rows);
    cv::line(plot, {column, rows - 1}, {column, rows - height}, kBar);
  }
}

// Drops hang from the top and repeats stand on the bottom, seven rows each, so both stay visible
// when they share a column of the 48-row plot.
void drawMarks(const std::vector<StripMark>& marks, cv::Mat& plot) {
  const int bottom = plot.rows - 1;
  for (const StripMark& mark : marks) {
    const int x = mark.column;
    switch (mark.kind) {
      case StripMarkKind::Dropped:  // a wedge from the top
        cv::fillConvexPoly(
            plot,
            std::vector<cv::Point>{{x - 3, 0}, {x + 3, 0}, {x, kMarkRows - 1}},
            kDropped);
        break;
      case StripMarkKind::Repeated:  // a wedge from the bottom
        cv::fillConvexPoly(
            plot,
            std::vector<cv::Point>{
                {x - 3, bottom}, {x + 3, bottom}, {x, bottom - kMarkRows + 1}},
            kRepeated);
        break;
      case StripMarkKind::Damaged:  // the whole height
        cv::line(plot, {x, 0}, {x, bottom}, kDamaged);
        break;
    }
  }
}

cv::Size textSize(const std::string& text) {
  int baseline = 0;
  return cv::getTextSize(text, kFont, kFontScale, 1, &baseline);
}

// The measured height stops at the baseline; the 2 extra rows make room for what hangs below it.
cv::Rect boxAround(const std::string& text, int left) {
  const cv::Size size = textSize(text);
  return {left, 0, size.width + 2 * kTextMargin,
          size.height + 2 * kTextMargin + 2};
}

// Words on a box of their own, so that they read over the bars.
void boxedText(cv::Mat& strip, const std::string& text, int left) {
  cv::rectangle(strip, boxAround(text, left) & cv::Rect({}, strip.size()),
                kTextBox, cv::FILLED);
  // putText takes the baseline's left end, so the text's height is added to the margin to get down
  // from the box's top.
  cv::putText(strip, text,
              {left + kTextMargin, textSize(text).height + kTextMargin}, kFont,
              kFontScale, kText, 1, cv::LINE_AA);
}

// Needs a strip taller than the plot, since the axis line lies in the first row below it.
void drawAxis(const std::vector<AxisTick>& ticks, cv::Mat& strip) {
  cv::line(strip, {0, kStripPlotRows}, {strip.cols - 1, kStripPlotRows}, kAxis);
  for (const AxisTick& tick : ticks) {
    cv::line(strip, {tick.column, kStripPlotRows},
             {tick.column, kStripPlotRows + kTickRows}, kAxis);
    // The label starts at its tick, but never runs off the right edge.
    const int width = textSize(tick.label).width;
    // In a strip 400 wide, a label 30 wide for a tick at 390 starts at 369. A label wider than the
    // strip starts at 0, so its beginning stays readable.
    const int left = std::max(0, std::min(tick.column, strip.cols - width - 1));
    cv::putText(strip, tick.label, {left, kAxisBaseline}, kFont, kFontScale,
                kText, 1, cv::LINE_AA);
  }
}

}  // namespace

// Infinite figures are left out, as they would stretch the scale without end. For 30, 38, 40, 42
// and infinity the median is 40 and the worst 30, so the scale runs from 29 to 43 (42.5 rounded
// up).
StripScale stripScale(const std::vector<float>& measured) {
  std::vector<float> finite;
  for (const float figure : measured)
    if (std::isfinite(figure)) finite.push_back(figure);
  if (finite.empty()) return {};
  const auto middle =
      finite.begin() + static_cast<std::ptrdiff_t>(finite.size() / 2);
  std::nth_element(finite.begin(), middle, finite.end());
  const double median = *middle;
  const double worst = *std::min_element(finite.begin(), finite.end());
  StripScale scale;
  scale.low = std::floor(worst - kBelowWorstDb);
  scale.high = std::ceil(median + (median - worst) * kAboveMiddleShare);
  // drawBars divides by this span, so it must not be zero.
  scale.high = std::max(scale.high, scale.low + kNarrowestDb);
  return scale;
}

// Multiplies before dividing, so that the integer division keeps the proportion: pair 7 of 1000 in
// 400 columns gives 2800 / 1000, column 2. Pairs out of range land on the nearest edge.
int stripColumn(FrameIndex pair, FrameIndex pairs, int width) {
  if (pairs <= 0 || width <= 0) return 0;
  const FrameIndex column = pair * width / pairs;
  return static_cast<int>(std::clamp<FrameIndex>(column, 0, width - 1));
}

FrameIndex stripPair(int column, FrameIndex pairs, int width) {
  if (pairs <= 0 || width <= 0) return 0;
  // The first pair whose column it is.
  const FrameIndex pair =
      (static_cast<FrameIndex>(column) * pairs + width - 1) / width;
  // With fewer pairs than columns the rounding can pass the end: column 399 of 400 for 100 pairs
  // gives 100, held to 99.
  return std::clamp<FrameIndex>(pair, 0, pairs - 1);
}

cv::Rect hoverBox(const StripHover& hover, int width) {
  const int boxWidth = boxAround(hover.text, 0).width;
  // In a strip 400 wide, a pointer at column 200 or beyond puts the box at 0; before that, the box
  // ends at the right edge.
  const bool onTheLeft = hover.column >= width / 2;
  return boxAround(hover.text, onTheLeft ? 0 : std::max(0, width - boxWidth));
}

void drawStrip(const StripDrawing& drawing, cv::Mat& strip) {
  strip.setTo(kBackground);
  cv::Mat plot = strip.rowRange(0, std::min(kStripPlotRows, strip.rows));
  drawBars(drawing, plot);
  drawMarks(drawing.marks, plot);
  if (drawing.current && *drawing.current >= 0 && *drawing.current < strip.cols)
    cv::line(plot, {*drawing.current, 0}, {*drawing.current, plot.rows - 1},
             kCurrent);
  // The readout takes the legend's place, so the two never overlap.
  if (drawing.hover) {
    boxedText(plot, drawing.hover->text,
              hoverBox(*drawing.hover, strip.cols).x);
  } else {
    boxedText(plot, drawing.legend, 0);
  }
  if (strip.rows > kStripPlotRows) drawAxis(drawing.ticks, strip);
}

}  // namespace drs
