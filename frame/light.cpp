#include "frame/light.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace drs {
namespace {

// SMPTE ST 2084's constants, and the light its signal of 1 stands for.
constexpr double kPqM1 = 2610.0 / 16384.0;
constexpr double kPqM2 = 2523.0 / 4096.0 * 128.0;
constexpr double kPqC1 = 3424.0 / 4096.0;
constexpr double kPqC2 = 2413.0 / 4096.0 * 32.0;
constexpr double kPqC3 = 2392.0 / 4096.0 * 32.0;
constexpr double kPqPeakNits = 10000.0;
// ARIB STD-B67's constants; below the knee its signal is a square root.
constexpr double kHlgA = 0.17883277;
constexpr double kHlgB = 0.28466892;
constexpr double kHlgC = 0.55991073;
constexpr double kHlgKnee = 0.5;
constexpr double kHlgScale = 12.0;
// HLG's system gamma on its nominal display of 1000 nits, as zimg takes it.
constexpr double kHlgGamma = 1.2;
// SDR's display light as zscale's t=bt709 takes it for display-referred
// light: BT.1886's gamma 2.4 on a display of zero black.
constexpr double kSdrGamma = 2.4;
// Limited range in 8-bit steps: black at 16, luma over 219, chroma 224.
constexpr double kLimitedBlack = 16.0;
constexpr double kLimitedLumaSpan = 219.0;
constexpr double kLimitedChromaSpan = 224.0;
// The primaries' chromaticities (x, y) of red, green and blue, and D65.
struct Chromaticity {
  double x;
  double y;
};
using Chromaticities = std::array<Chromaticity, 3>;
constexpr Chromaticities kBt709 = {
    Chromaticity{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
constexpr Chromaticities kBt2020 = {
    Chromaticity{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}};
constexpr Chromaticity kD65{0.3127, 0.3290};
// BT.2390's EETF brings HDR into the range of a display of SDR's
// reference white as BT.2408 places it: PQ's 203 nits shown as SDR white.
constexpr double kBt2390TargetNits = 203.0;
// FFmpeg's tonemap filter's curves and their parameters by default.
constexpr double kMobiusKnee = 0.3;
constexpr double kReinhardContrast = 1.0;
// Below this the curves' ratio of output to input is taken as at this.
constexpr double kLeastLight = 1e-6;

constexpr std::array<const char*, 5> kCurveNames = {"bt2390", "hable", "mobius",
                                                    "reinhard", "clip"};

cv::Matx33d rgbToXyz(const Chromaticities& primaries) {
  cv::Matx33d columns;
  for (int c = 0; c < 3; ++c) {
    const Chromaticity xy = primaries[static_cast<std::size_t>(c)];
    columns(0, c) = xy.x / xy.y;
    columns(1, c) = 1.0;
    columns(2, c) = (1.0 - xy.x - xy.y) / xy.y;
  }
  const cv::Vec3d white{kD65.x / kD65.y, 1.0, (1.0 - kD65.x - kD65.y) / kD65.y};
  const cv::Vec3d scale = columns.inv() * white;
  return columns * cv::Matx33d::diag(scale);
}

double hable(double x) {
  constexpr double a = 0.15;
  constexpr double b = 0.50;
  constexpr double c = 0.10;
  constexpr double d = 0.20;
  constexpr double e = 0.02;
  constexpr double f = 0.30;
  return (x * (x * a + b * c) + d * e) / (x * (x * a + b) + d * f) - e / f;
}

double mobius(double x, double peak) {
  const double j = kMobiusKnee;
  if (x <= j) return x;
  const double a = -j * j * (peak - 1.0) / (j * j - 2.0 * j + peak);
  const double b =
      (j * j - 2.0 * j * peak + peak) / std::max(peak - 1.0, kLeastLight);
  return (b * b + 2.0 * b * j + j * j) / (b - a) * (x + a) / (x + b);
}

// BT.2390's EETF on PQ's signal, from a source of black 0 and white
// `peakNits` to a display of white `targetNits`, in nits.
double bt2390(double nits, double peakNits, double targetNits) {
  const double sourceTop = nitsToPq(peakNits);
  const double e1 = std::min(nitsToPq(nits) / sourceTop, 1.0);
  const double maxLum = nitsToPq(targetNits) / sourceTop;
  const double knee = 1.5 * maxLum - 0.5;
  double e2 = e1;
  if (e1 >= knee) {
    const double t = (e1 - knee) / (1.0 - knee);
    const double t2 = t * t;
    const double t3 = t2 * t;
    e2 = (2 * t3 - 3 * t2 + 1) * knee + (t3 - 2 * t2 + t) * (1.0 - knee) +
         (-2 * t3 + 3 * t2) * maxLum;
  }
  return pqToNits(e2 * sourceTop);
}

}  // namespace

const char* nameOf(ToneCurve curve) {
  return kCurveNames[static_cast<std::size_t>(curve)];
}

std::optional<ToneCurve> toneCurveNamed(const std::string& name) {
  for (std::size_t at = 0; at < kCurveNames.size(); ++at) {
    if (name == kCurveNames[at]) return static_cast<ToneCurve>(at);
  }
  return std::nullopt;
}

std::string toneCurveNames() {
  std::string names;
  for (const char* name : kCurveNames)
    names += (names.empty() ? "" : ", ") + std::string(name);
  return names;
}

double pqToNits(double signal) {
  const double p = std::pow(std::clamp(signal, 0.0, 1.0), 1.0 / kPqM2);
  const double light =
      std::pow(std::max(p - kPqC1, 0.0) / (kPqC2 - kPqC3 * p), 1.0 / kPqM1);
  return light * kPqPeakNits;
}

double nitsToPq(double nits) {
  const double y = std::pow(std::clamp(nits / kPqPeakNits, 0.0, 1.0), kPqM1);
  return std::pow((kPqC1 + kPqC2 * y) / (1.0 + kPqC3 * y), kPqM2);
}

double hlgToScene(double signal) {
  const double e = std::clamp(signal, 0.0, 1.0);
  if (e <= kHlgKnee) return e * e / 3.0;
  return (std::exp((e - kHlgC) / kHlgA) + kHlgB) / kHlgScale;
}

double bt709ToLight(double signal) {
  return std::pow(std::clamp(signal, 0.0, 1.0), kSdrGamma);
}

double lightToBt709(double light) {
  return std::pow(std::clamp(light, 0.0, 1.0), 1.0 / kSdrGamma);
}

SampleSpans sampleSpansOf(int bits, bool fullRange) {
  const double unit = std::ldexp(1.0, bits - 8);  // one 8-bit step
  const double top = std::ldexp(1.0, bits) - 1.0;
  return {fullRange ? 0.0 : kLimitedBlack * unit,
          fullRange ? top : kLimitedLumaSpan * unit, std::ldexp(1.0, bits - 1),
          fullRange ? top : kLimitedChromaSpan * unit};
}

cv::Vec3d rgbOfYCbCr(const cv::Vec3d& samples, int bits, bool fullRange,
                     const LumaWeights& weights) {
  const SampleSpans spans = sampleSpansOf(bits, fullRange);
  const double y = (samples[0] - spans.black) / spans.luma;
  const double cb = (samples[1] - spans.middle) / spans.chroma;
  const double cr = (samples[2] - spans.middle) / spans.chroma;
  const double r = y + 2.0 * (1.0 - weights.red) * cr;
  const double b = y + 2.0 * (1.0 - weights.blue) * cb;
  const double g = (y - weights.red * r - weights.blue * b) /
                   (1.0 - weights.red - weights.blue);
  return {std::clamp(r, 0.0, 1.0), std::clamp(g, 0.0, 1.0),
          std::clamp(b, 0.0, 1.0)};
}

cv::Matx33d bt2020ToBt709() {
  return rgbToXyz(kBt709).inv() * rgbToXyz(kBt2020);
}

cv::Vec3d hlgDisplayNits(const cv::Vec3d& scene, double peakNits) {
  cv::Vec3d nits;
  for (int c = 0; c < 3; ++c)
    nits[c] = peakNits * std::pow(std::max(scene[c], 0.0), kHlgGamma);
  return nits;
}

double toneMap(ToneCurve curve, double nits, double peakNits) {
  const double x = nits / kSdrWhiteNits;
  const double peak = peakNits / kSdrWhiteNits;
  switch (curve) {
    case ToneCurve::Bt2390:
      return bt2390(nits, peakNits, kBt2390TargetNits) / kBt2390TargetNits;
    case ToneCurve::Hable:
      return hable(x) / hable(peak);
    case ToneCurve::Mobius:
      return mobius(x, peak);
    case ToneCurve::Reinhard:
      return x / (x + kReinhardContrast) * (peak + kReinhardContrast) / peak;
    case ToneCurve::Clip:
      return std::min(x, 1.0);
  }
  return x;
}

}  // namespace drs
