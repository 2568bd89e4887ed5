#include "measure/tiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "measure/metrics.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace drs {
namespace {

// The luma plane of a frame in a format whose planes are read as they
// are (measure/metrics.h): its first component's plane.
struct Luma {
  const std::uint8_t* data = nullptr;
  int stride = 0;     // in bytes
  bool wide = false;  // two bytes a sample
};

Luma lumaOf(const AVFrame& frame, const AVPixFmtDescriptor& described) {
  const AVComponentDescriptor& part = described.comp[0];
  return {frame.data[part.plane], frame.linesize[part.plane], part.depth > 8};
}

template <typename Sample>
std::uint64_t tileErrorOf(const Luma& a, const Luma& b, const cv::Rect& area) {
  std::uint64_t sum = 0;
  for (int y = area.y; y < area.y + area.height; ++y) {
    const auto* first = reinterpret_cast<const Sample*>(
        a.data + static_cast<std::ptrdiff_t>(y) * a.stride);
    const auto* second = reinterpret_cast<const Sample*>(
        b.data + static_cast<std::ptrdiff_t>(y) * b.stride);
    for (int x = area.x; x < area.x + area.width; ++x) {
      const std::int64_t step = static_cast<std::int64_t>(first[x]) - second[x];
      sum += static_cast<std::uint64_t>(step * step);
    }
  }
  return sum;
}

std::uint64_t tileError(const Luma& a, const Luma& b, const cv::Rect& area) {
  return a.wide ? tileErrorOf<std::uint16_t>(a, b, area)
                : tileErrorOf<std::uint8_t>(a, b, area);
}

// The grid over a frame of `size`, its figures not yet taken.
TileMap gridOver(cv::Size size) {
  TileMap map;
  map.frame = size;
  map.across = (size.width + kTileSide - 1) / kTileSide;
  map.down = (size.height + kTileSide - 1) / kTileSide;
  map.tiles.reserve(static_cast<std::size_t>(map.across) * map.down);
  for (int row = 0; row < map.down; ++row) {
    for (int column = 0; column < map.across; ++column) {
      const int x = column * kTileSide;
      const int y = row * kTileSide;
      map.tiles.push_back({cv::Rect(x, y, std::min(kTileSide, size.width - x),
                                    std::min(kTileSide, size.height - y))});
    }
  }
  return map;
}

// Every tile's figures, on the calling thread: 1080p's luma takes about a
// millisecond, once for each pair, where the vision library's workers
// would save half of that and hide their hand-over from the thread
// sanitizer.
void measureTiles(const Luma& a, const Luma& b, double peak, TileMap& map) {
  for (TileFigure& tile : map.tiles) {
    const auto error = static_cast<double>(tileError(a, b, tile.area));
    tile.mse = error / static_cast<double>(tile.area.area());
    tile.psnrY = psnrOf(tile.mse, peak);
  }
}

}  // namespace

std::optional<std::size_t> worstTile(const TileMap& map) {
  std::optional<std::size_t> worst;
  for (std::size_t tile = 0; tile < map.tiles.size(); ++tile) {
    const double db = map.tiles[tile].psnrY;
    if (std::isinf(db)) continue;
    if (!worst || db < map.tiles[*worst].psnrY) worst = tile;
  }
  return worst;
}

TileMeter::TileMeter()
    : firstConverted_(av_frame_alloc()), secondConverted_(av_frame_alloc()) {}

std::optional<TileMap> TileMeter::measure(const AVFrame& first,
                                          const AVFrame& second) {
  const std::optional<AVPixelFormat> format = measuredFormat(first);
  if (!format) return std::nullopt;
  const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(*format);
  const cv::Size size(first.width, first.height);
  if (size.empty()) return std::nullopt;
  const AVFrame* a =
      measuredForm(first, *format, size, firstScaler_, firstConverted_);
  const AVFrame* b =
      measuredForm(second, *format, size, secondScaler_, secondConverted_);
  if (a == nullptr || b == nullptr) return std::nullopt;
  const double peak = std::ldexp(1.0, described->comp[0].depth) - 1.0;
  TileMap map = gridOver(size);
  measureTiles(lumaOf(*a, *described), lumaOf(*b, *described), peak, map);
  return map;
}

}  // namespace drs
