/*
 * Measures how far one decoded frame lies from another, as PSNR per plane and overall and as SSIM
 * of component 0. The pair's pixel format is chosen from the first frame, both frames are brought
 * to that format and the first's size, and views of their planes go to the row arithmetic, which
 * returns integer error sums and running SSIM totals. Scaler contexts and converted frames live in
 * the meter between calls, so a converted picture lasts only until the next conversion into the
 * same frame.
 */
#include "measure/metrics.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "measure/metric_rows.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace drs {
namespace {

// Whether the format keeps each of three components in a plane of its
// own, from its first byte, as the metrics read them.
bool readablePlanes(const AVPixFmtDescriptor& described) {
  // Big-endian samples, hardware surfaces, palette indices and bit-packed data cannot be read as
  // plain native samples in memory.
  if ((described.flags & (AV_PIX_FMT_FLAG_PLANAR)) == 0 ||
      (described.flags & (AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_HWACCEL |
                          AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM)) !=
          0 ||
      described.nb_components < 3)
    return false;
  for (int component = 0; component < 3; ++component) {
    const AVComponentDescriptor& part = described.comp[component];
    const int bytes = part.depth > 8 ? 2 : 1;
    // A step wider than the sample means interleaving: NV12's chroma has 8-bit samples with a step
    // of 2, so it is refused. A shift means the value does not sit in the low bits.
    if (part.step != bytes || part.offset != 0 || part.shift != 0) return false;
  }
  return true;
}

Plane planeOf(const AVFrame& frame, const AVPixFmtDescriptor& described,
              int component) {
  const AVComponentDescriptor& part = described.comp[component];
  // Planar RGB has three full-size planes; its components find theirs through `part.plane`, as red
  // is not in plane 0.
  const bool chroma =
      component > 0 && (described.flags & AV_PIX_FMT_FLAG_RGB) == 0;
  Plane plane;
  plane.data = frame.data[part.plane];
  plane.stride = frame.linesize[part.plane];
  // Rounded up, as FFmpeg sizes chroma: a width of 1919 halved gives 960, not 959.
  plane.width = chroma ? AV_CEIL_RSHIFT(frame.width, described.log2_chroma_w)
                       : frame.width;
  plane.height = chroma ? AV_CEIL_RSHIFT(frame.height, described.log2_chroma_h)
                        : frame.height;
  plane.wide = part.depth > 8;
  return plane;
}

// Over every 8x8 window that starts on a 4x4 block, as the filter takes
// them: the blocks of the last partial row and column left out. The
// windows are added one after the other, from the top left.
double planeSsim(const Plane& a, const Plane& b, double peak) {
  const int across = a.width / kSsimBlock;
  const int down = a.height / kSsimBlock;
  // Under 8 samples either way there is no window, and the division below would be by zero.
  if (across < 2 || down < 2) return 1.0;
  BlockRow above;
  BlockRow below;
  above.resize(across);
  below.resize(across);
  blockRow(a, b, 0, above);
  double total = 0.0;
  for (int row = 1; row < down; ++row) {
    blockRow(a, b, row, below);
    total = addWindowSsims(above, below, peak, total);
    // The lower row becomes the next upper one, so each row of blocks is summed once.
    std::swap(above, below);
  }
  return total / (static_cast<double>(down - 1) * (across - 1));
}

}  // namespace

double psnrOf(double mse, double peak) {
  // Written as a negation so that NaN takes this branch too.
  if (!(mse > 0.0)) return std::numeric_limits<double>::infinity();
  // With peak 255 and an error of 65.025 the ratio is 1000, which gives 30 dB.
  return 10.0 * std::log10(peak * peak / mse);
}

const AVFrame* measuredForm(const AVFrame& frame, AVPixelFormat format,
                            cv::Size size, ffmpeg::Scaler& scaler,
                            ffmpeg::Frame& into) {
  if (frame.format == format && frame.width == size.width &&
      frame.height == size.height)
    return &frame;
  if (!into) return nullptr;
  // sws_getCachedContext takes over the old context, handing it back if the settings match and
  // freeing it otherwise, so it must be released first.
  scaler.reset(sws_getCachedContext(scaler.release(), frame.width, frame.height,
                                    static_cast<AVPixelFormat>(frame.format),
                                    size.width, size.height, format,
                                    SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler) return nullptr;
  // Unreferencing also resets the fields, so format and size are set after it and before the
  // buffer is allocated.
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
  // A 10-bit P010 frame goes to 16 bits, so its peak becomes 65535.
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
  // Depth 8 gives 255, depth 10 gives 1023.
  metrics.peak = std::ldexp(1.0, described->comp[0].depth) - 1.0;
  std::uint64_t allError = 0;
  std::uint64_t allSamples = 0;
  for (int component = 0; component < 3; ++component) {
    const Plane planeA = planeOf(*a, *described, component);
    const Plane planeB = planeOf(*b, *described, component);
    const std::uint64_t error = squaredError(planeA, planeB, 0, planeA.height);
    const auto samples =
        static_cast<std::uint64_t>(planeA.width) * planeA.height;
    metrics.mse[component] =
        static_cast<double>(error) / static_cast<double>(samples);
    allError += error;
    allSamples += samples;
  }
  // Weighted by samples: in 4:2:0, plane errors of 6, 3 and 0 give (4 * 6 + 3 + 0) / 6 = 4.5, not
  // 3.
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
