#include "reel/decoder_buffers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "platform/platform.h"

namespace drs {
namespace {

// What FFmpeg's own pools add past a plane: decoders' vector code reads a
// little beyond its end.
constexpr std::size_t kPastTheEnd = 16;

// Frames this pool cannot describe go to FFmpeg's own buffers: pictures
// with a palette, frames in a device's memory, and decoders that write
// into memory of their own.
bool ours(const AVCodecContext& codec, const AVFrame& frame) {
  if ((codec.codec->capabilities & AV_CODEC_CAP_DR1) == 0) return false;
  if (codec.hw_frames_ctx != nullptr || codec.hwaccel != nullptr) return false;
  const AVPixFmtDescriptor* format =
      av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  return format != nullptr &&
         (format->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                           AV_PIX_FMT_FLAG_BITSTREAM)) == 0;
}

// As FFmpeg's own pools lay a picture out: padded as the decoder asks,
// widened until every row meets the alignment it asks of that plane.
bool layOut(AVCodecContext& codec, const AVFrame& frame, int linesizes[4],
            std::size_t sizes[4]) {
  int width = frame.width;
  int height = frame.height;
  int align[AV_NUM_DATA_POINTERS] = {};
  avcodec_align_dimensions2(&codec, &width, &height, align);
  const auto format = static_cast<AVPixelFormat>(frame.format);
  bool unaligned = true;
  while (unaligned) {
    if (av_image_fill_linesizes(linesizes, format, width) < 0) return false;
    width += width & ~(width - 1);
    unaligned = false;
    for (int plane = 0; plane < 4; ++plane) {
      if (align[plane] > 0 && linesizes[plane] % align[plane] != 0)
        unaligned = true;
    }
  }
  const std::ptrdiff_t lines[4] = {linesizes[0], linesizes[1], linesizes[2],
                                   linesizes[3]};
  return av_image_fill_plane_sizes(sizes, format, height, lines) >= 0;
}

// A decoder that meets damage in a picture leaves the rest of it as its
// buffer held it: a part of another frame, or nothing, and so a different
// picture each time the frame is decoded. Cleared first, that part is
// black, the same every time. Only decoders of pictures coded on their
// own get cleared buffers: the others cover damage from the frames
// before, and clearing takes up to 3 ms a frame (2160p, 10 bits), which
// the decoders of long-GOP video at that size cannot spare.
int clearedBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
  const int got = avcodec_default_get_buffer2(codec, frame, flags);
  if (got < 0) return got;
  const std::ptrdiff_t lines[4] = {frame->linesize[0], frame->linesize[1],
                                   frame->linesize[2], frame->linesize[3]};
  // Formats it cannot clear keep what they held, as before.
  av_image_fill_black(frame->data, lines,
                      static_cast<AVPixelFormat>(frame->format),
                      frame->color_range, frame->width, frame->height);
  return got;
}

bool codedOnTheirOwn(const AVCodecContext& codec) {
  const AVCodecDescriptor* described = avcodec_descriptor_get(codec.codec_id);
  return described != nullptr &&
         (described->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
}

// FFmpeg 5 takes a get_buffer2 of the caller's own for one that only the
// thread that feeds the decoder may call: a frame thread then hands each
// request to that thread, and the two take turns on one condition
// variable, the feeding thread serving it from inside its own call to the
// decoder. Under wine both were found waiting there for good now and then,
// the player's wait for a frame with them. Ours are safe on any thread
// (FFmpeg's own buffers, and the pools under their mutex): the frame
// threads ask for themselves, as from FFmpeg 6 on they always do.
void askFromFrameThreads(AVCodecContext& codec) {
#if FF_API_THREAD_SAFE_CALLBACKS
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  codec.thread_safe_callbacks = 1;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
#else
  static_cast<void>(codec);
#endif
}

}  // namespace

std::shared_ptr<PagePool> PagePool::make(std::size_t bytes) {
  return std::shared_ptr<PagePool>(new PagePool(bytes));
}

PagePool::~PagePool() {
  for (std::uint8_t* pages : kept_) givePagesBack(pages, bytes_);
}

// Each buffer out holds the pool, so that it comes back to a pool that
// is there, the last one out ending a retired pool.
AVBufferRef* PagePool::get() {
  std::uint8_t* pages = nullptr;
  std::vector<std::uint8_t*> unused;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    pages = takeKept(unused);
    ++out_;
  }
  for (std::uint8_t* spare : unused) givePagesBack(spare, bytes_);
  // A mapping starts on a page, past the alignment that FFmpeg's widest
  // vector code reads with (AVX-512).
  if (pages == nullptr) pages = static_cast<std::uint8_t*>(takePages(bytes_));
  if (pages == nullptr) {
    const std::lock_guard<std::mutex> lock(mutex_);
    --out_;
    return nullptr;
  }
  auto holder = std::make_unique<std::shared_ptr<PagePool>>(shared_from_this());
  AVBufferRef* buffer =
      av_buffer_create(pages, bytes_, &PagePool::comeBack, holder.get(), 0);
  if (buffer == nullptr) {
    keepOrGiveBack(pages);
    return nullptr;
  }
  static_cast<void>(holder.release());  // the buffer's, until it comes back
  return buffer;
}

