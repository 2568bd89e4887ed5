/*
 * Reads the stored component values of one pixel and names their colour family and bit depth.
 * codedSampleAt checks the point against the frame, then either maps it back through the frame's
 * turn and reads the decoder's own planes, or takes the value from the 8-bit picture. The helpers
 * check no bounds themselves and rely on that first test.
 */
#include "frame/sample.h"

#include <array>
#include <cstdint>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace drs {
namespace {

// The decoder's own pixel for an upright one: the turn undone.
cv::Point decodedPoint(cv::Point upright, cv::Size decoded, int turn) {
  // `decoded` is the size before the turn. With 4 by 3 decoded pixels turned clockwise, upright
  // (0, 0) comes from (0, 2), the bottom left corner. Any other turn value leaves the point as it
  // is.
  switch (turn) {
    case cv::ROTATE_90_CLOCKWISE:
      return {upright.y, decoded.height - 1 - upright.x};
    case cv::ROTATE_180:
      return {decoded.width - 1 - upright.x, decoded.height - 1 - upright.y};
    case cv::ROTATE_90_COUNTERCLOCKWISE:
      return {decoded.width - 1 - upright.y, upright.x};
    default:
      return upright;
  }
}

std::string familyOf(const AVPixFmtDescriptor& described) {
  const bool alpha = (described.flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
  // Alpha is taken off the count so that grey with alpha, two components, is still told as Y' and
  // not as Y'CbCr.
  const int colours = described.nb_components - (alpha ? 1 : 0);
  std::string family;
  if ((described.flags & AV_PIX_FMT_FLAG_RGB) != 0) {
    family = "R'G'B'";
  } else if ((described.flags & AV_PIX_FMT_FLAG_PAL) != 0) {
    family = "palette";
  } else {
    family = colours == 1 ? "Y'" : "Y'CbCr";
  }
  return alpha ? family + "A" : family;
}

bool isChroma(const AVPixFmtDescriptor& described, int component) {
  // At least three components are required because in grey with alpha component 1 is the alpha,
  // which is stored at full resolution.
  return (described.flags & AV_PIX_FMT_FLAG_RGB) == 0 &&
         described.nb_components >= 3 && (component == 1 || component == 2);
}

std::optional<CodedSample> decodedSample(const AVFrame& decoded, cv::Point at) {
  const AVPixFmtDescriptor* described =
      av_pix_fmt_desc_get(static_cast<AVPixelFormat>(decoded.format));
  // Hardware formats hold a handle to a surface rather than samples in memory, so there is nothing
  // to read here.
  if (described == nullptr || (described->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0)
    return std::nullopt;
  CodedSample sample{familyOf(*described), described->comp[0].depth, {}};
  for (int component = 0; component < described->nb_components; ++component) {
    const bool chroma = isChroma(*described, component);
    // Subsampled chroma is shared by neighbours: in 4:2:0, pixels (4, 2) to (5, 3) all read chroma
    // sample (2, 1).
    const int x = chroma ? at.x >> described->log2_chroma_w : at.x;
    const int y = chroma ? at.y >> described->log2_chroma_h : at.y;
    std::uint32_t value = 0;
    // Reads a single sample, unpacked from its plane and bit position; the last argument says that
    // the target element is four bytes wide.
    av_read_image_line2(&value, const_cast<const std::uint8_t**>(decoded.data),
                        decoded.linesize, described, x, y, component, 1, 0,
                        sizeof value);
    sample.values.push_back(static_cast<int>(value));
  }
  return sample;
}

}  // namespace

std::optional<CodedSample> codedSampleAt(const Frame& frame,
                                         cv::Point upright) {
  if (frame.empty() || upright.x < 0 || upright.y < 0 ||
      upright.x >= frame.size().width || upright.y >= frame.size().height)
    return std::nullopt;
  if (const AVFrame* decoded = frame.decoded()) {
    return decodedSample(
        *decoded,
        decodedPoint(upright, {decoded->width, decoded->height}, frame.turn()));
  }
  const cv::Mat& picture = frame.picture();
  constexpr int kCaptureBits = 8;
  if (picture.type() == CV_8UC1)
    return CodedSample{"Y'", kCaptureBits, {picture.at<std::uint8_t>(upright)}};
  // The type must be settled before at<> below, which reads memory as the type it is told.
  if (picture.type() != CV_8UC3) return std::nullopt;
  const cv::Vec3b& bgr = picture.at<cv::Vec3b>(upright);
  return CodedSample{"RGB", kCaptureBits, {bgr[2], bgr[1], bgr[0]}};
}

std::string describe(const CodedSample& sample) {
  std::string text = sample.family + " " + std::to_string(sample.bits) + "-bit";
  for (const int value : sample.values) text += " " + std::to_string(value);
  return text;
}

}  // namespace drs
