#pragma once
// The map of where two pictures differ, drawn over the picture: each tile
// of the first video tinted by its PSNR-Y from worst to best, at the zoom
// and place shown, with a legend of the colours' scale.

#include <cstddef>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "present/view.h"

namespace drs {

// One tile, in the first frame's pixels as shown (upright).
struct TileShade {
  cv::Rect area;
  double psnrY = 0.0;  // in dB; infinite where both are the same there
};

// What the colours span, in dB: from the worst tile's figure to the best
// that is not infinite, at least a dB apart, so that the worst is always
// red and the best green. `any` is false where
// every tile is the same in both.
struct TileScale {
  double low = 0.0;
  double high = 0.0;
  bool any = false;
};

TileScale tileScaleOf(const std::vector<TileShade>& tiles);

// The tint of a figure (BGR): red at the scale's low end, through yellow,
// to green at its high end, held within them.
cv::Scalar tileColour(double psnrY, const TileScale& scale);

// Where a rectangle of a frame as decoded, `decoded` in size, lies once
// the frame is turned upright by `turn` (frame/frame.h; kNoTurn: as it
// is).
cv::Rect uprightArea(const cv::Rect& area, cv::Size decoded, int turn);

// Where a rectangle of a frame's pixels lies at the common size, as
// `fitMode` brings the frame there: scaled in Scale, shifted in Crop.
cv::Rect2d onCommonSize(int fitMode, const cv::Rect& area, cv::Size frame,
                        cv::Size common);

// The map over `picture`, composed as `how` from a first frame of `first`
// size: in each place of it that shows a video, every tile where the pair
// differs is tinted, a tile the same in both left clear, and the `worst`
// outlined; the legend stands at the top left.
void drawTileMap(const Composition& how, cv::Size first,
                 const std::vector<TileShade>& tiles,
                 std::optional<std::size_t> worst, cv::Mat& picture);

}  // namespace drs
