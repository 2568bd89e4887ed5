#include "frame/tonemap.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace drs {
namespace {

// A source that tells no peak is taken to reach what most HDR is graded
// on: 1000 nits.
constexpr double kUntoldPeakNits = 1000.0;
// HLG's display light on the display it is graded for, of 1000 nits, as
// FFmpeg's zscale takes it.
constexpr double kHlgDisplayPeakNits = 1000.0;
// The table's nodes: 65 along each component, 64 cells of 1024 16-bit
// steps each, so that a cell and its fraction are the sample's upper and
// lower bits. Against the exact chain in double precision, 65 nodes keep
// every shown level within 1 of it on the test's patches, where 33 put the
// darkest ones 3 off.
constexpr int kFractionBits = 10;
constexpr int kFractionOne = 1 << kFractionBits;
constexpr int kNodes = (1 << (16 - kFractionBits)) + 1;
constexpr int kChannels = 3;
constexpr double kSampleTop = 65535.0;
// A node's levels in 256ths, so that interpolation rounds only once.
constexpr int kLevelBits = 8;
constexpr double kLevelsTop = 255.0 * (1 << kLevelBits);
constexpr int kShift = kFractionBits + kLevelBits;
constexpr int kRounding = 1 << (kShift - 1);
constexpr double kLeastLight = 1e-6;
// Rows for each stripe of the library's parallel loop.
constexpr int kRowsPerStripe = 16;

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

std::uint16_t levelOf(double signal) {
  return static_cast<std::uint16_t>(
      std::lround(std::clamp(signal, 0.0, 1.0) * kLevelsTop));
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

bool ToneTable::Key::operator==(const Key& other) const {
  return transfer == other.transfer && bt2020 == other.bt2020 &&
         peakNits == other.peakNits && curve == other.curve;
}

void ToneTable::prepare(const ColourTags& tags, ToneCurve curve) {
  const Key key{tags.transfer, tags.primaries == AVCOL_PRI_BT2020,
                sourcePeakNits(tags), curve};
  if (built_ && key == key_) return;
  build(key);
  key_ = key;
  built_ = true;
}

void ToneTable::build(const Key& key) {
  const Light light = lightOf(key.transfer);
  const cv::Matx33d primaries =
      key.bt2020 ? bt2020ToBt709() : cv::Matx33d::eye();
  std::array<double, kNodes> signals{};
  for (int node = 0; node < kNodes; ++node)
    signals[node] = std::min(1.0, node * kFractionOne / kSampleTop);
  nodes_.resize(static_cast<std::size_t>(kNodes) * kNodes * kNodes * kChannels);
  std::uint16_t* out = nodes_.data();
  for (int r = 0; r < kNodes; ++r) {
    for (int g = 0; g < kNodes; ++g) {
      for (int b = 0; b < kNodes; ++b) {
        cv::Vec3d shown =
            primaries *
            lightOfSignal(light, {signals[r], signals[g], signals[b]});
        if (light != Light::Sdr) {
          shown = toneMapped(shown, key.curve, key.peakNits);
        }
        // Blue, green, red: the screen's order.
        *out++ = levelOf(lightToBt709(shown[2]));
        *out++ = levelOf(lightToBt709(shown[1]));
        *out++ = levelOf(lightToBt709(shown[0]));
      }
    }
  }
}

namespace {

constexpr int kBlueStep = kChannels;
constexpr int kGreenStep = kNodes * kChannels;
constexpr int kRedStep = kNodes * kNodes * kChannels;

// Tetrahedral interpolation: the cell split by the order of the three
// fractions, four corners weighed.
void interpolate(const std::uint16_t* corner, int fr, int fg, int fb,
                 std::uint8_t* out) {
  int second = 0;
  int third = 0;
  std::array<int, 4> w{};
  if (fr >= fg) {
    if (fg >= fb) {
      second = kRedStep, third = kRedStep + kGreenStep;
      w = {kFractionOne - fr, fr - fg, fg - fb, fb};
    } else if (fr >= fb) {
      second = kRedStep, third = kRedStep + kBlueStep;
      w = {kFractionOne - fr, fr - fb, fb - fg, fg};
    } else {
      second = kBlueStep, third = kRedStep + kBlueStep;
      w = {kFractionOne - fb, fb - fr, fr - fg, fg};
    }
  } else if (fb >= fg) {
    second = kBlueStep, third = kGreenStep + kBlueStep;
    w = {kFractionOne - fb, fb - fg, fg - fr, fr};
  } else if (fb >= fr) {
    second = kGreenStep, third = kGreenStep + kBlueStep;
    w = {kFractionOne - fg, fg - fb, fb - fr, fr};
  } else {
    second = kGreenStep, third = kRedStep + kGreenStep;
    w = {kFractionOne - fg, fg - fr, fr - fb, fb};
  }
  const std::uint16_t* last = corner + kRedStep + kGreenStep + kBlueStep;
  for (int c = 0; c < kChannels; ++c) {
    const int sum = w[0] * corner[c] + w[1] * corner[second + c] +
                    w[2] * corner[third + c] + w[3] * last[c] + kRounding;
    out[c] = static_cast<std::uint8_t>(sum >> kShift);
  }
}

}  // namespace

void ToneTable::apply(const cv::Mat& coded, cv::Mat& shown) const {
  CV_Assert(coded.type() == CV_16UC3 && built_);
  shown.create(coded.size(), CV_8UC3);
  const std::uint16_t* nodes = nodes_.data();
  const int stripes = (coded.rows + kRowsPerStripe - 1) / kRowsPerStripe;
  cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
    const int end = std::min(coded.rows, range.end * kRowsPerStripe);
    for (int row = range.start * kRowsPerStripe; row < end; ++row) {
      const auto* in = coded.ptr<std::uint16_t>(row);
      std::uint8_t* out = shown.ptr<std::uint8_t>(row);
      for (int x = 0; x < coded.cols; ++x, in += kChannels, out += kChannels) {
        const int b = in[0];
        const int g = in[1];
        const int r = in[2];
        const std::uint16_t* corner = nodes + (r >> kFractionBits) * kRedStep +
                                      (g >> kFractionBits) * kGreenStep +
                                      (b >> kFractionBits) * kBlueStep;
        interpolate(corner, r & (kFractionOne - 1), g & (kFractionOne - 1),
                    b & (kFractionOne - 1), out);
      }
    }
  });
}

}  // namespace drs
