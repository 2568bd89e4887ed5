#include "measure/metrics.h"

#include <cmath>
#include <limits>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace drs {
namespace {

// SSIM's window, as x264's and FFmpeg's: 8x8 pixels, every 4 pixels, from
// sums over 4x4 blocks.
constexpr int kBlock = 4;
constexpr double kC1 = 0.01 * 0.01;
constexpr double kC2 = 0.03 * 0.03;
constexpr double kWindowPixels = 64.0;
constexpr double kWindowPixelsLessOne = 63.0;

// One plane of a frame: its samples, one or two bytes each.
struct Plane {
  const std::uint8_t* data = nullptr;
  int stride = 0;  // in bytes
  int width = 0;
  int height = 0;
  bool wide = false;  // two bytes a sample
};

// Whether the format keeps each of three components in a plane of its
// own, from its first byte, as the metrics read them.
bool readablePlanes(const AVPixFmtDescriptor& described) {
  if ((described.flags & (AV_PIX_FMT_FLAG_PLANAR)) == 0 ||
      (described.flags & (AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_HWACCEL |
                          AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM)) !=
          0 ||
      described.nb_components < 3)
    return false;
  for (int component = 0; component < 3; ++component) {
    const AVComponentDescriptor& part = described.comp[component];
    const int bytes = part.depth > 8 ? 2 : 1;
    if (part.step != bytes || part.offset != 0 || part.shift != 0) return false;
  }
  return true;
}

Plane planeOf(const AVFrame& frame, const AVPixFmtDescriptor& described,
              int component) {
  const AVComponentDescriptor& part = described.comp[component];
  const bool chroma =
      component > 0 && (described.flags & AV_PIX_FMT_FLAG_RGB) == 0;
  Plane plane;
  plane.data = frame.data[part.plane];
  plane.stride = frame.linesize[part.plane];
  plane.width = chroma ? AV_CEIL_RSHIFT(frame.width, described.log2_chroma_w)
                       : frame.width;
  plane.height = chroma ? AV_CEIL_RSHIFT(frame.height, described.log2_chroma_h)
                        : frame.height;
  plane.wide = part.depth > 8;
  return plane;
}

template <typename Sample>
const Sample* rowOf(const Plane& plane, int y) {
  return reinterpret_cast<const Sample*>(
      plane.data + static_cast<std::ptrdiff_t>(y) * plane.stride);
}

template <typename Sample>
std::uint64_t squaredErrorOf(const Plane& a, const Plane& b) {
  std::uint64_t sum = 0;
  for (int y = 0; y < a.height; ++y) {
    const auto* first = rowOf<Sample>(a, y);
    const auto* second = rowOf<Sample>(b, y);
    std::uint64_t row = 0;
    for (int x = 0; x < a.width; ++x) {
      const std::int64_t step = static_cast<std::int64_t>(first[x]) - second[x];
      row += static_cast<std::uint64_t>(step * step);
    }
    sum += row;
  }
  return sum;
}

std::uint64_t squaredError(const Plane& a, const Plane& b) {
  return a.wide ? squaredErrorOf<std::uint16_t>(a, b)
                : squaredErrorOf<std::uint8_t>(a, b);
}

// The sums of one 4x4 block of both planes.
struct BlockSums {
  std::int64_t first = 0;
  std::int64_t second = 0;
  std::int64_t squares = 0;  // of both
  std::int64_t product = 0;
};

BlockSums& operator+=(BlockSums& sum, const BlockSums& other) {
  sum.first += other.first;
  sum.second += other.second;
  sum.squares += other.squares;
  sum.product += other.product;
  return sum;
}

template <typename Sample>
void blockRowOf(const Plane& a, const Plane& b, int blockY,
                std::vector<BlockSums>& sums) {
  for (BlockSums& sum : sums) sum = {};
  for (int y = blockY * kBlock; y < (blockY + 1) * kBlock; ++y) {
    const auto* first = rowOf<Sample>(a, y);
    const auto* second = rowOf<Sample>(b, y);
    for (std::size_t block = 0; block < sums.size(); ++block) {
      // Within a block, sums of at most 16 products of 16 bits: 64 bits
      // hold them with room.
      std::int64_t s1 = 0;
      std::int64_t s2 = 0;
      std::int64_t squares = 0;
      std::int64_t product = 0;
      const std::size_t x0 = block * kBlock;
      for (std::size_t x = x0; x < x0 + kBlock; ++x) {
        const std::int64_t p = first[x];
        const std::int64_t q = second[x];
        s1 += p;
        s2 += q;
        squares += p * p + q * q;
        product += p * q;
      }
      BlockSums& sum = sums[block];
      sum.first += s1;
      sum.second += s2;
      sum.squares += squares;
      sum.product += product;
    }
  }
}

void blockRow(const Plane& a, const Plane& b, int blockY,
              std::vector<BlockSums>& sums) {
  if (a.wide) {
    blockRowOf<std::uint16_t>(a, b, blockY, sums);
  } else {
    blockRowOf<std::uint8_t>(a, b, blockY, sums);
  }
}

double windowSsim(const BlockSums& sum, double peak) {
  const double c1 = kC1 * peak * peak * kWindowPixels;
  const double c2 = kC2 * peak * peak * kWindowPixels * kWindowPixelsLessOne;
  const auto s1 = static_cast<double>(sum.first);
  const auto s2 = static_cast<double>(sum.second);
  const double variances =
      static_cast<double>(sum.squares) * kWindowPixels - s1 * s1 - s2 * s2;
  const double covariance =
      static_cast<double>(sum.product) * kWindowPixels - s1 * s2;
  return (2.0 * s1 * s2 + c1) * (2.0 * covariance + c2) /
         ((s1 * s1 + s2 * s2 + c1) * (variances + c2));
}

// Over every 8x8 window that starts on a 4x4 block, as the filter takes
// them: the blocks of the last partial row and column left out.
double planeSsim(const Plane& a, const Plane& b, double peak) {
  const int across = a.width / kBlock;
  const int down = a.height / kBlock;
  if (across < 2 || down < 2) return 1.0;
  std::vector<BlockSums> above(static_cast<std::size_t>(across));
  std::vector<BlockSums> below(static_cast<std::size_t>(across));
  blockRow(a, b, 0, above);
  double total = 0.0;
  for (int row = 1; row < down; ++row) {
    blockRow(a, b, row, below);
    for (int block = 0; block + 1 < across; ++block) {
      BlockSums window = above[block];
      window += above[block + 1];
      window += below[block];
      window += below[block + 1];
      total += windowSsim(window, peak);
    }
    std::swap(above, below);
  }
  return total / (static_cast<double>(down - 1) * (across - 1));
}

}  // namespace

