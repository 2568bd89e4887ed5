/*
 * Tints the tiles of a composed picture by their PSNR-Y and draws a legend for the colours.
 * drawTileMap derives one scale from the tiles, paints each place that shows a video with it, and
 * draws the legend last so that no tint covers it. A tile's rectangle goes from the first frame's
 * pixels through onCommonSize and inPlace to pixels of the slot, where it is clipped. An infinite
 * figure marks a tile without difference, which is kept out of the scale and left unpainted.
 * uprightArea supplies the upright coordinates that this path expects.
 */
#include "present/tile_map.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <string>

#include "frame/frame.h"
#include "present/align.h"
#include "present/number.h"

namespace drs {
namespace {

// Enough of the tint to read the scale at a glance, enough of the picture
// to see what the tile holds.
constexpr double kTintShare = 0.45;
constexpr double kLeastSpanDb = 1.0;
constexpr double kFullLevel = 255.0;
constexpr int kOutline = 2;  // pixels: the worst tile stands out
const cv::Scalar kOutlineColour(255, 255, 255);

// The legend: a bar of the scale between its two figures.
constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double kFontScale = 0.4;  // small: it sits over the picture
constexpr int kLegendMargin = 4;
constexpr int kLegendRow = 16;
constexpr int kBarWidth = 128;
constexpr int kBarHeight = 10;
constexpr int kTextGap = 6;
const cv::Scalar kLegendBack(0, 0, 0);
const cv::Scalar kLegendText(255, 255, 255);

// The parts of the picture that show a video, each the view rectangle of
// the common size at the slot's size.
std::vector<cv::Rect> videoPlaces(const Composition& how) {
  if (how.viewMode == Horizontal)
    return {{0, 0, how.slot.width, how.slot.height},
            {how.slot.width, 0, how.slot.width, how.slot.height}};
  if (how.viewMode == Vertical)
    return {{0, 0, how.slot.width, how.slot.height},
            {0, how.slot.height, how.slot.width, how.slot.height}};
  // Difference and Split also come here: both videos share one slot, so a single map covers it,
  // across the divider too.
  return {{0, 0, how.slot.width, how.slot.height}};
}

// A rectangle of the common size within a place showing the view
// rectangle; each edge rounded alone, so that neighbours meet exactly.
cv::Rect inPlace(const Composition& how, const cv::Rect2d& common) {
  // The divisors are nonzero because drawTileMap returns early on an empty view rectangle.
  const double across =
      static_cast<double>(how.slot.width) / how.viewRect.width;
  const double down =
      static_cast<double>(how.slot.height) / how.viewRect.height;
  const auto edge = [](double at, double origin, double scale) {
    return static_cast<int>(std::lround((at - origin) * scale));
  };
  // At a scale of 1.5, tiles spanning 0 to 5 and 5 to 10 get edges 0, 8 and 15, so widths 8 and 7;
  // rounding the widths instead would give 8 twice and overlap by a pixel. The result may reach
  // outside the place, which drawPlace clips.
  const int left = edge(common.x, how.viewRect.x, across);
  const int top = edge(common.y, how.viewRect.y, down);
  const int right = edge(common.x + common.width, how.viewRect.x, across);
  const int bottom = edge(common.y + common.height, how.viewRect.y, down);
  return {left, top, right - left, bottom - top};
}

// `part` is a view into the picture, and the blend has its size and type, so the result lands in
// the picture's own pixels without a reallocation.
void tint(cv::Mat& part, const cv::Scalar& colour) {
  const cv::Mat flat(part.size(), part.type(), colour);
  cv::addWeighted(part, 1.0 - kTintShare, flat, kTintShare, 0.0, part);
}

void drawPlace(const Composition& how, cv::Size first,
               const std::vector<TileShade>& tiles,
               std::optional<std::size_t> worst, const TileScale& scale,
               cv::Mat place) {
  const cv::Rect whole({0, 0}, place.size());
  for (std::size_t index = 0; index < tiles.size(); ++index) {
    const TileShade& tile = tiles[index];
    // The index still counts skipped tiles, since `worst` refers to a position in the full list.
    if (std::isinf(tile.psnrY)) continue;
    const cv::Rect shown =
        inPlace(how, onCommonSize(how.fitMode, tile.area, first, how.common));
    // Zoomed in, tiles can lie partly or wholly outside the view, and a submatrix must stay within
    // its parent.
    const cv::Rect seen = shown & whole;
    if (seen.empty()) continue;
    cv::Mat part = place(seen);
    tint(part, tileColour(tile.psnrY, scale));
    // The outline follows the unclipped rectangle, so a side beyond the view is not drawn falsely
    // at its edge; drawing into `place` keeps the stroke out of the neighbouring video.
    if (worst && *worst == index)
      cv::rectangle(place, shown, kOutlineColour, kOutline);
  }
}

// Where every tile is the same in both, the legend says that alone.
void drawSameLegend(cv::Mat& picture) {
  const std::string text = "tiles: the same in both";
  int baseline = 0;
  const int width =
      cv::getTextSize(text, kFont, kFontScale, 1, &baseline).width;
  cv::rectangle(picture, {0, 0, width + 2 * kLegendMargin, kLegendRow},
                kLegendBack, cv::FILLED);
  cv::putText(picture, text, {kLegendMargin, kLegendRow - kLegendMargin}, kFont,
              kFontScale, kLegendText, 1, cv::LINE_AA);
}

void drawLegend(const TileScale& scale, bool anySame, cv::Mat& picture) {
  const std::string low = formatNumber("PSNR-Y %.1f dB", scale.low);
  const std::string high = formatNumber("%.1f dB", scale.high);
  const std::string same = anySame ? "clear: the same" : "";
  int baseline = 0;
  const int lowWidth =
      cv::getTextSize(low, kFont, kFontScale, 1, &baseline).width;
  const int highWidth =
      cv::getTextSize(high, kFont, kFontScale, 1, &baseline).width;
  const int sameWidth =
      cv::getTextSize(same, kFont, kFontScale, 1, &baseline).width;
  const int width =
      std::max(lowWidth + kBarWidth + highWidth + 2 * kTextGap, sameWidth) +
      2 * kLegendMargin;
  const int rows = anySame ? 2 : 1;
  cv::rectangle(picture, {0, 0, width, rows * kLegendRow + kLegendMargin},
                kLegendBack, cv::FILLED);
  // The text's baseline is at row 12, and the bar fills rows 2 to 11 just above it.
  const int textY = kLegendRow - kLegendMargin;
  cv::putText(picture, low, {kLegendMargin, textY}, kFont, kFontScale,
              kLegendText, 1, cv::LINE_AA);
  const int barX = kLegendMargin + lowWidth + kTextGap;
  for (int column = 0; column < kBarWidth; ++column) {
    // Dividing by one less than the width makes column 0 exactly the low figure and column 127
    // exactly the high one.
    const double db =
        scale.low + (scale.high - scale.low) * column / (kBarWidth - 1);
    cv::line(picture, {barX + column, textY - kBarHeight},
             {barX + column, textY - 1}, tileColour(db, scale));
  }
  cv::putText(picture, high, {barX + kBarWidth + kTextGap, textY}, kFont,
              kFontScale, kLegendText, 1, cv::LINE_AA);
  if (anySame)
    cv::putText(picture, same, {kLegendMargin, textY + kLegendRow}, kFont,
                kFontScale, kLegendText, 1, cv::LINE_AA);
}

}  // namespace

TileScale tileScaleOf(const std::vector<TileShade>& tiles) {
  TileScale scale;
  for (const TileShade& tile : tiles) {
    if (std::isinf(tile.psnrY)) continue;
    // The first finite tile sets both ends; comparing it with the initial zeros would pin the low
    // end at 0.
    scale.low = scale.any ? std::min(scale.low, tile.psnrY) : tile.psnrY;
    scale.high = scale.any ? std::max(scale.high, tile.psnrY) : tile.psnrY;
    scale.any = true;
  }
  // If every finite tile measures 38 dB, the scale becomes 38 to 39 and they all show red.
  scale.high = std::max(scale.high, scale.low + kLeastSpanDb);
  return scale;
}

cv::Scalar tileColour(double psnrY, const TileScale& scale) {
  const double share = std::clamp(
      (psnrY - scale.low) / std::max(scale.high - scale.low, kLeastSpanDb), 0.0,
      1.0);
  // Red to yellow over the lower half, yellow to green over the upper.
  const double green = std::min(1.0, 2.0 * share) * kFullLevel;
  // A quarter of the way up gives full red and half green, the middle gives both in full, and
  // three quarters gives half red and full green.
  const double red = std::min(1.0, 2.0 - 2.0 * share) * kFullLevel;
  return {0.0, green, red};
}

cv::Rect uprightArea(const cv::Rect& area, cv::Size decoded, int turn) {
  switch (turn) {
    // In a 1920x1080 decoded frame, a 16x8 tile at the top left moves to x 1072, y 0 and becomes
    // 8x16, now at the top right.
    case cv::ROTATE_90_CLOCKWISE:
      return {decoded.height - area.y - area.height, area.x, area.height,
              area.width};
    case cv::ROTATE_180:
      return {decoded.width - area.x - area.width,
              decoded.height - area.y - area.height, area.width, area.height};
    case cv::ROTATE_90_COUNTERCLOCKWISE:
      return {area.y, decoded.width - area.x - area.width, area.height,
              area.width};
    default:
      return area;
  }
}

cv::Rect2d onCommonSize(int fitMode, const cv::Rect& area, cv::Size frame,
                        cv::Size common) {
  // Cropping moves the tile by whole pixels and keeps its size, so it may fall outside the common
  // size.
  if (fitMode == Crop) {
    return cv::Rect2d(
        cv::Rect(area.tl() + cropOffset(frame, common), area.size()));
  }
  // From 1280 to 1920 columns the factor is 1.5, so x 9 becomes 13.5; the fraction is kept for
  // inPlace to round once, after the zoom.
  const double across = static_cast<double>(common.width) / frame.width;
  const double down = static_cast<double>(common.height) / frame.height;
  return {area.x * across, area.y * down, area.width * across,
          area.height * down};
}

void drawTileMap(const Composition& how, cv::Size first,
                 const std::vector<TileShade>& tiles,
                 std::optional<std::size_t> worst, cv::Mat& picture) {
  if (how.slot.empty() || how.viewRect.empty() || first.empty()) return;
  const TileScale scale = tileScaleOf(tiles);
  const cv::Rect whole({0, 0}, picture.size());
  for (const cv::Rect& place : videoPlaces(how)) {
    const cv::Rect inside = place & whole;
    // Taking a submatrix that reaches past the picture would fail, so a place that does not fit
    // whole is passed over.
    if (inside != place) continue;
    drawPlace(how, first, tiles, worst, scale, picture(place));
  }
  const bool anySame =
      std::any_of(tiles.begin(), tiles.end(),
                  [](const TileShade& tile) { return std::isinf(tile.psnrY); });
  // With no tiles at all neither branch runs, and the picture stays without a legend.
  if (scale.any) {
    drawLegend(scale, anySame, picture);
  } else if (anySame) {
    drawSameLegend(picture);
  }
}

}  // namespace drs
