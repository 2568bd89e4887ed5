#include "frame/tonemap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/core/hal/intrin.hpp>
#include <thread>

namespace drs {
namespace {

// A source that tells no peak is taken to reach what most HDR is graded
// on: 1000 nits.
constexpr double kUntoldPeakNits = 1000.0;
// HLG's display light on the display it is graded for, of 1000 nits, as
// FFmpeg's zscale takes it.
constexpr double kHlgDisplayPeakNits = 1000.0;
// The table's nodes: 65 along each component, 64 cells, so that a cell
// and its fraction are a sample's upper 6 bits and the rest. Over random
// samples, 33 nodes put 4.7 % of the shown components more than a level
// off the exact chain, 65 nodes 2 % (see the tone-mapping benchmark).
constexpr int kCellBits = 6;
constexpr int kNodes = (1 << kCellBits) + 1;
constexpr int kChannels = 3;
constexpr int kRgbBits = 16;  // the scaler's R'G'B'
// A node's levels in 128ths, so that interpolation rounds only once and
// a node fits a signed 16-bit lane; each node takes four lanes, its blue,
// green, red and a spare, so that one load takes a node whole.
constexpr int kLevelBits = 7;
constexpr int kNodeLanes = 4;
constexpr double kLevelsTop = 255.0 * (1 << kLevelBits);
constexpr double kLeastLight = 1e-6;
// The fewest rows worth a thread of their own.
constexpr int kRowsPerBand = 16;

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

std::int16_t levelOf(double signal) {
  return static_cast<std::int16_t>(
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
  const int bits =
      key.planes == AV_PIX_FMT_NONE ? kRgbBits : planarDepth(key.planes);
  fractionBits_ = bits - kCellBits;
  build(bits);
  built_ = true;
}

void ToneTable::build(int bits) {
  const Key& key = key_;
  const Light light = lightOf(key.transfer);
  const cv::Matx33d primaries = primariesOf(key.bt2020);
  const double top = std::ldexp(1.0, bits) - 1.0;
  std::array<double, kNodes> samples{};
  for (int node = 0; node < kNodes; ++node)
    samples[node] = std::min(top, std::ldexp(node, fractionBits_));
  nodes_.resize(static_cast<std::size_t>(kNodes) * kNodes * kNodes *
                kNodeLanes);
  std::int16_t* out = nodes_.data();
  for (int first = 0; first < kNodes; ++first) {
    for (int second = 0; second < kNodes; ++second) {
      for (int third = 0; third < kNodes; ++third) {
        const cv::Vec3d node{samples[first], samples[second], samples[third]};
        const cv::Vec3d signal =
            key.planes == AV_PIX_FMT_NONE
                ? node / top
                : rgbOfYCbCr(node, bits, key.fullRange, weightsOf(key.matrix));
        const cv::Vec3d shown =
            shownAt(light, primaries, key.curve, key.peakNits, signal);
        // Blue, green, red: the screen's order.
        *out++ = levelOf(shown[2]);
        *out++ = levelOf(shown[1]);
        *out++ = levelOf(shown[0]);
        *out++ = 0;
      }
    }
  }
}

namespace {

// Along the table's third, second and first component (blue, green and
// red of R'G'B'; Cr, Cb and Y' of Y'CbCr).
constexpr int kBlueStep = kNodeLanes;
constexpr int kGreenStep = kNodes * kNodeLanes;
constexpr int kRedStep = kNodes * kNodes * kNodeLanes;

// Tetrahedral interpolation: the cell split by the order of the three
// fractions, four corners weighed: the cell's first corner, the one a step
// along the component of the largest fraction, the one a step along that
// and the middle one's, and the last. Without branches, as grain makes
// the order of the fractions change from pixel to pixel, and a branch
// mispredicted on each cost twice the whole interpolation.
struct Steps {
  int second;
  int third;
};
// By (red >= green) * 4 + (green >= blue) * 2 + (red >= blue); the two
// orders that cannot be are blue's.
constexpr std::array<Steps, 8> kSteps{{
    {kBlueStep, kGreenStep + kBlueStep},   // b > g > r
    {kBlueStep, kGreenStep + kBlueStep},   // (cannot be)
    {kGreenStep, kGreenStep + kBlueStep},  // g >= b > r
    {kGreenStep, kRedStep + kGreenStep},   // g > r >= b
    {kBlueStep, kRedStep + kBlueStep},     // b > r >= g
    {kRedStep, kRedStep + kBlueStep},      // r >= b > g
    {kRedStep, kRedStep + kGreenStep},     // (cannot be)
    {kRedStep, kRedStep + kGreenStep},     // r >= g >= b
}};

struct Weights {
  std::array<int, 4> of;  // of the four corners
  const std::int16_t* second;
  const std::int16_t* third;
};

Weights weigh(const std::int16_t* corner, int fr, int fg, int fb, int one) {
  const int order = (static_cast<int>(fr >= fg) << 2) |
                    (static_cast<int>(fg >= fb) << 1) |
                    static_cast<int>(fr >= fb);
  const Steps steps = kSteps[static_cast<std::size_t>(order)];
  const int most = std::max(fr, std::max(fg, fb));
  const int least = std::min(fr, std::min(fg, fb));
  const int middle = fr + fg + fb - most - least;
  return {{one - most, most - middle, middle - least, least},
          corner + steps.second,
          corner + steps.third};
}

#if CV_SIMD128
// Two corners' lanes side by side, each against its weight: one dot
// product gives both corners' share of each component.
cv::v_int32x4 share(const std::int16_t* a, const std::int16_t* b, int wa,
                    int wb) {
  cv::v_int16x8 low;
  cv::v_int16x8 high;
  cv::v_zip(cv::v_load_low(a), cv::v_load_low(b), low, high);
  const auto pair = static_cast<int>((static_cast<unsigned>(wb) << 16U) |
                                     static_cast<unsigned>(wa));
  return cv::v_dotprod(low, cv::v_reinterpret_as_s16(cv::v_setall_s32(pair)));
}
#endif

void interpolate(const std::int16_t* corner, int fr, int fg, int fb, int bits,
                 std::uint8_t* out) {
  const int shift = bits + kLevelBits;
  const int rounding = 1 << (shift - 1);
  const Weights w = weigh(corner, fr, fg, fb, 1 << bits);
  const std::int16_t* last = corner + kRedStep + kGreenStep + kBlueStep;
#if CV_SIMD128
  const cv::v_int32x4 sum = share(corner, w.second, w.of[0], w.of[1]) +
                            share(w.third, last, w.of[2], w.of[3]) +
                            cv::v_setall_s32(rounding);
  std::array<int, 4> lanes{};
  cv::v_store(lanes.data(), sum >> shift);
  for (int c = 0; c < kChannels; ++c)
    out[c] = static_cast<std::uint8_t>(lanes[static_cast<std::size_t>(c)]);
#else
  for (int c = 0; c < kChannels; ++c) {
    const int sum = w.of[0] * corner[c] + w.of[1] * w.second[c] +
                    w.of[2] * w.third[c] + w.of[3] * last[c] + rounding;
    out[c] = static_cast<std::uint8_t>(sum >> shift);
  }
#endif
}

}  // namespace

namespace {

// The three samples of each pixel of a row, the first component's first,
// through the table into BGR.
template <typename Sample>
void mapRow(const std::int16_t* nodes, int bits,
            const std::array<const Sample*, kChannels>& in, int step, int width,
            std::uint8_t* out) {
  const int mask = (1 << bits) - 1;
  for (int x = 0; x < width; ++x, out += kChannels) {
    const int a = in[0][x * step];
    const int b = in[1][x * step];
    const int c = in[2][x * step];
    const std::ptrdiff_t red = a >> bits;
    const std::ptrdiff_t green = b >> bits;
    const std::ptrdiff_t blue = c >> bits;
    const std::ptrdiff_t node =
        red * kRedStep + green * kGreenStep + blue * kBlueStep;
    const std::int16_t* corner = nodes + node;
    interpolate(corner, a & mask, b & mask, c & mask, bits, out);
  }
}

// Rows in bands, one on each of `threads` threads of ours (the caller's
// among them), joined before it returns: the thread sanitizer sees that
// hand-over, as it would not the vision library's workers'.
template <typename Row>
void forEachRow(int rows, int threads, const Row& row) {
  const int bands = std::clamp(rows / kRowsPerBand, 1, std::max(threads, 1));
  const auto band = [&](int at) {
    const int end = rows * (at + 1) / bands;
    for (int y = rows * at / bands; y < end; ++y) row(y);
  };
  std::vector<std::thread> others;
  others.reserve(static_cast<std::size_t>(bands - 1));
  for (int at = 1; at < bands; ++at) others.emplace_back(band, at);
  band(0);
  for (std::thread& other : others) other.join();
}

template <typename Sample>
const Sample* planeAt(const AVFrame& frame, int plane, int x, int y) {
  return reinterpret_cast<const Sample*>(frame.data[plane] +
                                         static_cast<std::ptrdiff_t>(y) *
                                             frame.linesize[plane]) +
         x;
}

}  // namespace

void ToneTable::apply(const cv::Mat& coded, cv::Mat& shown, int threads) const {
  CV_Assert(coded.type() == CV_16UC3 && built_);
  shown.create(coded.size(), CV_8UC3);
  forEachRow(coded.rows, threads, [&](int y) {
    const auto* in = coded.ptr<std::uint16_t>(y);
    // The scaler's BGR: red last.
    mapRow<std::uint16_t>(nodes_.data(), fractionBits_, {in + 2, in + 1, in},
                          kChannels, coded.cols, shown.ptr<std::uint8_t>(y));
  });
}

void ToneTable::applyPlanes(const AVFrame& frame, const cv::Rect& cut,
                            cv::Mat& shown, int threads) const {
  CV_Assert(built_ && key_.planes == frame.format);
  shown.create(cut.size(), CV_8UC3);
  forEachRow(cut.height, threads, [&](int row) {
    const int y = cut.y + row;
    mapRow<std::uint16_t>(nodes_.data(), fractionBits_,
                          {planeAt<std::uint16_t>(frame, 0, cut.x, y),
                           planeAt<std::uint16_t>(frame, 1, cut.x, y),
                           planeAt<std::uint16_t>(frame, 2, cut.x, y)},
                          1, cut.width, shown.ptr<std::uint8_t>(row));
  });
}

}  // namespace drs