double psnrOf(double mse, double peak) {
  if (!(mse > 0.0)) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(peak * peak / mse);
}

const AVFrame* measuredForm(const AVFrame& frame, AVPixelFormat format,
                            cv::Size size, ffmpeg::Scaler& scaler,
                            ffmpeg::Frame& into) {
  if (frame.format == format && frame.width == size.width &&
      frame.height == size.height)
    return &frame;
  if (!into) return nullptr;
  scaler.reset(sws_getCachedContext(scaler.release(), frame.width, frame.height,
                                    static_cast<AVPixelFormat>(frame.format),
                                    size.width, size.height, format,
                                    SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler) return nullptr;
  av_frame_unref(into.get());
  into->format = format;
  into->width = size.width;
  into->height = size.height;
  if (av_frame_get_buffer(into.get(), 0) < 0 ||
      sws_scale_frame(scaler.get(), into.get(), &frame) < 0)
    return nullptr;
  return into.get();
}

std::optional<AVPixelFormat> measuredFormat(const AVFrame& first) {
  const AVPixFmtDescriptor* described =
      av_pix_fmt_desc_get(static_cast<AVPixelFormat>(first.format));
  if (described == nullptr) return std::nullopt;
  if (readablePlanes(*described))
    return static_cast<AVPixelFormat>(first.format);
  return described->comp[0].depth > 8 ? AV_PIX_FMT_YUV444P16
                                      : AV_PIX_FMT_YUV444P;
}

PairMeter::PairMeter()
    : firstConverted_(av_frame_alloc()), secondConverted_(av_frame_alloc()) {}

std::optional<PairMetrics> PairMeter::measure(const AVFrame& first,
                                              const AVFrame& second) {
  const std::optional<AVPixelFormat> format = measuredFormat(first);
  if (!format) return std::nullopt;
  const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(*format);
  const cv::Size size(first.width, first.height);
  const AVFrame* a =
      measuredForm(first, *format, size, firstScaler_, firstConverted_);
  const AVFrame* b =
      measuredForm(second, *format, size, secondScaler_, secondConverted_);
  if (a == nullptr || b == nullptr) return std::nullopt;

  PairMetrics metrics;
  metrics.peak = std::ldexp(1.0, described->comp[0].depth) - 1.0;
  std::uint64_t allError = 0;
  std::uint64_t allSamples = 0;
  for (int component = 0; component < 3; ++component) {
    const Plane planeA = planeOf(*a, *described, component);
    const Plane planeB = planeOf(*b, *described, component);
    const std::uint64_t error = squaredError(planeA, planeB);
    const auto samples =
        static_cast<std::uint64_t>(planeA.width) * planeA.height;
    metrics.mse[component] =
        static_cast<double>(error) / static_cast<double>(samples);
    allError += error;
    allSamples += samples;
  }
  metrics.mseAll =
      static_cast<double>(allError) / static_cast<double>(allSamples);
  metrics.psnrY = psnrOf(metrics.mse[0], metrics.peak);
  metrics.psnrU = psnrOf(metrics.mse[1], metrics.peak);
  metrics.psnrV = psnrOf(metrics.mse[2], metrics.peak);
  metrics.psnrAll = psnrOf(metrics.mseAll, metrics.peak);
  metrics.ssimY = planeSsim(planeOf(*a, *described, 0),
                            planeOf(*b, *described, 0), metrics.peak);
  return metrics;
}

}  // namespace drs
