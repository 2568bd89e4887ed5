#include "frame/halve.h"

#include <algorithm>
#include <cstdint>
#include <opencv2/imgproc.hpp>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace drs {
namespace {

// One plane averaged down by `across` and `down`, powers of two; the
// plane itself where both are one. Each step halves it, by the vision
// library's own area averaging, whose exact halvings take a fraction of a
// millisecond for a 2160p plane.
cv::Mat averagedDown(const cv::Mat& plane, int across, int down, cv::Mat& into,
                     cv::Mat& between) {
  cv::Mat current = plane;
  // The last halving writes into `into`, each before it into the other.
  int halvings = 0;
  for (int a = across, d = down; a > 1 || d > 1; a /= 2, d /= 2) ++halvings;
  for (; across > 1 || down > 1; across = std::max(1, across / 2),
                                 down = std::max(1, down / 2), --halvings) {
    cv::Mat& target = halvings % 2 == 1 ? into : between;
    const cv::Size size(across > 1 ? current.cols / 2 : current.cols,
                        down > 1 ? current.rows / 2 : current.rows);
    ffmpeg::makeScalerRoom(target, size, plane.type());
    cv::resize(current, target, size, 0, 0, cv::INTER_AREA);
    current = target;
  }
  return current;
}

// The 4:4:4 format of a planar Y'CbCr format's depth, for the formats
// averaged here.
AVPixelFormat fullChromaOf(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUV420P10LE:
    case AV_PIX_FMT_YUV422P10LE:
    case AV_PIX_FMT_YUV444P10LE:
      return AV_PIX_FMT_YUV444P10LE;
    case AV_PIX_FMT_YUV420P12LE:
    case AV_PIX_FMT_YUV422P12LE:
    case AV_PIX_FMT_YUV444P12LE:
      return AV_PIX_FMT_YUV444P12LE;
    default:
      return AV_PIX_FMT_NONE;
  }
}

int ceilShift(int value, int shift) { return -((-value) >> shift); }

// The samples of one plane that `cut` covers, in the frame's own memory;
// `shift` is the plane's subsampling, as powers of two across and down.
cv::Mat planeCut(const AVFrame& frame, int plane, const cv::Rect& cut,
                 cv::Point shift, int type) {
  const int left = cut.x >> shift.x;
  const int top = cut.y >> shift.y;
  const cv::Size size(ceilShift(cut.x + cut.width, shift.x) - left,
                      ceilShift(cut.y + cut.height, shift.y) - top);
  std::uint8_t* start =
      frame.data[plane] +
      static_cast<std::ptrdiff_t>(top) * frame.linesize[plane] +
      static_cast<std::ptrdiff_t>(left) * CV_ELEM_SIZE(type);
  return {size, type, start, static_cast<std::size_t>(frame.linesize[plane])};
}

// The format of a frame averaged down, AV_PIX_FMT_NONE for formats not
// averaged here.
AVPixelFormat halvedFormat(AVPixelFormat format, HalvedChroma chroma) {
  const AVPixelFormat full = fullChromaOf(format);
  if (full == AV_PIX_FMT_NONE || chroma == HalvedChroma::Full) return full;
  return format;
}

}  // namespace

const AVFrame* PlaneHalver::halve(const AVFrame& frame, const cv::Rect& cut,
                                  int factor, HalvedChroma chroma) {
  const AVPixFmtDescriptor* described =
      av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  if (halved_ == nullptr) halved_.reset(av_frame_alloc());
  const AVPixelFormat format =
      halvedFormat(static_cast<AVPixelFormat>(frame.format), chroma);
  if (described == nullptr || halved_ == nullptr || format == AV_PIX_FMT_NONE)
    return nullptr;
  const int type = described->comp[0].step == 1 ? CV_8UC1 : CV_16UC1;
  const bool kept = chroma == HalvedChroma::Kept;
  av_frame_unref(halved_.get());
  for (int plane = 0; plane < kPlanes; ++plane) {
    const cv::Point shift = plane == 0 ? cv::Point()
                                       : cv::Point(described->log2_chroma_w,
                                                   described->log2_chroma_h);
    const cv::Mat whole = planeCut(frame, plane, cut, shift, type);
    const cv::Mat averaged =
        kept ? averagedDown(whole, factor, factor, planes_[plane],
                            between_[plane])
             : averagedDown(whole, factor >> shift.x, factor >> shift.y,
                            planes_[plane], between_[plane]);
    halved_->data[plane] = averaged.data;
    halved_->linesize[plane] = static_cast<int>(averaged.step);
  }
  // Kept, whole chroma samples only: the last luma sample of an odd width
  // or height has none of its own left.
  const cv::Size grid = kept ? cv::Size(1 << described->log2_chroma_w,
                                        1 << described->log2_chroma_h)
                             : cv::Size(1, 1);
  halved_->format = format;
  halved_->width = cut.width / factor / grid.width * grid.width;
  halved_->height = cut.height / factor / grid.height * grid.height;
  // Counted so that a reference to it holds no copy; the planes are ours,
  // or the frame's, which the caller keeps.
  halved_->buf[0] =
      av_buffer_create(halved_->data[0], 1, ffmpeg::noFree, nullptr, 0);
  return halved_->buf[0] != nullptr ? halved_.get() : nullptr;
}

}  // namespace drs
