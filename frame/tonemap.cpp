#include "frame/tonemap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/core/hal/intrin.hpp>

namespace drs {
namespace {

// A source that tells no peak is taken to reach what most HDR is graded
// on: 1000 nits.
constexpr double kUntoldPeakNits = 1000.0;
// HLG's display light on the display it is graded for, of 1000 nits, as
// FFmpeg's zscale takes it.
constexpr double kHlgDisplayPeakNits = 1000.0;
constexpr int kChannels = 3;
constexpr double kRgbTop = 65535.0;  // the scaler's 16-bit R'G'B'
// The tables' steps: 2^9 an octave of the brightest component's light
// puts the shown levels within a fifth of a level of the exact curve's,
// 2^10 an octave of the light shown within a twentieth; BT.709's signal
// of 2^-24 is a quarter of a level, below which all is black.
constexpr int kRatioEntryBits = 9;
constexpr int kLevelEntryBits = 10;
constexpr int kLeastLevelOctave = -24;
constexpr double kLevelsTop = 255.0;
constexpr double kLeastLight = 1e-6;

enum class Light { Sdr, Pq, Hlg };

Light lightOf(AVColorTransferCharacteristic transfer) {
  if (transfer == AVCOL_TRC_SMPTE2084) return Light::Pq;
  if (transfer == AVCOL_TRC_ARIB_STD_B67) return Light::Hlg;
  return Light::Sdr;
}

// The light of one node's signal (BT.2020 or BT.709 R'G'B', 0 to 1): in
// nits for HDR, relative to SDR white for SDR.
cv::Vec3d lightOfSignal(Light light, const cv::Vec3d& signal) {
  cv::Vec3d result;
  for (int c = 0; c < kChannels; ++c) {
    if (light == Light::Pq) result[c] = pqToNits(signal[c]);
    if (light == Light::Hlg) result[c] = hlgToScene(signal[c]);
    if (light == Light::Sdr) result[c] = bt709ToLight(signal[c]);
  }
  if (light == Light::Hlg) result = hlgDisplayNits(result, kHlgDisplayPeakNits);
  return result;
}

// The brightest component tone-mapped, the others scaled with it, as
// FFmpeg's tonemap filter does without desaturation: hues keep.
cv::Vec3d toneMapped(const cv::Vec3d& nits, ToneCurve curve, double peak) {
  const double brightest =
      std::max({nits[0], nits[1], nits[2], kLeastLight * kSdrWhiteNits});
  const double shown = toneMap(curve, brightest, peak);
  return nits * (shown / brightest);
}

const char* lightName(Light light) { return light == Light::Pq ? "PQ" : "HLG"; }

}  // namespace

bool operator==(const Rendering& a, const Rendering& b) {
  return a.throughLight == b.throughLight && a.curve == b.curve;
}

bool isHdr(const ColourTags& tags) {
  return lightOf(tags.transfer) != Light::Sdr;
}

bool changesThroughLight(const ColourTags& tags) {
  return isHdr(tags) || tags.primaries == AVCOL_PRI_BT2020;
}

double sourcePeakNits(const ColourTags& tags) {
  return tags.peakNits > 0.0 ? tags.peakNits : kUntoldPeakNits;
}

std::string renderingNote(const ColourTags& tags, const Rendering& rendering) {
  const Light light = lightOf(tags.transfer);
  if (light != Light::Sdr && !rendering.throughLight)
    return std::string(lightName(light)) + " shown without tone mapping";
  if (light != Light::Sdr) {
    return std::string(lightName(light)) + " -> SDR " +
           nameOf(rendering.curve) + ", peak " +
           std::to_string(std::lround(sourcePeakNits(tags)));
  }
  if (tags.primaries == AVCOL_PRI_BT2020)
    return rendering.throughLight ? "BT.2020 -> BT.709"
                                  : "BT.2020 shown as BT.709";
  return {};
}

namespace {

// The whole chain in double precision: a node's value.
cv::Vec3d shownAt(Light light, const cv::Matx33d& primaries, ToneCurve curve,
                  double peakNits, const cv::Vec3d& signal) {
  cv::Vec3d shown = primaries * lightOfSignal(light, signal);
  if (light != Light::Sdr) shown = toneMapped(shown, curve, peakNits);
  return {lightToBt709(shown[0]), lightToBt709(shown[1]),
          lightToBt709(shown[2])};
}

cv::Matx33d primariesOf(bool bt2020) {
  return bt2020 ? bt2020ToBt709() : cv::Matx33d::eye();
}

}  // namespace

cv::Vec3d shownSignal(const ColourTags& tags, ToneCurve curve,
                      const cv::Vec3d& signal) {
  return shownAt(lightOf(tags.transfer),
                 primariesOf(tags.primaries == AVCOL_PRI_BT2020), curve,
                 sourcePeakNits(tags), signal);
}

bool ToneTable::Key::operator==(const Key& other) const {
  return transfer == other.transfer && bt2020 == other.bt2020 &&
         peakNits == other.peakNits && curve == other.curve &&
         planes == other.planes && matrix == other.matrix &&
         fullRange == other.fullRange;
}

namespace {

LumaWeights weightsOf(AVColorSpace matrix) {
  switch (matrix) {
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return {0.2627, 0.0593};
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      return {0.299, 0.114};
    case AVCOL_SPC_SMPTE240M:
      return {0.212, 0.087};
    case AVCOL_SPC_FCC:
      return {0.30, 0.11};
    default:
      return {0.2126, 0.0722};
  }
}

// Planar Y'CbCr 4:4:4 deeper than 8 bits, and its depth; 0 for any other
// format. At 8 bits a cell would span 4 samples, and pure colours, whose
// cells the clipping to R'G'B' cuts across, came out 3 levels off.
int planarDepth(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUV444P10LE:
      return 10;
    case AV_PIX_FMT_YUV444P12LE:
      return 12;
    default:
      return 0;
  }
}

using Signal = std::array<std::array<float, 4>, 3>;

// The scaler's R'G'B', red first: each component on its own.
Signal signalOfRgb() {
  constexpr auto kUnit = static_cast<float>(1.0 / kRgbTop);
  return {{{kUnit, 0, 0, 0}, {0, kUnit, 0, 0}, {0, 0, kUnit, 0}}};
}

// Y'CbCr samples of `bits` to R'G'B', as rgbOfYCbCr takes them, as
// weights of Y', Cb and Cr and a constant.
Signal signalOfYCbCr(int bits, bool fullRange, const LumaWeights& weights) {
  const SampleSpans spans = sampleSpansOf(bits, fullRange);
  const double luma = 1.0 / spans.luma;
  const double chroma = 1.0 / spans.chroma;
  const double crToRed = 2.0 * (1.0 - weights.red) * chroma;
  const double cbToBlue = 2.0 * (1.0 - weights.blue) * chroma;
  const double green = 1.0 - weights.red - weights.blue;
  const double crToGreen = -weights.red * crToRed / green;
  const double cbToGreen = -weights.blue * cbToBlue / green;
  const auto row = [&](double cb, double cr) {
    return std::array<float, 4>{
        static_cast<float>(luma), static_cast<float>(cb),
        static_cast<float>(cr),
        static_cast<float>(-spans.black * luma - spans.middle * (cb + cr))};
  };
  return {row(0.0, crToRed), row(cbToGreen, crToGreen), row(cbToBlue, 0.0)};
}

// The most that the primaries' change makes of a component's light, for
// light of 1 in the components that add to it.
double brightestOfWhite(const cv::Matx33d& primaries) {
  double most = 1.0;
  for (int row = 0; row < 3; ++row) {
    double sum = 0.0;
    for (int column = 0; column < 3; ++column)
      sum += std::max(primaries(row, column), 0.0);
    most = std::max(most, sum);
  }
  return most;
}

}  // namespace

