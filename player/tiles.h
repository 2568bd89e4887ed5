#pragma once
// The map of where the pair on screen differs, tile by tile (k), and the
// jump to its worst tile (j).

#include <opencv2/core.hpp>

#include "player/keycodes.h"
#include "player/state.h"

namespace drs {

// Tiles across the view's shorter side once j has zoomed: the worst tile
// with a neighbour on each side, large enough to see what differs and
// with enough around it to see where it is.
constexpr double kTilesAcrossJumpedView = 3.0;

// k: the map on and off.
void toggleTileMap(Intent& intent, const Facts& facts, KeyCommand command);
// j: paused on the pair on screen, the map on, and zoomed to its worst
// tile: the tile in the middle of the view, kTilesAcrossJumpedView tiles
// across its shorter side, within the zoom's limits. Where no tile
// differs, the zoom stays.
void goToWorstTile(PlayerState& state, KeyCommand command);

// The zoom and centre that show a tile of the first video's frame (its
// pixels upright, `first` in size) as j does, its frame brought to the
// common size by `fitMode`.
ZoomPlace zoomOnTile(int fitMode, const cv::Rect& area, cv::Size first,
                     cv::Size common);

// The display with the map drawn over it where the map is on; the
// display itself where it is not, or where no map can be taken.
const cv::Mat& mappedDisplay(PlayerState& state);

}  // namespace drs
