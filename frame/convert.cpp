#include "frame/convert.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "frame/simd.h"
#include "frame/yuv_rows.h"

namespace drs {
namespace {

// Source pixels kept around a region for each halving on the way to its
// size, and for the last bilinear step's taps.
constexpr int kMarginPerHalving = 4;
constexpr int kBilinearMargin = 2;
// The scaler's fast converter of 8-bit video takes its rows in pairs.
constexpr int kFastConverterRows = 2;

bool onWholePixels(const cv::Rect2d& region) {
  return region.x == std::floor(region.x) && region.y == std::floor(region.y) &&
         region.width == std::floor(region.width) &&
         region.height == std::floor(region.height);
}

bool onGrid(int start, int length, int whole, int grid) {
  return start % grid == 0 && (length % grid == 0 || start + length == whole);
}

// The region as whole pixels of the frame that the scaler may take
// straight to the destination: inside the frame, on its chroma grid, and
// shrunk. At its own size it is converted with a margin instead (see
// neededBounds), as the scaler's chroma filter reaches past a cut's edge
// and would round the edge's pixels otherwise than the whole frame's.
// Only deeper video takes this way: 8-bit video has the scaler's fast
// converter at its own size, and that and halvings of the converted
// pixels cost less than half of the processor time of the scaler's
// scaling path (1080p to 921x518 on one core: 2.2 ms against 5.2), where
// decoding keeps every core busy.
std::optional<cv::Rect> straightCut(const cv::Rect2d& region, cv::Size frame,
                                    cv::Size grid, cv::Size to, bool deeper) {
  if (!deeper || grid.empty() || !onWholePixels(region)) return std::nullopt;
  const cv::Rect cut(region);
  if ((cut & cv::Rect({0, 0}, frame)) != cut || cut.empty())
    return std::nullopt;
  if (!onGrid(cut.x, cut.width, frame.width, grid.width) ||
      !onGrid(cut.y, cut.height, frame.height, grid.height))
    return std::nullopt;
  if (to.width > cut.width || to.height > cut.height || to == cut.size())
    return std::nullopt;
  return cut;
}

// Whether 8-bit video averaged to 4:4:4 is converted by our own
// converter: where the processor runs it, and the colours are converted
// as coded rather than through light.
bool ownFullChroma(const ColourTags& tags, const Rendering& rendering) {
  return !deeperThanEightBits(tags.format) && ssse3Here() &&
         !(rendering.throughLight && changesThroughLight(tags));
}

// The power of two that the halvings before the last step reach.
int halvingsReach(const cv::Rect2d& region, cv::Size to) {
  const double factor =
      std::max(region.width / to.width, region.height / to.height);
  int reach = 1;
  while (factor >= 2.0 * reach) reach *= 2;
  return reach;
}

// The power of two that placing a region halves it by, both ways at
// once, before the last step (see placeRegion).
int halvingsBefore(const cv::Rect2d& region, cv::Size to) {
  int halvings = 1;
  while (region.width >= 2.0 * halvings * to.width &&
         region.height >= 2.0 * halvings * to.height) {
    halvings *= 2;
  }
  return halvings;
}

int floorTo(int value, int step) {
  return value >= 0 ? value / step * step
                    : -((-value + step - 1) / step) * step;
}

int ceilTo(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

cv::Rect neededBounds(const cv::Rect2d& region, cv::Size frame, cv::Size grid,
                      cv::Size to) {
  const int reach = halvingsReach(region, to);
  const int margin = kMarginPerHalving * reach + kBilinearMargin;
  // Halvings pair the pixels from an even start of each halved picture:
  // a part starting on a multiple of `reach` pairs them as the whole
  // frame would.
  const int stepX = std::max(grid.width, 1) * reach;
  // Down, even rows at least: the scaler converts 8-bit video of an odd
  // height by its general way, which spreads the chroma otherwise than
  // its fast converter does for the whole frame.
  const int stepY = std::max(grid.height, kFastConverterRows) * reach;
  const int left = std::max(
      0, floorTo(static_cast<int>(std::floor(region.x)) - margin, stepX));
  const int top = std::max(
      0, floorTo(static_cast<int>(std::floor(region.y)) - margin, stepY));
  const int right =
      std::min(frame.width,
               static_cast<int>(std::ceil(region.x + region.width)) + margin);
  const int bottom =
      std::min(frame.height,
               static_cast<int>(std::ceil(region.y + region.height)) + margin);
  if (right <= left || bottom <= top) return {};
  // Whole chroma samples across and down as well, up to the frame's edge.
  return {left, top, std::min(frame.width - left, ceilTo(right - left, stepX)),
          std::min(frame.height - top, ceilTo(bottom - top, stepY))};
}

void FrameConverter::convertCut(const AVFrame& decoded, const ColourTags& tags,
                                const cv::Rect& cut, cv::Size size) {
  // Through light, SDR BT.709 comes out as it went in: its coded
  // conversion is that way's very result, without the table's rounding.
  if (!rendering_.throughLight || !changesThroughLight(tags)) {
    scaler_.convert(decoded, tags, cut, size, converted_, &lightBands_);
    return;
  }
  // A 4:4:4 frame at the size shown (halved, most often) needs no scaler.
  if (size == cut.size() && planes_.preparePlanes(tags, rendering_.curve)) {
    ffmpeg::makeScalerRoom(converted_, size, CV_8UC3);
    planes_.applyPlanes(decoded, cut, converted_, &bands_);
    return;
  }
  table_.prepare(tags, rendering_.curve);
  scaler_.convertThrough(table_, decoded, tags, cut, size, converted_, &bands_);
}

cv::Mat FrameConverter::whole(const Frame& frame, const Rendering& rendering) {
  if (frame.decoded() == nullptr) return frame.picture();
  rendering_ = rendering;
  const cv::Rect all(0, 0, frame.decoded()->width, frame.decoded()->height);
  convertCut(*frame.decoded(), frame.tags(), all, all.size());
  if (frame.turn() == kNoTurn) return converted_;
  cv::rotate(converted_, upright_, frame.turn());
  return upright_;
}

cv::Mat FrameConverter::wholeAtDepth(const Frame& frame) {
  if (frame.decoded() == nullptr || !deeperThanEightBits(frame.tags().format))
    return whole(frame);
  scaler_.convertDeep(*frame.decoded(), frame.tags(), converted_);
  if (frame.turn() == kNoTurn) return converted_;
  cv::rotate(converted_, upright_, frame.turn());
  return upright_;
}

cv::Mat& FrameConverter::shown(cv::Size size) {
  shown_.create(size, kShownType);
  return shown_;
}

void FrameConverter::convert(const Frame& frame, const cv::Rect2d& region,
                             cv::Size to, const Rendering& rendering) {
  region_ = region;
  rendering_ = rendering;
  const AVFrame* decoded = frame.decoded();
  if (decoded == nullptr) {
    source_ = frame.picture();
    return;
  }
  const cv::Size grid = chromaGrid(frame.tags().format);
  if (frame.turn() != kNoTurn || grid.empty()) {
    source_ = whole(frame, rendering);
    return;
  }
  const cv::Size size = frame.size();
  const cv::Rect bounds = neededBounds(region, size, grid, to);
  if (bounds.empty()) {
    // Wholly beyond the frame, on the margin of a crop.
    source_ = cv::Mat();
    return;
  }
  region_ = cv::Rect2d(region.x - bounds.x, region.y - bounds.y, region.width,
                       region.height);
  if (convertHalved(*decoded, frame.tags(), bounds,
                    halvingsBefore(region, to))) {
    return;
  }
  if (const std::optional<cv::Rect> cut = straightCut(
          region, size, grid, to, deeperThanEightBits(frame.tags().format))) {
    convertCut(*decoded, frame.tags(), *cut, to);
    source_ = converted_;
    region_ = cv::Rect2d(0, 0, to.width, to.height);
    return;
  }
  convertCut(*decoded, frame.tags(), bounds, bounds.size());
  source_ = converted_;
}

bool FrameConverter::convertHalved(const AVFrame& decoded,
                                   const ColourTags& tags,
                                   const cv::Rect& bounds, int halvings) {
  // Deeper video goes the scaler's general way, at a cost for each pixel
  // converted: its planes are averaged all the way, to 4:4:4. So does
  // 8-bit video where its 4:4:4 converter of our own runs (see
  // convertYuv444), at under half the cost of converting at twice the
  // size shown and halving after. Elsewhere 8-bit video keeps its format for
  // the scaler's fast converter, which costs a fifth of the general way
  // for each pixel: averaged to twice the size shown, its last halving is
  // done on the converted picture.
  const bool allTheWay =
      deeperThanEightBits(tags.format) || ownFullChroma(tags, rendering_);
  const HalvedChroma chroma =
      allTheWay ? HalvedChroma::Full : HalvedChroma::Kept;
  const int factor = allTheWay ? halvings : halvings / 2;
  if (factor < 2) return false;
  // None for the formats it does not average.
  const AVFrame* halved = halver_.halve(decoded, bounds, factor, chroma);
  if (halved == nullptr) return false;
  ColourTags halvedTags = tags;
  halvedTags.format = static_cast<AVPixelFormat>(halved->format);
  const cv::Rect all(0, 0, halved->width, halved->height);
  convertCut(*halved, halvedTags, all, all.size());
  source_ = converted_;
  region_ = cv::Rect2d(region_.x / factor, region_.y / factor,
                       region_.width / factor, region_.height / factor);
  return true;
}

void FrameConverter::finish(Beyond beyond, cv::Mat& destination) {
  if (source_.empty()) {
    destination.setTo(cv::Scalar::all(0));
    return;
  }
  // Set here rather than once: a converter moves.
  halvings_.bands = &lightBands_;
  placeRegion(source_, region_, beyond, destination, halvings_);
  // The frame's own picture is not kept beyond its pass.
  source_ = cv::Mat();
}

cv::Mat FrameConverter::takeAsPlaced(cv::Size to) {
  if (source_.empty()) return {};
  cv::Mat placed = placedAsIs(source_, region_, to, kShownType);
  if (!placed.empty()) source_ = cv::Mat();
  return placed;
}

void FrameConverter::place(const Frame& frame, const cv::Rect2d& region,
                           Beyond beyond, cv::Mat& destination,
                           const Rendering& rendering) {
  convert(frame, region, destination.size(), rendering);
  finish(beyond, destination);
}

}  // namespace drs
