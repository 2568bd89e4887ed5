#include "player/tiles.h"

#include <algorithm>
#include <vector>

#include "present/tile_map.h"

namespace drs {
namespace {

bool sameFrame(const Frame& a, const Frame& b) {
  return a.decoded() == b.decoded() && a.picture().data == b.picture().data;
}

// The map of the pair on screen, measured once for each pair; nothing
// where its frames give none (a capture's pictures, an empty frame).
const std::optional<TileMap>& mapOnScreen(PlayerState& state) {
  PairTiles& known = state.picture.tiles;
  const Frame& first = state.videos[0].frame;
  const Frame& second = state.videos[1].frame;
  if (sameFrame(known.first, first) && sameFrame(known.second, second))
    return known.map;
  known = {first, second, std::nullopt};
  if (first.decoded() != nullptr && second.decoded() != nullptr)
    known.map =
        state.picture.tileMeter.measure(*first.decoded(), *second.decoded());
  return known.map;
}

// The tiles in the first frame's pixels as shown.
std::vector<TileShade> shadesOf(const TileMap& map, int turn) {
  std::vector<TileShade> shades;
  shades.reserve(map.tiles.size());
  for (const TileFigure& tile : map.tiles)
    shades.push_back({uprightArea(tile.area, map.frame, turn), tile.psnrY});
  return shades;
}

}  // namespace

void toggleTileMap(Intent& intent, const Facts& /*facts*/,
                   KeyCommand /*command*/) {
  intent.tiles = !intent.tiles;
}

ZoomPlace zoomOnTile(int fitMode, const cv::Rect& area, cv::Size first,
                     cv::Size common) {
  const cv::Rect2d placed = onCommonSize(fitMode, area, first, common);
  const bool wide = common.width >= common.height;
  // A whole tile's extent, also for a partial one at an edge: the zoom is
  // the same wherever the worst tile lies.
  const double commonPerFirst =
      fitMode == Crop ? 1.0
      : wide          ? static_cast<double>(common.height) / first.height
                      : static_cast<double>(common.width) / first.width;
  const double shorter = wide ? common.height : common.width;
  const double zoom =
      shorter / (kTilesAcrossJumpedView * kTileSide * commonPerFirst);
  ZoomPlace place;
  place.zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  place.centerX =
      static_cast<float>((placed.x + placed.width / 2.0) / common.width);
  place.centerY =
      static_cast<float>((placed.y + placed.height / 2.0) / common.height);
  return place;
}

void goToWorstTile(PlayerState& state, KeyCommand /*command*/) {
  Intent& intent = state.intent;
  const VideoState& first = state.videos[0];
  const VideoState& second = state.videos[1];
  if (first.shown < 0 || second.shown < 0) return;
  // The pair whose tiles were looked at stays on screen to be looked at.
  intent.playing = false;
  intent.want = {first.shown, second.shown};
  intent.tiles = true;
  const std::optional<TileMap>& map = mapOnScreen(state);
  if (!map) return;
  const std::optional<std::size_t> worst = worstTile(*map);
  if (!worst) return;
  const cv::Rect area =
      uprightArea(map->tiles[*worst].area, map->frame, first.frame.turn());
  const cv::Size common(state.picture.commonWidth, state.picture.commonHeight);
  const ZoomPlace place =
      zoomOnTile(state.picture.pairFit, area, first.frame.size(), common);
  intent.zoom = place.zoom;
  intent.centerX = place.centerX;
  intent.centerY = place.centerY;
  intent.beforeOneToOne.reset();
}

const cv::Mat& mappedDisplay(PlayerState& state) {
  PictureState& picture = state.picture;
  if (!state.intent.tiles || picture.display.empty()) return picture.display;
  const std::optional<TileMap>& map = mapOnScreen(state);
  if (!map) return picture.display;
  picture.display.copyTo(picture.withTiles);
  drawTileMap(picture.how, state.videos[0].frame.size(),
              shadesOf(*map, state.videos[0].frame.turn()), worstTile(*map),
              picture.withTiles);
  return picture.withTiles;
}

}  // namespace drs
