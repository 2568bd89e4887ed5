#pragma once
// Light as the standards define it: the transfer functions of PQ (SMPTE
// ST 2084), HLG (ARIB STD-B67) and BT.709, the primaries' change from
// BT.2020 to BT.709, and the tone curves that bring HDR light into SDR's
// range, each as FFmpeg's zscale and tonemap filters take them. Plain
// functions of one value: they build tables (see ToneTable), and are never
// run per pixel.

#include <opencv2/core.hpp>
#include <optional>
#include <string>

namespace drs {

// SDR white, in nits: the unit of the tone curves' light, as zscale's
// npl=100 makes it.
constexpr double kSdrWhiteNits = 100.0;

enum class ToneCurve { Bt2390, Hable, Mobius, Reinhard, Clip };

// The name that --tonemap= takes and the label shows: "bt2390", say.
const char* nameOf(ToneCurve curve);
std::optional<ToneCurve> toneCurveNamed(const std::string& name);
// Every name, as a refusal lists them: "bt2390, hable, mobius, ...".
std::string toneCurveNames();

// PQ's signal (0 to 1) as light in nits, and back.
double pqToNits(double signal);
double nitsToPq(double nits);
// HLG's signal as scene light, 0 to 1.
double hlgToScene(double signal);
// BT.709's signal (0 to 1) as the relative light of its display, and
// back: BT.1886's gamma of 2.4, as zscale's t=bt709 takes it.
double bt709ToLight(double signal);
double lightToBt709(double light);

// A matrix's weights of red and blue in the luma.
struct LumaWeights {
  double red;
  double blue;
};
// Where Y'CbCr samples of `bits` put black and white, in the range they
// are coded in: luma's black and its span to white, chroma's middle (no
// colour) and its span.
struct SampleSpans {
  double black;
  double luma;
  double middle;
  double chroma;
};
SampleSpans sampleSpansOf(int bits, bool fullRange);
// Y'CbCr samples of `bits` as R'G'B', 0 to 1, as the scaler takes them:
// full or limited range, clipped.
cv::Vec3d rgbOfYCbCr(const cv::Vec3d& samples, int bits, bool fullRange,
                     const LumaWeights& weights);

// Linear BT.2020 RGB to linear BT.709 RGB.
cv::Matx33d bt2020ToBt709();
// HLG's scene light as a display of `peakNits` shows it, in nits: the
// system gamma of 1.2 on each component, as zscale takes it (BT.2100 puts
// it on the luminance; zimg's way keeps the test's colours within 2
// levels of FFmpeg's chain, where the luminance's put them 12 to 25 off).
cv::Vec3d hlgDisplayNits(const cv::Vec3d& scene, double peakNits);

// The brightest component's light, in nits, brought to SDR's range (1 is
// SDR white) by the curve, for a source whose brightest is `peakNits`.
double toneMap(ToneCurve curve, double nits, double peakNits);

}  // namespace drs