void ToneTable::prepare(const ColourTags& tags, ToneCurve curve) {
  prepareFor({tags.transfer, tags.primaries == AVCOL_PRI_BT2020,
              sourcePeakNits(tags), curve});
}

bool ToneTable::preparePlanes(const ColourTags& tags, ToneCurve curve) {
  if (planarDepth(tags.format) == 0) return false;
  prepareFor({tags.transfer, tags.primaries == AVCOL_PRI_BT2020,
              sourcePeakNits(tags), curve, tags.format, tags.matrix,
              tags.fullRange});
  return true;
}

void ToneTable::prepareFor(const Key& key) {
  if (built_ && key == key_) return;
  key_ = key;
  const Light light = lightOf(key.transfer);
  rows_.signal = key.planes == AV_PIX_FMT_NONE
                     ? signalOfRgb()
                     : signalOfYCbCr(planarDepth(key.planes), key.fullRange,
                                     weightsOf(key.matrix));
  rows_.light.resize(kLightEntries);
  for (int entry = 0; entry < kLightEntries; ++entry) {
    const double signal = entry / static_cast<double>(kLightEntries - 1);
    rows_.light[static_cast<std::size_t>(entry)] =
        static_cast<float>(lightOfSignal(light, cv::Vec3d::all(signal))[0]);
  }
  const cv::Matx33d primaries = primariesOf(key.bt2020);
  for (int at = 0; at < 9; ++at)
    rows_.primaries[static_cast<std::size_t>(at)] =
        static_cast<float>(primaries.val[at]);
  rows_.toneRatio = {};
  if (light != Light::Sdr) {
    fillToneRatio(key.curve, key.peakNits,
                  rows_.light.back() * brightestOfWhite(primaries));
  }
  rows_.level.fill(kLeastLevelOctave, 0, kLevelEntryBits, [](double shown) {
    return static_cast<double>(std::lround(lightToBt709(shown) * kLevelsTop));
  });
  built_ = true;
}

