#pragma once
// What the strip says in words and where it says it: the time axis's
// ticks, the legend that names the curve and its scale, the readout of
// the pair under the pointer, and the marks of dropped, repeated and
// damaged frames. Pure: the player hands in what it knows.

#include <optional>
#include <string>
#include <vector>

#include "frame/frame_index.h"

namespace drs {

// The PSNR-Y at the bottom and the top of the strip.
struct StripScale {
  double low = 0.0;
  double high = 1.0;
};

// One second mark of the time axis: its column and its label.
struct AxisTick {
  int column = 0;
  std::string label;
};

// The seconds of the first video's time under `pairs` pairs `width`
// columns wide, at a spacing that leaves room for each label; none where
// the rate is not known.
std::vector<AxisTick> axisTicks(FrameIndex pairs, double framesPerSecond,
                                int width);
// The time of the first pair that column `column` shows, in seconds.
double columnSeconds(int column, FrameIndex pairs, int width,
                     double framesPerSecond);

enum class StripMarkKind { Dropped, Repeated, Damaged };

// A pair that something happened to, counted as the strip counts pairs.
struct PairMark {
  FrameIndex pair = 0;
  StripMarkKind kind = StripMarkKind::Dropped;
};

struct StripMark {
  int column = 0;
  StripMarkKind kind = StripMarkKind::Dropped;
};

// Each mark at the column that shows its pair; one a column and kind.
std::vector<StripMark> stripMarks(const std::vector<PairMark>& marks,
                                  FrameIndex pairs, int width);

// What the legend tells of.
struct LegendFacts {
  // The scale of the pairs measured; nothing where none is yet.
  std::optional<StripScale> scale;
  bool measuring = false;  // the pass goes on
  std::vector<StripMark> marks;
};
std::string stripLegend(const LegendFacts& facts);

// The pair under the pointer: both frames' numbers and its figures where
// they are measured.
struct PairReadout {
  FrameIndex pair = 0;
  FrameIndex first = 0;
  FrameIndex second = 0;  // kIndexUnknown where the second has none
  std::optional<float> psnrY;
  std::optional<float> ssimY;
};
std::string pairReadoutText(const PairReadout& readout);

}  // namespace drs
