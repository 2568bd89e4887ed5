#pragma once
// The arithmetic of the metrics, row by row, in the processor's vector
// units where it has them (SSE2 on every x86-64): the sums are integers,
// exact whichever way they are added, and every SSIM window takes the same
// double operations in the same order as one at a time, so the figures
// are the same to the last bit on every processor.

#include <cstdint>
#include <vector>

namespace drs {

// One plane of a frame: its samples, one or two bytes each.
struct Plane {
  const std::uint8_t* data = nullptr;
  int stride = 0;  // in bytes
  int width = 0;
  int height = 0;
  bool wide = false;  // two bytes a sample
};

// The sum of the squared differences of rows [fromRow, toRow) of two
// planes of one size and depth.
std::uint64_t squaredError(const Plane& a, const Plane& b, int fromRow,
                           int toRow);

// SSIM's block, as x264's and FFmpeg's: 4x4 samples.
constexpr int kSsimBlock = 4;

// The sums over each 4x4 block of one row of blocks of both planes, as
// doubles: integers far below 2^53, so exact.
struct BlockRow {
  std::vector<double> first;
  std::vector<double> second;
  std::vector<double> squares;  // of both
  std::vector<double> product;

  void resize(int blocks);
  [[nodiscard]] int blocks() const { return static_cast<int>(first.size()); }
};

// Row `blockY` of blocks, as many blocks across as `sums` holds.
void blockRow(const Plane& a, const Plane& b, int blockY, BlockRow& sums);

// `total` with the SSIM of each 8x8 window made of blocks b and b + 1 of
// `above` and of `below` added to it, for b from 0 to one short of the
// last, in that order.
double addWindowSsims(const BlockRow& above, const BlockRow& below, double peak,
                      double total);

}  // namespace drs