void ToneTable::fillToneRatio(ToneCurve curve, double peakNits,
                              double brightestNits) {
  const double least = kLeastLight * kSdrWhiteNits;
  rows_.leastBrightest = static_cast<float>(least);
  const int lowest = static_cast<int>(std::floor(std::log2(least)));
  const int highest = static_cast<int>(std::ceil(std::log2(brightestNits))) + 1;
  rows_.toneRatio.fill(lowest, highest, kRatioEntryBits, [&](double nits) {
    const double brightest = std::max(nits, least);
    return toneMap(curve, brightest, peakNits) / brightest;
  });
}

namespace {

template <typename Row>
void forEachRow(int rows, RowBands* bands, const Row& row) {
  if (bands != nullptr) {
    bands->run(rows, row);
    return;
  }
  for (int y = 0; y < rows; ++y) row(y);
}

template <typename Sample>
const Sample* planeAt(const AVFrame& frame, int plane, int x, int y) {
  return reinterpret_cast<const Sample*>(frame.data[plane] +
                                         static_cast<std::ptrdiff_t>(y) *
                                             frame.linesize[plane]) +
         x;
}

}  // namespace

void ToneTable::apply(const cv::Mat& coded, cv::Mat& shown,
                      RowBands* bands) const {
  CV_Assert(coded.type() == CV_16UC3 && built_);
  shown.create(coded.size(), CV_8UC3);
  forEachRow(coded.rows, bands, [&](int y) {
    const auto* in = coded.ptr<std::uint16_t>(y);
    // The scaler's BGR: red last.
    mapLightRow(rows_, {in + 2, in + 1, in}, kChannels, coded.cols,
                shown.ptr<std::uint8_t>(y));
  });
}

void ToneTable::applyPlanes(const AVFrame& frame, const cv::Rect& cut,
                            cv::Mat& shown, RowBands* bands) const {
  CV_Assert(built_ && key_.planes == frame.format);
  shown.create(cut.size(), CV_8UC3);
  forEachRow(cut.height, bands, [&](int row) {
    const int y = cut.y + row;
    mapLightRow(rows_,
                {planeAt<std::uint16_t>(frame, 0, cut.x, y),
                 planeAt<std::uint16_t>(frame, 1, cut.x, y),
                 planeAt<std::uint16_t>(frame, 2, cut.x, y)},
                1, cut.width, shown.ptr<std::uint8_t>(row));
  });
}

}  // namespace drs