// The last kept is handed out first, so those at the front are the ones
// that stayed kept the longest.
std::uint8_t* PagePool::takeKept(std::vector<std::uint8_t*>& unused) {
  std::uint8_t* pages = nullptr;
  if (!kept_.empty()) {
    pages = kept_.back();
    kept_.pop_back();
  }
  leastKept_ = std::min(leastKept_, kept_.size());
  if (++gets_ < kGetsPerLook) return pages;
  const auto stayed = static_cast<std::ptrdiff_t>(leastKept_);
  unused.assign(kept_.begin(), kept_.begin() + stayed);
  kept_.erase(kept_.begin(), kept_.begin() + stayed);
  gets_ = 0;
  leastKept_ = kept_.size();
  return pages;
}

void PagePool::comeBack(void* opaque, std::uint8_t* data) {
  const std::unique_ptr<std::shared_ptr<PagePool>> holder(
      static_cast<std::shared_ptr<PagePool>*>(opaque));
  (*holder)->keepOrGiveBack(data);
}

void PagePool::keepOrGiveBack(std::uint8_t* data) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    --out_;
    if (!retired_) {
      kept_.push_back(data);
      return;
    }
  }
  givePagesBack(data, bytes_);
}

void PagePool::retire() {
  std::vector<std::uint8_t*> kept;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    retired_ = true;
    kept.swap(kept_);
  }
  for (std::uint8_t* pages : kept) givePagesBack(pages, bytes_);
}

std::size_t PagePool::mappedBytes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return (out_ + kept_.size()) * bytes_;
}

std::shared_ptr<DecoderBuffers> giveBuffers(
    AVCodecContext& codec, std::shared_ptr<DecoderBuffers> earlier) {
  askFromFrameThreads(codec);
  if (codedOnTheirOwn(codec)) {
    codec.get_buffer2 = clearedBuffer;
    return nullptr;
  }
  std::shared_ptr<DecoderBuffers> buffers =
      earlier ? std::move(earlier) : std::make_shared<DecoderBuffers>();
  buffers->serve(codec);
  return buffers;
}

void DecoderBuffers::serve(AVCodecContext& codec) {
  codec.opaque = this;
  codec.get_buffer2 = &DecoderBuffers::getBuffer;
}

DecoderBuffers::~DecoderBuffers() {
  for (const Pool& pool : pools_) {
    if (pool) pool->retire();
  }
}

void DecoderBuffers::received() {
  const std::lock_guard<std::mutex> lock(mutex_);
}

int DecoderBuffers::getBuffer(AVCodecContext* codec, AVFrame* frame,
                              int flags) {
  if (!ours(*codec, *frame))
    return avcodec_default_get_buffer2(codec, frame, flags);
  return static_cast<DecoderBuffers*>(codec->opaque)->fill(*codec, *frame);
}

bool DecoderBuffers::fitPools(AVCodecContext& codec, const AVFrame& frame) {
  if (pools_[0] && frame.format == format_ && frame.width == width_ &&
      frame.height == height_)
    return true;
  for (Pool& pool : pools_) {
    if (pool) pool->retire();
    pool.reset();
  }
  format_ = AV_PIX_FMT_NONE;
  std::size_t sizes[kPlanes] = {};
  if (!layOut(codec, frame, linesizes_.data(), sizes)) return false;
  for (int plane = 0; plane < kPlanes && sizes[plane] > 0; ++plane) {
    pools_[plane] = PagePool::make(sizes[plane] + kPastTheEnd);
  }
  format_ = frame.format;
  width_ = frame.width;
  height_ = frame.height;
  return true;
}

int DecoderBuffers::fill(AVCodecContext& codec, AVFrame& frame) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!fitPools(codec, frame)) return AVERROR(ENOMEM);
  for (int plane = 0; plane < kPlanes && pools_[plane]; ++plane) {
    frame.buf[plane] = pools_[plane]->get();
    if (frame.buf[plane] == nullptr) {
      for (AVBufferRef*& taken : frame.buf) av_buffer_unref(&taken);
      return AVERROR(ENOMEM);
    }
    frame.data[plane] = frame.buf[plane]->data;
    frame.linesize[plane] = linesizes_[plane];
  }
  frame.extended_data = frame.data;
  return 0;
}

}  // namespace drs
