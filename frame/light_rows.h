#pragma once
// The per-pixel half of showing a frame through linear light, taken apart
// as the chain itself is: the samples to R'G'B' (a matrix), each component
// to light (a table of one variable), BT.2020 to BT.709 (a matrix), the
// brightest component tone-mapped and the others scaled with it (a table
// of one variable), and each component to BT.709's signal (a table of one
// variable). Only the matrices are arithmetic, four pixels at a time; the
// tables are read at their nearest entry. A table over all three
// components at once could not hold the gamut's edges, where the clipping
// cuts through its cells, and cost twice as much to read.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace drs {

// A table over positive values by their floating-point bits: the same
// number of entries in every octave from `2^lowest` up to `2^highest`, so
// that its steps are as fine, relative to the value, for shadows as for
// highlights. Values below its range read its first entry, above its last.
struct OctaveTable {
  int shift = 0;  // of the bits, to an entry
  int base = 0;   // the entry of 2^lowest, in shifted bits
  std::vector<float> values;
  // Its entries, 2^entryBits an octave, each `of` the value at the
  // middle of its span.
  void fill(int lowest, int highest, int entryBits,
            const std::function<double(double)>& of);
  [[nodiscard]] bool empty() const { return values.empty(); }
  // The entry that a value reads.
  [[nodiscard]] int entryOf(float value) const;
};

struct LightRows {
  // A pixel's R'G'B' signal (0 to 1, clipped) from its three samples: for
  // red, green and blue, the weights of the three samples and a constant.
  std::array<std::array<float, 4>, 3> signal{};
  // Light by signal, at (kLightEntries - 1) steps from 0 to 1: in nits
  // for HDR, relative to SDR white for SDR.
  std::vector<float> light;
  // BT.2020's linear RGB to BT.709's, by rows; the identity for BT.709.
  std::array<float, 9> primaries{};
  // For HDR: the tone curve's ratio of the brightest component's light
  // shown (1 is SDR white) to its own, in nits. Empty for SDR.
  OctaveTable toneRatio;
  float leastBrightest = 0.0F;
  // BT.709's signal, in levels (0 to 255), of relative light.
  OctaveTable level;
};

constexpr int kLightEntries = (1 << 14) + 1;

// The pixels of a row: `in` holds the first, second and third samples'
// first pixel, each `step` samples apart, `width` pixels; `out` their
// shown blue, green and red.
void mapLightRow(const LightRows& rows,
                 const std::array<const std::uint16_t*, 3>& in, int step,
                 int width, std::uint8_t* out);

}  // namespace drs
