/*
 * Takes over a decoder's picture or wraps a ready-made one, then answers for its upright size,
 * memory and equality with another. A null decoded_ marks the second kind, and the methods branch
 * on it. Copies share the pixels through a reference count, so the decoder's picture is freed with
 * its last holder.
 */
#include "frame/frame.h"

#include <cstring>
#include <opencv2/core.hpp>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace drs {
namespace {

// av_frame_free takes a pointer to a non-const pointer and nulls it, hence the cast and the local
// copy.
struct FreeShared {
  void operator()(const AVFrame* frame) const {
    auto* owned = const_cast<AVFrame*>(frame);
    av_frame_free(&owned);
  }
};

std::size_t bufferBytes(const AVFrame& frame) {
  std::size_t bytes = 0;
  for (const AVBufferRef* buffer : frame.buf) {
    if (buffer != nullptr) bytes += buffer->size;
  }
  // FFmpeg puts buffers here once the fixed array is full.
  for (int extra = 0; extra < frame.nb_extended_buf; ++extra)
    bytes += frame.extended_buf[extra]->size;
  return bytes;
}

bool turnedAcross(int turn) {
  return turn == cv::ROTATE_90_CLOCKWISE ||
         turn == cv::ROTATE_90_COUNTERCLOCKWISE;
}

bool samePlanes(const AVFrame& a, const AVFrame& b) {
  if (a.format != b.format || a.width != b.width || a.height != b.height)
    return false;
  const auto format = static_cast<AVPixelFormat>(a.format);
  std::size_t sizes[4] = {};
  const std::ptrdiff_t lines[4] = {a.linesize[0], a.linesize[1], a.linesize[2],
                                   a.linesize[3]};
  if (av_image_fill_plane_sizes(sizes, format, a.height, lines) < 0)
    return false;
  for (int plane = 0; plane < 4 && a.data[plane] != nullptr; ++plane) {
    const int rowBytes = av_image_get_linesize(format, a.width, plane);
    // Subsampled chroma has fewer rows: a 4:2:0 plane of 552960 bytes with lines of 1024 gives 540
    // for a height of 1080.
    const auto rows = static_cast<int>(sizes[plane] / a.linesize[plane]);
    for (int row = 0; row < rows; ++row) {
      // Each frame steps by its own line size, and only rowBytes are compared, since padding may
      // differ between equal pictures.
      if (std::memcmp(a.data[plane] + row * a.linesize[plane],
                      b.data[plane] + row * b.linesize[plane],
                      static_cast<std::size_t>(rowBytes)) != 0)
        return false;
    }
  }
  return true;
}

}  // namespace

Frame Frame::fromDecoded(AVFrame& decoded, int turn) {
  Frame frame;
  AVFrame* kept = av_frame_alloc();
  // Returns an empty frame, with the caller's picture not yet moved.
  if (kept == nullptr) return frame;
  av_frame_move_ref(kept, &decoded);
  frame.decoded_ = std::shared_ptr<const AVFrame>(kept, FreeShared());
  frame.found_ = tagsOf(*kept);
  frame.tags_ = frame.found_;
  frame.turn_ = turn;
  return frame;
}

Frame Frame::withTags(const ColourTags& tags) const {
  // Shares the planes and keeps found_, so the stream's own tags stay readable.
  Frame frame = *this;
  frame.tags_ = tags;
  return frame;
}

Frame Frame::fromPicture(cv::Mat picture) {
  Frame frame;
  frame.picture_ = std::move(picture);
  return frame;
}

bool Frame::empty() const { return decoded_ == nullptr && picture_.empty(); }

cv::Size Frame::size() const {
  if (decoded_ == nullptr) return picture_.size();
  const cv::Size coded(decoded_->width, decoded_->height);
  // A quarter turn swaps the sides: 1920x1080 becomes 1080x1920.
  return turnedAcross(turn_) ? cv::Size(coded.height, coded.width) : coded;
}

std::size_t Frame::bytes() const {
  if (decoded_ == nullptr) return picture_.total() * picture_.elemSize();
  return bufferBytes(*decoded_);
}

bool samePicture(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  const std::size_t rowBytes = a.cols * a.elemSize();
  for (int row = 0; row < a.rows; ++row) {
    if (std::memcmp(a.ptr(row), b.ptr(row), rowBytes) != 0) return false;
  }
  return true;
}

bool samePicture(const Frame& a, const Frame& b) {
  if ((a.decoded() == nullptr) != (b.decoded() == nullptr)) return false;
  if (a.decoded() == nullptr) return samePicture(a.picture(), b.picture());
  // Colour tags are left out: frames differing only in them count as the same.
  return a.turn() == b.turn() && samePlanes(*a.decoded(), *b.decoded());
}

}  // namespace drs
