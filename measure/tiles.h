#pragma once
// Where in the picture two frames differ: the PSNR of the luma, tile by
// tile, as FFmpeg's psnr filter takes it of each tile cropped from both.

#include <cstddef>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "frame/ffmpeg.h"

namespace drs {

// Luma samples a tile spans each way: small enough to find a blemish,
// large enough that a tile's figure is steady and 1080p has 510 of them.
constexpr int kTileSide = 64;

struct TileFigure {
  // In the first frame's luma samples, as decoded (not turned upright).
  // The tiles at the right and bottom edges are as wide and high as the
  // samples left there, and are measured over those alone.
  cv::Rect area;
  double mse = 0.0;    // in the frame's own levels squared
  double psnrY = 0.0;  // in dB; infinite where the tile is the same
};

struct TileMap {
  cv::Size frame;  // the first frame's luma, as decoded
  int across = 0;
  int down = 0;
  std::vector<TileFigure> tiles;  // row after row, from the top left
};

// The tile with the lowest PSNR-Y, the first of them where several tie;
// nothing where every tile is the same in both.
std::optional<std::size_t> worstTile(const TileMap& map);

// Measures pairs tile by tile; keeps what it converts with from pair to
// pair.
class TileMeter {
 public:
  TileMeter();
  // The second frame is taken at the first's size and pixel format as the
  // pair's metrics take it (measure/metrics.h): scaled by FFmpeg's scaler
  // as its scale filter does by default, where they differ. Nothing for
  // frames that no metric can be taken of.
  std::optional<TileMap> measure(const AVFrame& first, const AVFrame& second);

 private:
  ffmpeg::Scaler firstScaler_;
  ffmpeg::Scaler secondScaler_;
  ffmpeg::Frame firstConverted_;
  ffmpeg::Frame secondConverted_;
};

}  // namespace drs
